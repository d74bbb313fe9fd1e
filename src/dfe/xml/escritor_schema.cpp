/*
 * Reads an XSD element definition into a TElementoSchema tree holding names, repetition, children,
 * attributes and enumerations. Includes, refs and named complex types are followed through
 * TConjuntoSchema, which keeps every parsed file alive while the tree is read. GerarPorSchema then
 * walks that tree together with a TValorXml value. It rejects members the schema does not declare
 * and writes groups, attributes and fields through TGerador in schema order.
 */
#include "dfe/xml/escritor_schema.hpp"

#include "dfe/dfe_exception.hpp"
#include "dfe/xml/leitor.hpp"
#include "dfe/xml/messages_gerador.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace dfe::xml {

namespace {

// Nesting deeper than any published layout: a schema that refers to itself.
constexpr int k_profundidade_maxima = 32;

// The schema file and the files it includes, kept parsed while an element
// is read; complex types and global elements by name.
class TConjuntoSchema {
public:
  // Loads eagerly and throws if the file or any include it pulls in cannot be read.
  explicit TConjuntoSchema(const std::string& arquivo) { Carregar(arquivo); }

  const TLeitor* LeitorElemento(std::string_view nome, TNo& no) const {
    return Buscar(m_elementos, nome, no);
  }
  const TLeitor* LeitorTipo(std::string_view nome, TNo& no) const {
    return Buscar(m_tipos, nome, no);
  }

private:
  using TIndice = std::map<std::string, std::pair<const TLeitor*, TNo>, std::less<>>;

  static const TLeitor* Buscar(const TIndice& indice, std::string_view nome, TNo& no) {
    // A reference may carry a namespace prefix ("ds:Signature").
    if (const auto p = nome.find(':'); p != std::string_view::npos)
      nome.remove_prefix(p + 1);
    const auto it = indice.find(nome);
    if (it == indice.end())
      return nullptr;
    no = it->second.second;
    return it->second.first;
  }

  void Carregar(const std::string& arquivo) {
    const std::string caminho = std::filesystem::path(arquivo).lexically_normal().string();
    // The normalized path is remembered, so a file included twice, or including itself, is parsed
    // only once.
    if (!m_lidos.insert(caminho).second)
      return;
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream texto;
    texto << in.rdbuf();
    // A failed or empty read throws before parsing.
    if (!in || texto.str().empty())
      throw EDFeException(fmt::format(msg::k_schema_ilegivel, caminho));
    std::unique_ptr<TLeitor> leitor;
    try {
      leitor = std::make_unique<TLeitor>(texto.str());
    } catch (const std::exception&) {
      throw EDFeException(fmt::format(msg::k_schema_ilegivel, caminho));
    }
    // Readers are held by unique_ptr, so the reader pointers stored in the indexes stay valid
    // while more files are appended.
    const TLeitor& l = *m_leitores.emplace_back(std::move(leitor));
    // Only top-level children of the schema root are indexed; local definitions nested inside are
    // reached through their parents.
    for (TNo no : l.Filhos(l.Raiz())) {
      const std::string tipo = l.Nome(no);
      const std::string nome = l.Atributo(no, "name");
      if (tipo == "element")
        m_elementos.try_emplace(nome, &l, no);
      if (tipo == "complexType")
        m_tipos.try_emplace(nome, &l, no);
      // schemaLocation is resolved from the including file's folder, and the included file is
      // loaded before the remaining siblings are scanned.
      if (tipo == "include")
        Carregar((std::filesystem::path(caminho).parent_path() / l.Atributo(no, "schemaLocation"))
                     .string());
    }
  }

  std::set<std::string> m_lidos;
  std::vector<std::unique_ptr<TLeitor>> m_leitores;
  TIndice m_elementos;
  TIndice m_tipos;
};

// Repeats when maxOccurs is "unbounded" or a number above 1.
bool repete(const TLeitor& l, TNo no) {
  const std::string max = l.Atributo(no, "maxOccurs");
  return max == "unbounded" || TLeitor::ParaInt(max) > 1;
}

void ler_particula(const TConjuntoSchema& s, const TLeitor& l, TNo particula, TElementoSchema& e,
                   int nivel);

// The content of a complex type: its particles and attributes.
void ler_tipo_complexo(const TConjuntoSchema& s, const TLeitor& l, TNo tipo, TElementoSchema& e,
                       int nivel) {
  // Grupo marks the element as one with children, even when the type declares no particles.
  e.Grupo = true;
  for (TNo c : l.Filhos(tipo)) {
    const std::string nome = l.Nome(c);
    if (nome == "sequence" || nome == "choice" || nome == "all")
      ler_particula(s, l, c, e, nivel);
    if (nome == "attribute")
      e.Atributos.push_back(l.Atributo(c, "name"));
  }
}

TElementoSchema ler_elemento(const TConjuntoSchema& s, const TLeitor& l, TNo no, int nivel) {
  // nivel grows with each ref, type and nested particle, so a self-referencing schema throws
  // instead of recursing without end.
  if (nivel > k_profundidade_maxima)
    throw EDFeException(fmt::format(msg::k_schema_ilegivel, l.Atributo(no, "name")));
  TElementoSchema e;
  e.Repetido = repete(l, no);
  // The global definition supplies the content, but repetition comes from the referring element,
  // which carries maxOccurs.
  if (const std::string ref = l.Atributo(no, "ref"); !ref.empty()) {
    TNo global;
    if (const TLeitor* lg = s.LeitorElemento(ref, global)) {
      TElementoSchema r = ler_elemento(s, *lg, global, nivel + 1);
      r.Repetido = e.Repetido;
      return r;
    }
    // An unresolved ref becomes a leaf: "ds:Signature" gives "Signature", and a name without a
    // colon stays whole because npos + 1 is 0.
    e.Nome = ref.substr(ref.find(':') + 1);
    return e;
  }
  e.Nome = l.Atributo(no, "name");
  // An inline complexType is tried first, then a named type from the "type" attribute; otherwise
  // the element is a leaf and its enumeration values are collected.
  if (const TNo tipo = l.Filho(no, "complexType")) {
    ler_tipo_complexo(s, l, tipo, e, nivel + 1);
  } else if (TNo nomeado; const TLeitor* lt = s.LeitorTipo(l.Atributo(no, "type"), nomeado)) {
    ler_tipo_complexo(s, *lt, nomeado, e, nivel + 1);
  } else {
    for (TNo v : l.Filhos(l.Filho(l.Filho(no, "simpleType"), "restriction"), "enumeration"))
      e.Enumeracao.push_back(l.Atributo(v, "value"));
  }
  return e;
}

// The elements of a sequence, choice or all, in order; nested particles are
// flattened (the schema itself judges which alternatives may go together).
void ler_particula(const TConjuntoSchema& s, const TLeitor& l, TNo particula, TElementoSchema& e,
                   int nivel) {
  // Every alternative of a choice is listed, and nested sequences and choices add their elements
  // to the same flat list.
  for (TNo c : l.Filhos(particula)) {
    const std::string nome = l.Nome(c);
    if (nome == "element")
      e.Filhos.push_back(ler_elemento(s, l, c, nivel));
    else if (nome == "sequence" || nome == "choice")
      ler_particula(s, l, c, e, nivel + 1);
  }
}

bool ascii(std::string_view texto) {
  return std::all_of(texto.begin(), texto.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void gerar(TGerador& g, const TElementoSchema& e, const TValorXml& v, const std::string& caminho,
           std::string_view atributos_raiz, std::string_view preencher);

void gerar_membro(TGerador& g, const TElementoSchema& filho, const TValorXml& v,
                  const std::string& caminho) {
  // A list is accepted only for a repeating element; each item must be single, and all items are
  // written under the same path.
  if (v.Tipo != TValorXml::TTipo::lista)
    return gerar(g, filho, v, caminho, "", "");
  if (!filho.Repetido)
    throw EDFeException(fmt::format(msg::k_campo_nao_repete, caminho));
  for (const TValorXml& item : v.Itens) {
    if (item.Tipo == TValorXml::TTipo::lista)
      throw EDFeException(fmt::format(msg::k_campo_nao_repete, caminho));
    gerar(g, filho, item, caminho, "", "");
  }
}

void gerar(TGerador& g, const TElementoSchema& e, const TValorXml& v, const std::string& caminho,
           std::string_view atributos_raiz, std::string_view preencher) {
  // A leaf needs a text value and is written as one string field.
  if (!e.Grupo) {
    if (v.Tipo != TValorXml::TTipo::texto)
      throw EDFeException(fmt::format(msg::k_campo_valor, caminho));
    g.wCampo(TTipoCampo::tcStr, "", e.Nome, 0, 0, 1, v.Texto, e.Nome);
    return;
  }
  if (v.Tipo != TValorXml::TTipo::grupo)
    throw EDFeException(fmt::format(msg::k_campo_grupo, caminho));

  // Every member must be an element or attribute of the group.
  std::string abertura = e.Nome;
  if (!atributos_raiz.empty())
    abertura.append(" ").append(atributos_raiz);
  // Members naming child elements are handled later. A member "@x" becomes an attribute only when
  // x is declared; anything else throws with its path.
  for (const auto& [nome, valor] : v.Membros) {
    const auto filho = std::find_if(e.Filhos.begin(), e.Filhos.end(),
                                    [&](const auto& f) { return f.Nome == nome; });
    if (filho != e.Filhos.end())
      continue;
    const bool atributo =
        !nome.empty() && nome.front() == '@' &&
        std::find(e.Atributos.begin(), e.Atributos.end(), nome.substr(1)) != e.Atributos.end();
    if (!atributo)
      throw EDFeException(fmt::format(msg::k_campo_desconhecido, caminho + "/" + nome));
    if (valor.Tipo != TValorXml::TTipo::texto)
      throw EDFeException(fmt::format(msg::k_campo_valor, caminho + "/" + nome));
    // Attribute values go through g.Filtrar before being quoted.
    abertura.append(" ")
        .append(nome.substr(1))
        .append("=\"")
        .append(g.Filtrar(valor.Texto))
        .append("\"");
  }

  g.wGrupo(abertura);
  // Output follows the schema's child order, not the order of the members; children without a
  // member are left out.
  for (const TElementoSchema& filho : e.Filhos) {
    const auto membro = std::find_if(v.Membros.begin(), v.Membros.end(),
                                     [&](const auto& m) { return m.first == filho.Nome; });
    if (membro != v.Membros.end()) {
      gerar_membro(g, filho, membro->second, caminho + "/" + filho.Nome);
    } else if (filho.Nome == preencher) {
      const auto fixo = std::find_if(filho.Enumeracao.begin(), filho.Enumeracao.end(), ascii);
      if (fixo != filho.Enumeracao.end())
        g.wCampo(TTipoCampo::tcStr, "", filho.Nome, 0, 0, 1, *fixo, filho.Nome);
    }
  }
  g.wGrupo("/" + e.Nome);
}

} // namespace

TElementoSchema LerElementoSchema(const std::string& arquivo, std::string_view elemento) {
  // The schema set is local, so every parsed file is released when this function returns.
  const TConjuntoSchema conjunto(arquivo);
  TNo no;
  const TLeitor* l = conjunto.LeitorElemento(elemento, no);
  if (!l)
    throw EDFeException(fmt::format(msg::k_schema_sem_elemento, arquivo, elemento));
  return ler_elemento(conjunto, *l, no, 0);
}

void GerarPorSchema(TGerador& g, const TElementoSchema& e, const TValorXml& valor,
                    std::string_view atributos_raiz, std::string_view preencher) {
  // Only the root gets atributos_raiz and preencher; each child's path appends "/name" to the
  // root's name.
  gerar(g, e, valor, e.Nome, atributos_raiz, preencher);
}

} // namespace dfe::xml
