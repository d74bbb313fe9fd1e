/*
 * The OpenSSL crypto provider. Each load first closes the current certificate, then fills m_cert
 * and m_key from one of three sources: PKCS#12 bytes through the process-wide TCachePFX, the
 * PKCS#11 token store by serial, or a base64 DER certificate with no key. Hashing, signing and
 * verification are delegated to the digest functions. A token key signs while holding the token
 * store's mutex; a PKCS#12 key reuses this object's TAssinadorDigest context. FecharCertificado
 * drops the signing context, releases the token serial and wipes the kept PKCS#12 bytes.
 */
#include "dfe/crypto/dfe_openssl.hpp"

#include "dfe/crypto/cache_pfx.hpp"
#include "dfe/crypto/credencial.hpp"
#include "dfe/crypto/messages.hpp"
#include "dfe/crypto/openssl_init.hpp"
#include "dfe/crypto/pkcs11_store.hpp"
#include "dfe/dfe_exception.hpp"
#include "util/base64.hpp"

#include <fmt/printf.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <mutex>

namespace dfe::crypto {

// OpenSSL is set up by the first operation that needs it (loading a
// certificate, a digest, the token store), not here: every engine makes its
// provider, and a command that never touches a certificate (a version, a
// validation) then does not pay for loading the providers.
TDFeOpenSSL::TDFeOpenSSL() = default;

TDFeOpenSSL::~TDFeOpenSSL() { FecharCertificado(); }

void TDFeOpenSSL::erro_store() const {
  throw EDFeException(fmt::sprintf(std::string(msg::k_erro_abrir_store), std::string(NomeClasse()), StoreName,
                                   StoreLocation));
}

std::shared_ptr<const TCredencialCliente> TDFeOpenSSL::ContextoCertificado() {
  if (!m_cert) throw EDFeException(std::string(msg::k_certificado_nao_carregado));
  // Builds a new credential on each call, carrying m_token so that TLS use of a token key is
  // serialised with the store.
  return std::make_shared<const TCredencialCliente>(share(m_cert.get()), share(m_key.get()), m_token);
}

std::string TDFeOpenSSL::DadosPFXCertificado() {
  // Only a certificate loaded from PKCS#12 data keeps its bytes. After a token or
  // public-certificate load, nao_suportado is reached instead.
  if (m_dados_pfx.empty()) nao_suportado("DadosPFXCertificado");
  return m_dados_pfx;
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX(std::string_view dados, std::string_view senha) {
  FecharCertificado();
  InitializeLibraries();
  // If this throws, the object is left with nothing loaded, because the previous certificate was
  // already closed.
  TCachePFX::TPar par = TCachePFX::Instancia().Abrir(dados, senha);
  m_cert = std::move(par.cert);
  m_key = std::move(par.key);
  // Kept for DadosPFXCertificado and wiped by FecharCertificado.
  m_dados_pfx.assign(dados);
}

void TDFeOpenSSL::CarregarCertificadoDeNumeroSerie(std::string_view serie, std::string_view senha) {
  FecharCertificado();
  bool aberto = true;
  auto found = TTokenStore::instance().Carregar(serie, senha, aberto);
  // A store that could not be opened is reported before a serial that was not found.
  if (!aberto) erro_store();
  if (!found.cert)
    throw EDFeException(fmt::sprintf(std::string(msg::k_serie_nao_encontrada), std::string(serie)));
  m_cert = std::move(found.cert);
  m_key = std::move(found.key);
  m_token = true;
  // Recorded so that FecharCertificado can release this serial in the token store.
  m_serie_token.assign(serie);
}

void TDFeOpenSSL::CarregarCertificadoPublico(std::string_view base64) {
  FecharCertificado();
  InitializeLibraries();
  std::string der;
  try {
    der = util::base64_decode(base64);
  } catch (const std::exception&) {
    throw EDFeException(std::string(msg::k_certificado_publico_invalido));
  }
  auto p = reinterpret_cast<const unsigned char*>(der.data());
  // A DER that does not decode leaves m_cert null, and the message below is thrown. The decoder's
  // errors are cleared first.
  m_cert.reset(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ERR_clear_error();
  if (!m_cert) throw EDFeException(std::string(msg::k_certificado_publico_invalido));
}

TDadosCertificado TDFeOpenSSL::LerDadosCarregados() {
  if (!m_cert) throw EDFeException(std::string(msg::k_certificado_nao_carregado));
  TDadosCertificado dados = ler_dados_certificado(m_cert.get());
  // A token certificate is A3 even before its PIN shows the key.
  if (m_token)
    dados.Tipo = TSSLTipoCertificado::tpcA3;
  else if (m_key)
    dados.Tipo = TSSLTipoCertificado::tpcA1;
  return dados;
}

std::string TDFeOpenSSL::VersaoBiblioteca() { return OpenSSL_version(OPENSSL_VERSION); }

EVP_PKEY* TDFeOpenSSL::chave_privada() {
  // Nothing loaded and a certificate without a key, such as a public certificate, give different
  // messages.
  if (!m_cert) throw EDFeException(std::string(msg::k_certificado_sem_crypto));
  if (!m_key) throw EDFeException(std::string(msg::k_chave_nao_definida));
  return m_key.get();
}

std::string TDFeOpenSSL::CalcHash(std::string_view data, TSSLDgst dgst, bool assinar) {
  if (!assinar) return calcular_digest(data, dgst, NomeClasse());
  EVP_PKEY* key = chave_privada();
  // A PKCS#12 key signs through the cached context in m_assinador. A token key gets a fresh
  // digest-sign context while the token store's mutex is held.
  if (!m_token) return m_assinador.Assinar(key, data, dgst, NomeClasse());
  const std::lock_guard<std::mutex> token_lock(TTokenStore::instance().mutex());
  return assinar_digest(key, data, dgst, NomeClasse());
}

bool TDFeOpenSSL::ValidarHash(std::string_view data, TSSLDgst dgst, std::string_view hash, bool assinado) {
  if (hash.empty()) throw EDFeException(std::string(msg::k_hash_vazio));
  // The comparison is against the raw digest bytes, so `hash` must be binary rather than hex or
  // base64.
  if (!assinado) return calcular_digest(data, dgst, NomeClasse()) == hash;
  if (!m_cert) throw EDFeException(std::string(msg::k_certificado_nao_carregado));
  // The key is borrowed from the certificate, not owned.
  EVP_PKEY* pub = X509_get0_pubkey(m_cert.get());
  if (!pub) throw EDFeException(std::string(msg::k_certificado_publico_invalido));
  return verificar_assinatura(pub, data, dgst, hash, NomeClasse());
}

void TDFeOpenSSL::FecharCertificado() {
  // The signing context is released before the key it was built for.
  m_assinador.Liberar();
  m_key.reset();
  m_cert.reset();
  if (!m_serie_token.empty()) TTokenStore::instance().Liberar(m_serie_token);
  m_serie_token.clear();
  m_token = false;
  if (!m_dados_pfx.empty()) OPENSSL_cleanse(m_dados_pfx.data(), m_dados_pfx.size());
  m_dados_pfx.clear();
}

TListaCertificados TDFeOpenSSL::LerCertificadosStore() {
  bool aberto = true;
  auto certs = TTokenStore::instance().Certificados(aberto);
  if (!aberto) erro_store();
  TListaCertificados lista;
  for (const auto& cert : certs) lista.push_back(ler_dados_certificado(cert.get()));
  return lista;
}

bool TDFeOpenSSL::ChavePrivadaAcessivel() {
  // Throws when nothing or no key is loaded. Otherwise it returns true only for a token key.
  chave_privada();
  return m_token;
}

} // namespace dfe::crypto
