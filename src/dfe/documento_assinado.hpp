#pragma once
// What the CT-e and MDF-e collections share when they sign and validate a
// document: reading the signature values back into the model, the QR-code
// text, and the two texts handed to the schema validator (the modal as a
// document of its own, and the document element without its wrapper).

#include "dfe/tipos.hpp"
#include "dfe/xml/gerador.hpp"

#include <span>
#include <string>
#include <string_view>

namespace dfe {

class TDFeSSL;

// A modal element ("rodo", ...) and the base name of its schema file.
struct TModalSchema {
  std::string_view elemento;
  std::string_view schema;
};

struct TTextoModal {
  std::string texto;       // the modal element as a standalone document
  std::string_view schema; // empty when no modal element of the table was found
};

// The modal of `xml`: the content of infModal, with every declaration of `ns`
// as default namespace removed (any letter case); the first element of
// `modais` whose opening tag "<elemento>" occurs there, rebuilt as
// <?xml ...?><elemento xmlns="ns">content</elemento>.
TTextoModal ExtrairModal(std::string_view xml, std::string_view ns,
                         std::span<const TModalSchema> modais);

// The first element `raiz` of `xml` (a processed wrapper around it is
// dropped), preceded by the XML declaration of `xml` when it has one; when its
// opening declares no default namespace, `ns` is declared there. Empty when
// `xml` holds no such element.
std::string ExtrairDocumento(std::string_view xml, std::string_view raiz, std::string_view ns);

// The Reference URI, DigestValue, SignatureValue and X509Certificate of the
// first Signature element of `xml`.
void LerAssinatura(std::string_view xml, xml::TSignature& assinatura);

// `base` + "?" (unless it has one) + `parametro` "=" `chave` "&tpAmb=" code of
// `tpAmb`, followed by "&sign=" `assinatura` when that is not empty.
std::string MontarUrlQRCode(std::string base, std::string_view parametro, std::string_view chave,
                            TTipoAmbiente tpAmb, std::string_view assinatura);

// Whether the file at `caminho` holds a processed document: the element
// `wrapper` ("cteProc", "mdfeProc") that joins it to its SEFAZ protocol. The
// signed text alone never replaces such a file: signing the same document
// again (a retransmission answered as a duplicate) would lose the authorized
// document kept under its key.
bool ArquivoProcessado(const std::string& caminho, std::string_view wrapper);

// Who signs with `ssl` now: its certificate (Base64) and digest; empty while
// no certificate is loaded. Two signatures of the same text by the same
// signer are the same text (RSA PKCS#1 v1.5 is deterministic).
std::string AssinanteAtual(const TDFeSSL& ssl);

} // namespace dfe
