/*
 * Cuts pieces out of a signed DF-e text by plain text search, without parsing: `entre`,
 * `declaracao` and `elemento` scan views of the input, and `sem_namespace_padrao` strips a
 * default-namespace declaration so that ExtrairModal can look for each modal's bare opening tag.
 * Only LerAssinatura goes through the XML reader. The rest builds the QR-code URL, checks a saved
 * file for its processed wrapper, and names the current signer from a TDFeSSL's certificate
 * record.
 */
#include "dfe/documento_assinado.hpp"

#include "dfe/dfe_ssl.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/text.hpp"

#include <cctype>
#include <fstream>
#include <iterator>

namespace dfe {
namespace {

constexpr std::string_view k_declaracao_utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

// The text between the end of `abre` and the start of the next `fecha`; npos
// positions give an empty view.
std::string_view entre(std::string_view texto, std::string_view abre, std::string_view fecha) {
  const std::size_t ini = texto.find(abre);
  if (ini == std::string_view::npos)
    return {};
  // The search for `fecha` starts after the whole of `abre`, so a closing text that overlaps the
  // opening one is not taken as its end.
  const std::size_t fim = texto.find(fecha, ini + abre.size());
  if (fim == std::string_view::npos)
    return {};
  return texto.substr(ini + abre.size(), fim - ini - abre.size());
}

// `texto` without any ` xmlns="ns"` (compared without regard to letter case).
std::string sem_namespace_padrao(std::string_view texto, std::string_view ns) {
  const std::string alvo = util::lower_ascii(" xmlns=\"" + std::string(ns) + "\"");
  std::string out(texto);
  // Each pass lowers a fresh copy of `out`, because erasing shifts the text; the match position
  // found in the copy is then erased from the original. Lowering `alvo` as well makes the
  // namespace value itself case-insensitive, so ` XMLNS="NS"` is removed for ns "ns".
  for (std::size_t pos = util::lower_ascii(out).find(alvo); pos != std::string::npos;
       pos = util::lower_ascii(out).find(alvo, pos))
    out.erase(pos, alvo.size());
  return out;
}

// The XML declaration that opens `xml` (blanks and a byte-order mark aside), or empty.
std::string_view declaracao(std::string_view xml) {
  const std::size_t ini = xml.find("<?");
  // The first '<' must be this "<?", so a processing instruction further into the document is not
  // taken for the declaration. Any text without a '<' may come before it.
  if (ini == std::string_view::npos || xml.find('<') != ini)
    return {};
  const std::size_t fim = xml.find("?>", ini);
  // The +2 keeps the closing "?>" in the view.
  return fim == std::string_view::npos ? std::string_view{} : xml.substr(ini, fim + 2 - ini);
}

// The first element opened by `abre` ("<CTe>" or "<CTe attr...>", not
// "<CTeOS"); an opening that declares no default namespace gets `ns`. Empty
// when absent.
std::string elemento(std::string_view xml, const std::string& abre, const std::string& fecha,
                     std::string_view ns) {
  auto termina_nome = [&](std::size_t pos) {
    return pos < xml.size() &&
           (xml[pos] == '>' || std::isspace(static_cast<unsigned char>(xml[pos])));
  };
  std::size_t ini = xml.find(abre);
  // A match counts only when the name ends right after `abre`, at '>' or a blank. For example,
  // "<CTe" inside "<CTeOS ...>" is skipped and the search goes on.
  while (ini != std::string_view::npos && !termina_nome(ini + abre.size()))
    ini = xml.find(abre, ini + 1);
  if (ini == std::string_view::npos)
    return {};
  const std::size_t fim_abertura = xml.find('>', ini);
  const std::size_t fim = xml.find(fecha, ini);
  // A closing tag found before the '>' of the opening tag makes the text unusable, so the result
  // is empty.
  if (fim_abertura == std::string_view::npos || fim == std::string_view::npos || fim < fim_abertura)
    return {};
  const std::string_view atributos =
      xml.substr(ini + abre.size(), fim_abertura - ini - abre.size());
  // Only an unprefixed ` xmlns=` counts here; a prefixed declaration such as `xmlns:x=` still gets
  // `ns` added. When the opening already declares a default namespace, the element is returned
  // exactly as written.
  if (atributos.find(" xmlns=") != std::string_view::npos)
    return std::string(xml.substr(ini, fim + fecha.size() - ini));
  // For example, `<CTe versao="4.00">body</CTe>` with ns N becomes `<CTe versao="4.00"
  // xmlns="N">body</CTe>`.
  return abre + std::string(atributos) + " xmlns=\"" + std::string(ns) + "\">" +
         std::string(xml.substr(fim_abertura + 1, fim - fim_abertura - 1)) + fecha;
}

} // namespace

TTextoModal ExtrairModal(std::string_view xml, std::string_view ns,
                         std::span<const TModalSchema> modais) {
  const std::string conteudo =
      sem_namespace_padrao(util::trim(entre(xml, "<infModal", "</infModal>")), ns);
  // The order of the table decides which modal wins, not the order of the elements in the text.
  for (const TModalSchema& m : modais) {
    const std::string abre = "<" + std::string(m.elemento) + ">";
    if (conteudo.find(abre) == std::string::npos)
      continue;
    const std::string fecha = "</" + std::string(m.elemento) + ">";
    return {std::string(k_declaracao_utf8) + "<" + std::string(m.elemento) + " xmlns=\"" +
                std::string(ns) + "\">" + util::trim(entre(conteudo, abre, fecha)) + fecha,
            m.schema};
  }
  // When no modal of the table is present, the stripped content is returned with an empty schema,
  // which is how callers can tell this case apart.
  return {conteudo, {}};
}

std::string ExtrairDocumento(std::string_view xml, std::string_view raiz, std::string_view ns) {
  const std::string documento =
      elemento(xml, "<" + std::string(raiz), "</" + std::string(raiz) + ">", ns);
  // The declaration comes from the start of the whole input. It is kept even when the element was
  // found inside a processed wrapper.
  return documento.empty() ? std::string{} : std::string(declaracao(xml)) + documento;
}

void LerAssinatura(std::string_view xml, xml::TSignature& assinatura) {
  const xml::TLeitor leitor(xml);
  const xml::TNo signature = leitor.Procurar("Signature");
  // Without a Signature element, the fields of `assinatura` are left as they were, not cleared.
  if (!signature)
    return;
  assinatura.URI = leitor.Atributo(leitor.Procurar("Reference", signature), "URI");
  assinatura.DigestValue = leitor.Texto(leitor.Procurar("DigestValue", signature));
  assinatura.SignatureValue = leitor.Texto(leitor.Procurar("SignatureValue", signature));
  assinatura.X509Certificate = leitor.Texto(leitor.Procurar("X509Certificate", signature));
}

std::string MontarUrlQRCode(std::string base, std::string_view parametro, std::string_view chave,
                            TTipoAmbiente tpAmb, std::string_view assinatura) {
  if (base.find('?') == std::string::npos)
    base += '?';
  base +=
      std::string(parametro) + "=" + std::string(chave) + "&tpAmb=" + std::string(Codigo(tpAmb));
  if (!assinatura.empty())
    base += "&sign=" + std::string(assinatura);
  return base;
}

bool ArquivoProcessado(const std::string& caminho, std::string_view wrapper) {
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo)
    return false;
  // The whole file is read as raw bytes. A file that is missing or cannot be opened counts as not
  // processed, so the caller may write it.
  const std::string texto{std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
  return texto.find("<" + std::string(wrapper)) != std::string::npos;
}

std::string AssinanteAtual(const TDFeSSL& ssl) {
  const std::string& certificado = ssl.DadosDoCertificado().CertificadoBase64;
  if (certificado.empty())
    return {};
  // The digest is appended as the integer value of its enumerator. A change of certificate or of
  // digest therefore gives a different string.
  return certificado + ' ' + std::to_string(static_cast<int>(ssl.SSLDgst()));
}

} // namespace dfe
