#pragma once
// Digests and RSA PKCS#1 v1.5 signatures over byte texts.

#include "dfe/crypto/certificado.hpp"

#include "dfe/crypto/openssl_ptr.hpp"

#include <mutex>
#include <string>
#include <string_view>

namespace dfe::crypto {

// Output forms of CalcHash.
enum class TFormaSaida { hexadecimal = 0, base64 = 1, binario = 2 };

// The digest of `data`. Throws EDFeException "Digest ... não suportado em
// `classe`" for RMD160 and "O Provedor de Criptografia não suporta o
// algoritmo: ..." for a digest the library lacks.
std::string calcular_digest(std::string_view data, TSSLDgst dgst, std::string_view classe);
// The RSA PKCS#1 v1.5 signature (most significant byte first) of the digest
// of `data` made with `key`. Same digest errors; a failing step gives
// "<step> , erro: $<library text>".
std::string assinar_digest(EVP_PKEY* key, std::string_view data, TSSLDgst dgst, std::string_view classe);

// Signs as assinar_digest does, keeping the signing context of the last key
// and digest between calls: preparing it (looking the key's operations up,
// setting the padding) is not part of the RSA operation and was repeated on
// every signature. The context holds a reference to its key, so a key freed
// elsewhere is never used through it. Safe to share between threads.
class TAssinadorDigest {
public:
  std::string Assinar(EVP_PKEY* key, std::string_view data, TSSLDgst dgst, std::string_view classe);
  // Drops the kept context (and its reference to the key).
  void Liberar();

private:
  std::mutex m_mutex;
  PKeyCtxPtr m_ctx;
  EVP_PKEY* m_key = nullptr;
  TSSLDgst m_dgst = TSSLDgst::dgstSHA1;
};

// Whether `signature` is the signature of `data` under the public `key`.
bool verificar_assinatura(EVP_PKEY* key, std::string_view data, TSSLDgst dgst, std::string_view signature,
                          std::string_view classe);

// Form 0: upper-case hexadecimal; 1: Base64, trimmed; 2: the bytes as they are.
std::string formatar_saida(std::string_view bytes, TFormaSaida forma);

// Library error queue as text ("" when empty); the queue is drained.
std::string openssl_erros();

} // namespace dfe::crypto
