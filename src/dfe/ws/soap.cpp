/*
 * Builds the SOAP 1.2 envelope as a single line of text and prepares outgoing XML as UTF-8.
 */
#include "dfe/ws/soap.hpp"

#include "util/codepage.hpp"
#include "util/text.hpp"

namespace dfe::ws {

std::string MontarEnvelopeSoap(const TPartesEnvelope& p) {
  const std::string pre(k_prefixo_soap);
  std::string s;
  s.reserve(p.DadosMsg.size() + 512);
  s += "<" + pre + ":Envelope " + std::string(k_atributos_envelope) + ">";
  if (!p.ElementoCabecalho.empty()) {
    s += "<" + pre + ":Header>";
    // The header and body elements both take the service as their default xmlns.
    s += "<" + std::string(p.ElementoCabecalho) + " xmlns=\"" + std::string(p.Servico) + "\">";
    s += p.Cabecalho;
    s += "</" + std::string(p.ElementoCabecalho) + ">";
    s += "</" + pre + ":Header>";
  }
  s += "<" + pre + ":Body>";
  s += "<" + std::string(p.ElementoCorpo) + " xmlns=\"" + std::string(p.Servico) + "\">";
  s += p.DadosMsg;
  s += "</" + std::string(p.ElementoCorpo) + ">";
  s += "</" + pre + ":Body>";
  s += "</" + pre + ":Envelope>";
  return s;
}

bool DeclaraUTF8(std::string_view texto) {
  // Only the first 50 characters are checked, after lowercasing, so the declaration must open the
  // text; an "encoding" that comes later is not seen.
  const std::string inicio = util::lower_ascii(texto.substr(0, 50));
  const auto enc = inicio.find("encoding");
  return enc != std::string::npos && inicio.find("utf-8", enc) != std::string::npos;
}

std::string ParaEnvioUTF8(std::string_view texto) {
  // Text that already declares UTF-8 goes out untouched. Other text is converted, and a UTF-8
  // declaration is put in front of it.
  if (DeclaraUTF8(texto))
    return std::string(texto);
  return std::string(k_declaracao_utf8) + util::to_utf8(texto);
}

} // namespace dfe::ws
