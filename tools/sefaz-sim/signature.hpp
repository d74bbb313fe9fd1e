#pragma once
// XMLDSig verification of the signed parts of the requests (libxmlsec1 with
// OpenSSL), independent of the program's own signer.

#include "xml_util.hpp"

#include <string>

namespace sim {

enum class SignatureVerdict {
  valid,
  missing,      // no Signature element where the layout requires one
  wrong_form,   // Reference URI does not name the signed element
  invalid,      // digest or signature value differs from the computed one
};

struct SignatureCheck {
  SignatureVerdict verdict = SignatureVerdict::missing;
  std::string digest_value; // the DigestValue of the reference, when valid
  std::string detail;
};

// Initialises libxmlsec1 and its OpenSSL back end once for the process.
// Throws std::runtime_error when the library cannot start.
void init_xmlsec();
void shutdown_xmlsec();

// Verifies the ds:Signature that is a child of `container` (CTe, MDFe,
// eventoCTe, inutCTe ...) and signs `signed_element` (infCte, infEvento ...)
// through Reference URI="#Id". The key is the X509Certificate in KeyInfo; its
// chain is not checked. `doc` must hold the container as sent (standalone).
SignatureCheck verify_enveloped(xmlDoc* doc, xmlNode* container, xmlNode* signed_element);

} // namespace sim
