/*
 * Takes ownership of the certificate and key and computes the certificate's SHA-1 thumbprint once.
 * With no certificate, or a failed digest, the thumbprint stays empty.
 */
#include "dfe/crypto/credencial.hpp"

#include "dfe/crypto/certificado.hpp"

namespace dfe::crypto {

TCredencialCliente::TCredencialCliente(X509Ptr cert, PKeyPtr key, bool token)
    : m_cert(std::move(cert)), m_key(std::move(key)), m_token(token) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (m_cert && X509_digest(m_cert.get(), EVP_sha1(), md, &len) == 1)
    m_impressao = hex_upper(std::string_view(reinterpret_cast<char*>(md), len));
}

} // namespace dfe::crypto
