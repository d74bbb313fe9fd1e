#pragma once
// The loaded certificate and its private key as the TLS client presents them.

#include "dfe/crypto/openssl_ptr.hpp"

#include <string>

namespace dfe::crypto {

class TCredencialCliente {
public:
  // `token`: the key lives on a PKCS#11 token; operations with it are
  // serialised with the token store.
  TCredencialCliente(X509Ptr cert, PKeyPtr key, bool token);

  X509* certificado() const { return m_cert.get(); }
  EVP_PKEY* chave() const { return m_key.get(); }
  bool token() const { return m_token; }
  // SHA-1 of the certificate, upper-case hex: identifies the client for
  // connection reuse.
  const std::string& impressao_digital() const { return m_impressao; }

private:
  X509Ptr m_cert;
  PKeyPtr m_key;
  bool m_token;
  std::string m_impressao;
};

} // namespace dfe::crypto
