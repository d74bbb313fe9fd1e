#pragma once
// The certificate store of this system: the certificates on the tokens of one
// PKCS#11 module (path in the environment variable DFE_PKCS11_MODULE; none
// set means an empty store). One store per process, shared by every engine,
// together with the list of serials whose PIN was given (PinsDefinidos).

#include "dfe/crypto/openssl_ptr.hpp"
#include "dfe/dfe_exception.hpp"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace dfe::crypto {

// A PIN the token refused; the facade forgets the password it holds.
struct EFalhaPIN : EDFeException {
  using EDFeException::EDFeException;
};

class TTokenStore {
public:
  static TTokenStore& instance();

  // Certificates of every token, read without a PIN. Empty without a module;
  // false in `aberto` when the module cannot be loaded.
  std::vector<X509Ptr> Certificados(bool& aberto);

  struct TCertificadoToken {
    X509Ptr cert;
    PKeyPtr key; // null when the token shows no key for the certificate (no PIN given)
  };
  // Finds the certificate whose serial (upper-case hex) is `serial` on any
  // token. When `pin` is not empty and the serial is not in PinsDefinidos,
  // logs in with it first and adds "serial," to PinsDefinidos. Returns a null
  // cert when no token holds the serial; false in `aberto` as above. Throws
  // EFalhaPIN with the PIN texts; the PIN never appears in a message.
  TCertificadoToken Carregar(std::string_view serial, std::string_view pin, bool& aberto);

  // Logs the token out when `serial` is in PinsDefinidos and removes it
  // from the list. Errors are ignored.
  void Liberar(std::string_view serial);

  std::string PinsDefinidos() const;

  // Held around operations with a token key (signing, TLS hand-shakes).
  std::mutex& mutex() { return m_mutex; }

private:
  TTokenStore() = default;
  ~TTokenStore();
  bool abrir();

  mutable std::mutex m_mutex;
  struct Impl;
  Impl* m_impl = nullptr; // lives until the process ends
  std::string m_pins_definidos;
};

} // namespace dfe::crypto
