/*
 * Keeps decrypted PKCS#12 key and certificate pairs for the whole process. Each pair is known by
 * an HMAC-SHA256 of the content and password, keyed by a secret drawn when the cache is built.
 * Abrir looks up that digest under the mutex, erasing expired entries on the way and moving a hit
 * to the front. On a miss it decrypts outside the lock, then locks again to insert the pair at the
 * front and drop the tail beyond k_max_entradas. A decryption that fails throws before anything is
 * stored.
 */
#include "dfe/crypto/cache_pfx.hpp"

#include "dfe/crypto/messages.hpp"
#include "dfe/dfe_exception.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/core_names.h>
#include <openssl/rand.h>

#include <string>

namespace dfe::crypto {
namespace {

// A copy of the password that is wiped when it goes out of scope.
class Segredo {
public:
  explicit Segredo(std::string_view value) : m_value(value) {}
  // OPENSSL_cleanse overwrites the password bytes before the string frees them. Copying is deleted
  // so that no second, unwiped copy of the password can exist.
  ~Segredo() { OPENSSL_cleanse(m_value.data(), m_value.size()); }
  Segredo(const Segredo&) = delete;
  Segredo& operator=(const Segredo&) = delete;
  // PKCS12_parse needs a NUL-terminated password, which a string_view does not guarantee, so the
  // password is read from the owned string.
  const char* c_str() const { return m_value.c_str(); }

private:
  std::string m_value;
};

TCachePFX::TPar decifrar(std::string_view dados, std::string_view senha) {
  BioPtr bio{BIO_new_mem_buf(dados.data(), static_cast<int>(dados.size()))};
  PKcs12Ptr p12{bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr};
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  Segredo pass(senha);
  const bool ok = p12 && PKCS12_parse(p12.get(), pass.c_str(), &key, &cert, &ca) == 1;
  // The outputs are wrapped before any check so that each is freed on every path, including the
  // throws below. The CA chain is taken only so that it gets released.
  TCachePFX::TPar par{X509Ptr{cert}, PKeyPtr{key}};
  X509StackPtr owned_ca{ca};
  // Clears whatever errors the parse left on this thread's queue, so later OpenSSL calls do not
  // report them.
  ERR_clear_error();
  if (!ok) throw EDFeException(std::string(msg::k_erro_ler_pfx));
  // Data that parses but yields no key or no certificate is refused with a message of its own.
  if (!par.key || !par.cert) throw EDFeException(std::string(msg::k_pfx_sem_chave));
  return par;
}

} // namespace

TCachePFX& TCachePFX::Instancia() {
  static TCachePFX cache;
  return cache;
}

TCachePFX::TCachePFX() {
  // The HMAC key is 32 random bytes. If the generator fails, construction throws, so Instancia
  // throws as well, and the next call tries the initialisation again.
  if (RAND_bytes(m_segredo.data(), static_cast<int>(m_segredo.size())) != 1)
    throw EDFeException("RAND_bytes");
}

TCachePFX::Chave TCachePFX::chave_de(std::string_view dados, std::string_view senha) const {
  // The content's length first, so that no (content, password) split of the
  // same bytes gives another pair's key.
  const std::string tamanho = std::to_string(dados.size()) + ':';
  // For content "abc" with password "d", the MAC input is "3:abcd". For "ab" with "cd" it is
  // "2:abcd", so the two keys differ.
  Chave chave{};
  MacPtr mac{EVP_MAC_fetch(nullptr, "HMAC", nullptr)};
  MacCtxPtr ctx{mac ? EVP_MAC_CTX_new(mac.get()) : nullptr};
  // A writable array, because OSSL_PARAM_construct_utf8_string takes a char pointer. The length of
  // 0 lets OpenSSL measure the string itself.
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
  const auto bytes = [](std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  std::size_t escritos = 0;
  const bool ok = ctx && EVP_MAC_init(ctx.get(), m_segredo.data(), m_segredo.size(), params) == 1 &&
                  EVP_MAC_update(ctx.get(), bytes(tamanho), tamanho.size()) == 1 &&
                  EVP_MAC_update(ctx.get(), bytes(dados), dados.size()) == 1 &&
                  EVP_MAC_update(ctx.get(), bytes(senha), senha.size()) == 1 &&
                  EVP_MAC_final(ctx.get(), chave.data(), &escritos, chave.size()) == 1;
  ERR_clear_error();
  // A failing step, or a MAC shorter than 32 bytes, throws rather than returning a partly filled
  // key.
  if (!ok || escritos != chave.size()) throw EDFeException("HMAC");
  return chave;
}

TCachePFX::TPar TCachePFX::Abrir(std::string_view dados, std::string_view senha) {
  const Chave chave = chave_de(dados, senha);
  {
    std::lock_guard lock(m_mutex);
    const auto agora = Relogio::now();
    for (auto it = m_entradas.begin(); it != m_entradas.end();) {
      // Expired entries are erased even when they would have matched, so a pair older than
      // k_validade is decrypted again.
      if (agora - it->guardado >= k_validade) {
        it = m_entradas.erase(it);
      } else if (CRYPTO_memcmp(it->chave.data(), chave.data(), chave.size()) == 0) {
        // splice moves the hit to the front without copying it. This keeps the list in order of
        // last use, so pop_back removes the least recently used entry.
        m_entradas.splice(m_entradas.begin(), m_entradas, it);
        return TPar{share(it->cert.get()), share(it->key.get())};
      } else {
        ++it;
      }
    }
    // The count is taken before decrypting, so failed attempts are counted too.
    ++m_decifrados;
  }
  // Outside the lock: other emitters need not wait for this decryption.
  TPar par = decifrar(dados, senha);
  std::lock_guard lock(m_mutex);
  // Another thread may have opened the same pair meanwhile.
  m_entradas.remove_if([&](const Entrada& e) { return CRYPTO_memcmp(e.chave.data(), chave.data(), chave.size()) == 0; });
  m_entradas.push_front(Entrada{chave, share(par.cert.get()), share(par.key.get()), Relogio::now()});
  // Each call adds one entry, so removing one from the tail keeps the list at no more than 64
  // entries.
  if (m_entradas.size() > k_max_entradas) m_entradas.pop_back();
  return par;
}

std::size_t TCachePFX::Decifrados() const {
  std::lock_guard lock(m_mutex);
  return m_decifrados;
}

void TCachePFX::Limpar() {
  std::lock_guard lock(m_mutex);
  // Every pair is decrypted again on its next Abrir.
  m_entradas.clear();
}

} // namespace dfe::crypto
