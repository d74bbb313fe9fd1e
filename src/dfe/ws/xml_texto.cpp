/*
 * Searches XML text by scanning characters rather than building a tree. ProcurarElemento finds an
 * element by its local name, ignoring case and prefix, and returns views into the caller's text,
 * which stay valid only while that text lives. ProcurarTodos, ValorXml and ExtrairResultado are
 * built on that search, and AtributoXml reads the opening tag it returns. DecodificarEntidades
 * turns the predefined entities and numeric references into text for values and attributes.
 */
#include "dfe/ws/xml_texto.hpp"

#include "util/codepage.hpp"
#include "util/text.hpp"

#include <cstdlib>

namespace dfe::ws {

namespace {

// A name ends at ">", "/" or whitespace, so "<a/>" and "<a x='1'>" both give "a".
bool fim_de_nome(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "ns:tag" gives "tag"; a name without a colon comes back whole.
std::string_view nome_local(std::string_view qname) {
  const auto dois_pontos = qname.find(':');
  return dois_pontos == std::string_view::npos ? qname : qname.substr(dois_pontos + 1);
}

// Name of the tag that starts at `pos` (just after "<" or "</").
std::string_view nome_da_tag(std::string_view texto, std::size_t pos) {
  std::size_t fim = pos;
  while (fim < texto.size() && !fim_de_nome(texto[fim]))
    ++fim;
  return texto.substr(pos, fim - pos);
}

} // namespace

std::optional<TElementoXml> ProcurarElemento(std::string_view texto, std::string_view nome,
                                             std::size_t inicio) {
  std::size_t pos = inicio;
  while ((pos = texto.find('<', pos)) != std::string_view::npos) {
    const char prox = pos + 1 < texto.size() ? texto[pos + 1] : '\0';
    // Closing tags, "<?" declarations and "<!" comments or sections are never taken as a start.
    if (prox == '/' || prox == '?' || prox == '!') {
      ++pos;
      continue;
    }
    const std::string_view qname = nome_da_tag(texto, pos + 1);
    // The whole local name is compared, so "infProtX" never matches "infProt".
    if (!util::iequals(nome_local(qname), nome)) {
      ++pos;
      continue;
    }
    // The opening tag runs to the first ">" after its "<".
    const auto fecha_abertura = texto.find('>', pos);
    if (fecha_abertura == std::string_view::npos)
      return std::nullopt;
    TElementoXml e;
    e.abertura = texto.substr(pos, fecha_abertura - pos + 1);
    // A self-closing element gets an empty content view placed just after it, and completo equals
    // the opening tag.
    if (texto[fecha_abertura - 1] == '/') { // <tag/>
      e.conteudo = texto.substr(fecha_abertura + 1, 0);
      e.completo = e.abertura;
      return e;
    }
    // Find the matching closing tag, counting nested elements of the same name.
    int profundidade = 1;
    std::size_t p = fecha_abertura + 1;
    while ((p = texto.find('<', p)) != std::string_view::npos) {
      // Closing tags have their name two characters after "<".
      const bool fechamento = p + 1 < texto.size() && texto[p + 1] == '/';
      const std::string_view outro = nome_da_tag(texto, p + (fechamento ? 2 : 1));
      if (util::iequals(nome_local(outro), nome)) {
        const auto gt = texto.find('>', p);
        if (gt == std::string_view::npos)
          return std::nullopt;
        if (fechamento) {
          if (--profundidade == 0) {
            e.conteudo = texto.substr(fecha_abertura + 1, p - fecha_abertura - 1);
            e.completo = texto.substr(pos, gt - pos + 1);
            return e;
          }
        } else if (texto[gt - 1] != '/') {
          ++profundidade;
        }
      }
      ++p;
    }
    // A candidate that is never closed ends the whole search, even if a later element would match.
    return std::nullopt; // never closed
  }
  return std::nullopt;
}

std::vector<TElementoXml> ProcurarTodos(std::string_view texto, std::string_view nome) {
  std::vector<TElementoXml> todos;
  std::size_t pos = 0;
  while (auto e = ProcurarElemento(texto, nome, pos)) {
    todos.push_back(*e);
    // The next search starts after the end of this element, so same-name elements nested inside it
    // are not returned again.
    pos = static_cast<std::size_t>(e->completo.data() - texto.data()) + e->completo.size();
  }
  return todos;
}

std::string ValorXml(std::string_view texto, std::string_view nome) {
  const auto e = ProcurarElemento(texto, nome);
  // Trimmed after decoding, so spaces produced by references are trimmed as well.
  return e ? util::trim(DecodificarEntidades(e->conteudo)) : std::string();
}

std::string AtributoXml(const TElementoXml& elemento, std::string_view nome) {
  const std::string_view tag = elemento.abertura;
  // Attribute scanning starts just past "<" and the tag name.
  std::size_t pos = nome_da_tag(tag, 1).size() + 1;
  while (pos < tag.size()) {
    while (pos < tag.size() &&
           (tag[pos] == ' ' || tag[pos] == '\t' || tag[pos] == '\r' || tag[pos] == '\n'))
      ++pos;
    const auto igual = tag.find('=', pos);
    if (igual == std::string_view::npos)
      return {};
    const std::string_view atributo = util::trim_view(tag.substr(pos, igual - pos));
    std::size_t q = igual + 1;
    while (q < tag.size() && tag[q] == ' ')
      ++q;
    // An unquoted value stops the scan and gives empty.
    if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\''))
      return {};
    // The value ends at the next occurrence of the quote character that opened it.
    const auto fim = tag.find(tag[q], q + 1);
    if (fim == std::string_view::npos)
      return {};
    // Only unprefixed attribute names match: "xsi:type" is never returned for "type".
    if (util::iequals(nome_local(atributo), nome) && atributo.find(':') == std::string_view::npos) {
      return DecodificarEntidades(tag.substr(q + 1, fim - q - 1));
    }
    pos = fim + 1;
  }
  return {};
}

std::string DecodificarEntidades(std::string_view texto) {
  static constexpr std::pair<std::string_view, std::string_view> k_entidades[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&apos;", "'"},
  };
  std::string r;
  r.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    if (texto[i] != '&') {
      r += texto[i++];
      continue;
    }
    bool trocou = false;
    // The five predefined entities are tried first, and they must be written in exactly this case.
    for (const auto& [entidade, valor] : k_entidades) {
      if (texto.substr(i, entidade.size()) == entidade) {
        r += valor;
        i += entidade.size();
        trocou = true;
        break;
      }
    }
    if (trocou)
      continue;
    // Character reference: &#NNN; or &#xHH;
    const auto fim = texto.find(';', i);
    // The ";" must lie within ten characters of the "&", so "&#65;" decodes to "A".
    if (texto.substr(i, 2) == "&#" && fim != std::string_view::npos && fim - i <= 10) {
      const bool hex = i + 2 < texto.size() && (texto[i + 2] == 'x' || texto[i + 2] == 'X');
      const std::string numero(texto.substr(i + (hex ? 3 : 2), fim - i - (hex ? 3 : 2)));
      char* resto = nullptr;
      const unsigned long cp = std::strtoul(numero.c_str(), &resto, hex ? 16 : 10);
      // The number must parse completely, be non-zero and lie within the Unicode range.
      if (!numero.empty() && *resto == '\0' && cp > 0 && cp <= 0x10FFFF) {
        util::append_utf8(r, static_cast<char32_t>(cp));
        i = fim + 1;
        continue;
      }
    }
    // An unknown or malformed reference leaves the "&" as is, and scanning continues with the next
    // character.
    r += texto[i++];
  }
  return r;
}

std::string ExtrairResultado(std::string_view retorno, const std::vector<std::string_view>& nomes) {
  // Names are tried in the order given; the first present element wins, even when it is empty.
  for (const auto nome : nomes) {
    const auto e = ProcurarElemento(retorno, nome);
    if (!e)
      continue;
    std::string conteudo(util::trim_view(e->conteudo));
    // Some authorities send the result as escaped text rather than as elements.
    if (!conteudo.empty() && conteudo.front() == '&')
      conteudo = util::trim(DecodificarEntidades(conteudo));
    // A leading declaration is dropped up to "?>"; one without "?>" empties the result.
    if (conteudo.rfind("<?", 0) == 0) {
      const auto fim = conteudo.find("?>");
      conteudo = fim == std::string::npos ? std::string() : util::trim(conteudo.substr(fim + 2));
    }
    return conteudo;
  }
  return {};
}

} // namespace dfe::ws
