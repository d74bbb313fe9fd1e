#pragma once
// What the state-changing services need from their engine besides the
// exchange itself: signing a request (XMLDSig enveloped signature of one
// element) and checking it against the published schemas.

#include <string>

namespace dfe {

struct TResultadoSchema {
  bool ok = false;
  std::string erros;
};

class IAssinadorServico {
public:
  virtual ~IAssinadorServico() = default;
  // Signs the element `elemento_assinado` (carrying the Id) of `xml`, whose
  // document element is `elemento_documento`, with the engine's certificate;
  // returns the signed text without line breaks between elements. Throws
  // on any failure.
  virtual std::string Assinar(const std::string& xml, const std::string& elemento_documento,
                              const std::string& elemento_assinado) = 0;
  // Validates `xml` against the schema file `schema` (a name such as
  // "eventoCTe_v3.00.xsd", looked up in the model's schema folder).
  virtual TResultadoSchema Validar(const std::string& xml, const std::string& schema) = 0;
};

} // namespace dfe
