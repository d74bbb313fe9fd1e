/*
 * Maps TSSLDgst values to OpenSSL digests fetched once per process and uses them to hash, sign and
 * verify. calcular_digest returns raw digest bytes. assinar_digest builds a new digest-sign
 * context on every call. TAssinadorDigest hashes first and signs the hash with one EVP_PKEY_CTX,
 * which is rebuilt only when the key or digest changes, under its own mutex. Failures throw
 * EDFeException naming the step and listing the drained OpenSSL error queue; a signature that does
 * not verify just returns false.
 */
#include "dfe/crypto/digest.hpp"

#include "dfe/crypto/messages.hpp"
#include "dfe/crypto/openssl_ptr.hpp"
#include "dfe/crypto/openssl_init.hpp"
#include "dfe/dfe_exception.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

#include <fmt/printf.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include <array>
#include <utility>

namespace dfe::crypto {
namespace {

// clang-format off
constexpr std::pair<TSSLDgst, const char*> k_algoritmos[] = {
  {TSSLDgst::dgstMD2,    "MD2"},
  {TSSLDgst::dgstMD4,    "MD4"},
  {TSSLDgst::dgstMD5,    "MD5"},
  {TSSLDgst::dgstSHA,    "SHA1"},
  {TSSLDgst::dgstSHA1,   "SHA1"},
  {TSSLDgst::dgstSHA256, "SHA256"},
  {TSSLDgst::dgstSHA512, "SHA512"},
};
// clang-format on

// Digest implementations fetched once per process; null when the library lacks one.
struct Algoritmos {
  // md[i] holds the implementation for k_algoritmos[i].
  std::array<MdPtr, std::size(k_algoritmos)> md;
  Algoritmos() {
    InitializeLibraries();
    // A name the loaded providers cannot fetch leaves a null entry. It throws only when that
    // digest is actually requested, and the failed fetches are cleared from the error queue.
    for (size_t i = 0; i < md.size(); ++i) md[i].reset(EVP_MD_fetch(nullptr, k_algoritmos[i].second, nullptr));
    ERR_clear_error();
  }
};

const EVP_MD* algoritmo(TSSLDgst dgst, std::string_view classe) {
  // Fetched on the first call from any thread; C++ initialises a function-local static exactly
  // once.
  static const Algoritmos k_fetched;
  for (size_t i = 0; i < std::size(k_algoritmos); ++i) {
    if (k_algoritmos[i].first != dgst) continue;
    if (!k_fetched.md[i])
      throw EDFeException(fmt::sprintf(std::string(msg::k_algoritmo_nao_suportado), k_algoritmos[i].second));
    return k_fetched.md[i].get();
  }
  // A value absent from k_algoritmos, such as dgstRMD160, gets the not-supported message naming
  // the digest and the class.
  throw EDFeException(
      fmt::sprintf(std::string(msg::k_digest_nao_suportado), std::string(nome_digest(dgst)), std::string(classe)));
}

[[noreturn]] void falha_passo(const char* passo) {
  throw EDFeException(fmt::sprintf(std::string(msg::k_falha_passo), passo, openssl_erros()));
}

} // namespace

std::string openssl_erros() {
  std::string text;
  // Drains the thread's error queue, joining entries with "; ". The result is empty when no errors
  // are queued.
  while (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text;
}

std::string calcular_digest(std::string_view data, TSSLDgst dgst, std::string_view classe) {
  const EVP_MD* md = algoritmo(dgst, classe);
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, md, nullptr) != 1) falha_passo("EVP_Digest");
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string assinar_digest(EVP_PKEY* key, std::string_view data, TSSLDgst dgst, std::string_view classe) {
  const EVP_MD* md = algoritmo(dgst, classe);
  MdCtxPtr ctx{EVP_MD_CTX_new()};
  EVP_PKEY_CTX* pctx = nullptr; // owned by ctx
  if (!ctx || EVP_DigestSignInit(ctx.get(), &pctx, md, nullptr, key) != 1) falha_passo("EVP_DigestSignInit");
  // RSA keys are set to PKCS#1 v1.5 padding explicitly. Other key types keep their defaults.
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
    falha_passo("EVP_PKEY_CTX_set_rsa_padding");
  // One signature per context: its final step need not keep a copy of it.
  EVP_MD_CTX_set_flags(ctx.get(), EVP_MD_CTX_FLAG_FINALISE);
  // EVP_PKEY_get_size is the largest possible signature. The buffer starts that large and is then
  // shrunk to the length EVP_DigestSign reports, which for ECDSA can be shorter.
  const int tamanho = EVP_PKEY_get_size(key);
  if (tamanho <= 0) falha_passo("EVP_PKEY_get_size");
  size_t len = static_cast<size_t>(tamanho);
  auto bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::string signature(len, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &len, bytes, data.size()) != 1)
    falha_passo("EVP_DigestSign");
  signature.resize(len);
  return signature;
}

std::string TAssinadorDigest::Assinar(EVP_PKEY* key, std::string_view data, TSSLDgst dgst,
                                      std::string_view classe) {
  // The hash and key size are computed before taking the lock, so only context setup and the
  // signature itself are serialised.
  const EVP_MD* md = algoritmo(dgst, classe);
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int hash_len = 0;
  if (EVP_Digest(data.data(), data.size(), hash, &hash_len, md, nullptr) != 1) falha_passo("EVP_Digest");
  const int tamanho = EVP_PKEY_get_size(key);
  if (tamanho <= 0) falha_passo("EVP_PKEY_get_size");
  std::lock_guard lock(m_mutex);
  // The context is rebuilt on first use, after Liberar or a failed signature, or when the key
  // pointer or digest differs from the cached ones. Clearing it first means a failed setup leaves
  // no half-built context behind.
  if (!m_ctx || m_key != key || m_dgst != dgst) {
    m_ctx.reset();
    m_key = nullptr;
    PKeyCtxPtr ctx{EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr)};
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1) falha_passo("EVP_PKEY_sign_init");
    if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
      falha_passo("EVP_PKEY_CTX_set_rsa_padding");
    // The context is told which digest the input came from, so the signature covers a hash of that
    // type.
    if (EVP_PKEY_CTX_set_signature_md(ctx.get(), md) != 1) falha_passo("EVP_PKEY_CTX_set_signature_md");
    m_ctx = std::move(ctx);
    m_key = key;
    m_dgst = dgst;
  }
  size_t len = static_cast<size_t>(tamanho);
  std::string signature(len, '\0');
  if (EVP_PKEY_sign(m_ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &len, hash, hash_len) != 1) {
    // A failed signature drops the context, so the next call builds a new one.
    m_ctx.reset();
    m_key = nullptr;
    falha_passo("EVP_PKEY_sign");
  }
  signature.resize(len);
  return signature;
}

void TAssinadorDigest::Liberar() {
  std::lock_guard lock(m_mutex);
  m_ctx.reset();
  m_key = nullptr;
}

bool verificar_assinatura(EVP_PKEY* key, std::string_view data, TSSLDgst dgst, std::string_view signature,
                          std::string_view classe) {
  const EVP_MD* md = algoritmo(dgst, classe);
  MdCtxPtr ctx{EVP_MD_CTX_new()};
  EVP_PKEY_CTX* pctx = nullptr;
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pctx, md, nullptr, key) != 1) falha_passo("EVP_DigestVerifyInit");
  // EVP_DigestVerify returns 1 for a valid signature, 0 for a mismatch and a negative value on
  // error. Only 1 counts as valid.
  int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(data.data()), data.size());
  ERR_clear_error(); // a bad signature leaves its reason on the queue
  return ok == 1;
}

std::string formatar_saida(std::string_view bytes, TFormaSaida forma) {
  // Hex output is upper-case and base64 output is trimmed. binario, and any value not listed,
  // returns the bytes unchanged.
  switch (forma) {
  case TFormaSaida::hexadecimal: return hex_upper(bytes);
  case TFormaSaida::base64: return util::trim(util::base64_encode(bytes));
  case TFormaSaida::binario: break;
  }
  return std::string(bytes);
}

} // namespace dfe::crypto
