#include "dfe/crypto/openssl_init.hpp"

#include "dfe/crypto/messages.hpp"
#include "dfe/dfe_exception.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <mutex>
#include <string>

namespace dfe::crypto {

void InitializeLibraries() {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] {
    // Only the crypto library: the TLS library belongs to the transport
    // module, which sets it up itself (libcurl does on its first use).
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    // Loading any provider explicitly switches off the implicit default one,
    // so both are loaded; they stay loaded until the process ends.
    OSSL_PROVIDER* def = OSSL_PROVIDER_load(nullptr, "default");
    // Without the legacy provider only the older PKCS#12 files fail to open.
    OSSL_PROVIDER_load(nullptr, "legacy");
    loaded = def != nullptr;
    ERR_clear_error();
  });
  if (!loaded) throw EDFeException(std::string(msg::k_erro_bibliotecas));
}

} // namespace dfe::crypto
