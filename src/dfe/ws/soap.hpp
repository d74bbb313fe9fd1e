#pragma once
// The SOAP 1.2 envelope every SEFAZ request travels in.

#include <string>
#include <string_view>

namespace dfe::ws {

inline constexpr std::string_view k_prefixo_soap = "soap12";
inline constexpr std::string_view k_atributos_envelope =
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

struct TPartesEnvelope {
  std::string_view ElementoCabecalho; // empty: no SOAP header
  std::string_view ElementoCorpo;
  std::string_view Servico;   // xmlns of the header and body elements
  std::string_view Cabecalho; // content of the header element (cUF, versaoDados)
  std::string_view DadosMsg;  // content of the body element
};

// "<soap12:Envelope ...>" with the optional header and the body, without
// line breaks or indentation.
std::string MontarEnvelopeSoap(const TPartesEnvelope& partes);

// True when `texto` declares UTF-8: within its first 50 characters,
// "encoding" and, after it, "utf-8" occur (any case).
bool DeclaraUTF8(std::string_view texto);

// The text sent on the wire: unchanged when it declares UTF-8; otherwise
// converted to UTF-8 (a text that is not valid UTF-8 is read as
// Windows-1252) and prefixed with the UTF-8 declaration.
std::string ParaEnvioUTF8(std::string_view texto);

inline constexpr std::string_view k_declaracao_utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

} // namespace dfe::ws
