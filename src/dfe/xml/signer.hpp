#pragma once
// Enveloped XMLDSig signatures (inclusive Canonical XML 1.0, RSA with SHA-1,
// SHA-256 or SHA-512, only the signer's certificate) and their verification,
// and schema validation, on libxml2. Digests and RSA come from the
// certificate facade through ISignerCrypto.

#include "dfe/crypto/tipos.hpp"

#include <string>
#include <string_view>

namespace dfe::xml {

// What the signer needs from the certificate facade.
class ISignerCrypto {
public:
  virtual ~ISignerCrypto() = default;
  // Digest of `data` (raw bytes).
  virtual std::string Digest(std::string_view data, crypto::TSSLDgst dgst) = 0;
  // RSA PKCS#1 v1.5 signature of `data` with the loaded certificate's key (raw bytes).
  virtual std::string Sign(std::string_view data, crypto::TSSLDgst dgst) = 0;
  // The loaded certificate's DER in Base64.
  virtual std::string CertificadoBase64() = 0;
  // Whether `signature` signs `data` under the certificate given as DER in Base64.
  virtual bool VerificarAssinatura(std::string_view certificado_base64, std::string_view data, crypto::TSSLDgst dgst,
                                   std::string_view signature) = 0;
};

// Outcome of a validation: `errors` is empty when `ok`.
struct TResultadoValidacao {
  bool ok = false;
  std::string errors;
};

// Signer of kind xsNone: every operation fails with its text.
class TDFeSSLXmlSignClass {
public:
  virtual ~TDFeSSLXmlSignClass() = default;
  virtual std::string_view NomeClasse() const { return "TDFeSSLXmlSignClass"; }

  // Signs the element carrying the reference identifier (the first "Id=" after
  // "<" + `doc_element`) of `xml`; `inf_element` names it. Returns the signed
  // text without line breaks. Throws EDFeException with the signer's texts.
  virtual std::string Assinar(std::string_view xml, std::string_view doc_element, std::string_view inf_element,
                              ISignerCrypto& crypto, crypto::TSSLDgst dgst, std::string_view id_attr = "Id");
  // Checks `xml` against the schema file `schema_path`. Invalid documents are
  // results; an empty or missing schema path throws EDFeException.
  virtual TResultadoValidacao Validar(std::string_view xml, const std::string& schema_path);
  // Verifies the signature that follows `inf_element` (digest and RSA value).
  virtual TResultadoValidacao ValidarAssinatura(std::string_view xml, std::string_view inf_element,
                                                ISignerCrypto& crypto);
};

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
  TDFeSSLXmlSignLibXml2();
  std::string_view NomeClasse() const override { return "TDFeSSLXmlSignLibXml2"; }

  std::string Assinar(std::string_view xml, std::string_view doc_element, std::string_view inf_element,
                      ISignerCrypto& crypto, crypto::TSSLDgst dgst, std::string_view id_attr = "Id") override;
  TResultadoValidacao Validar(std::string_view xml, const std::string& schema_path) override;
  TResultadoValidacao ValidarAssinatura(std::string_view xml, std::string_view inf_element,
                                        ISignerCrypto& crypto) override;
};

// A text declares UTF-8 when, within its first 50 characters compared without
// regard to case, "encoding" occurs and "utf-8" occurs after it.
bool DeclaraUTF8(std::string_view xml);

} // namespace dfe::xml
