#include "signature.hpp"

#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace sim {

namespace {

template <auto Free>
struct FreeWith {
  template <class T> void operator()(T* p) const noexcept { Free(p); }
};
using KeysMngrPtr = std::unique_ptr<xmlSecKeysMngr, FreeWith<xmlSecKeysMngrDestroy>>;
using DSigCtxPtr = std::unique_ptr<xmlSecDSigCtx, FreeWith<xmlSecDSigCtxDestroy>>;

// libxmlsec1 keeps process-wide state in its transforms registry; one
// verification at a time keeps it simple and is fast enough for the simulator.
std::mutex g_xmlsec_mutex;
// One keys manager for every verification (made on first use, under the
// mutex): setting one up reads the system's trusted roots, which costs far
// more than the verification itself, and the key comes from KeyInfo anyway.
KeysMngrPtr g_manager;

void silent_errors(const char*, int, const char*, const char*, const char*, int, const char*) {}

} // namespace

void init_xmlsec() {
  if (xmlSecInit() < 0) throw std::runtime_error("xmlSecInit failed");
  if (xmlSecCheckVersion() != 1) throw std::runtime_error("libxmlsec1 version mismatch");
  if (xmlSecCryptoAppInit(nullptr) < 0) throw std::runtime_error("xmlSecCryptoAppInit failed");
  if (xmlSecCryptoInit() < 0) throw std::runtime_error("xmlSecCryptoInit failed");
  xmlSecErrorsSetCallback(silent_errors);
}

void shutdown_xmlsec() {
  g_manager.reset();
  xmlSecCryptoShutdown();
  xmlSecCryptoAppShutdown();
  xmlSecShutdown();
}

SignatureCheck verify_enveloped(xmlDoc* doc, xmlNode* container, xmlNode* signed_element) {
  SignatureCheck check;
  xmlNode* signature = child(container, "Signature");
  if (!signature || namespace_of(signature) != reinterpret_cast<const char*>(xmlSecDSigNs)) {
    check.detail = "no ds:Signature in " + local_name(container);
    return check;
  }
  const std::string id = attribute(signed_element, "Id");
  xmlNode* reference = find_descendant(signature, "Reference");
  if (id.empty() || !reference || attribute(reference, "URI") != "#" + id) {
    check.verdict = SignatureVerdict::wrong_form;
    check.detail = "Reference URI does not name " + local_name(signed_element) + " Id";
    return check;
  }

  std::lock_guard lock(g_xmlsec_mutex);
  // Register the Id attributes as XML IDs so that the URI resolves.
  const xmlChar* ids[] = {reinterpret_cast<const xmlChar*>("Id"), nullptr};
  xmlSecAddIDs(doc, xmlDocGetRootElement(doc), ids);

  if (!g_manager) {
    KeysMngrPtr manager{xmlSecKeysMngrCreate()};
    if (!manager || xmlSecCryptoAppDefaultKeysMngrInit(manager.get()) < 0)
      throw std::runtime_error("xmlSecKeysMngrCreate failed");
    g_manager = std::move(manager);
  }
  DSigCtxPtr ctx{xmlSecDSigCtxCreate(g_manager.get())};
  if (!ctx) throw std::runtime_error("xmlSecDSigCtxCreate failed");
  // The key comes from the certificate in KeyInfo; the chain of trust of a
  // signer is not the simulator's concern (the client certificate is).
  ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
  if (xmlSecDSigCtxVerify(ctx.get(), signature) < 0) {
    check.verdict = SignatureVerdict::wrong_form;
    check.detail = "the signature could not be processed";
    return check;
  }
  if (ctx->status != xmlSecDSigStatusSucceeded) {
    check.verdict = SignatureVerdict::invalid;
    check.detail = "digest or signature value differs";
    return check;
  }
  check.verdict = SignatureVerdict::valid;
  check.digest_value = child_text(reference, "DigestValue");
  return check;
}

} // namespace sim
