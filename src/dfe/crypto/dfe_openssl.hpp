#pragma once
// The crypto provider of this system: PKCS#12 data through OpenSSL 3 (legacy
// ciphers included) and the certificates of the PKCS#11 token store.

#include "dfe/crypto/digest.hpp"
#include "dfe/crypto/openssl_ptr.hpp"
#include "dfe/crypto/ssl_crypt_class.hpp"

namespace dfe::crypto {

class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
  TDFeOpenSSL();
  ~TDFeOpenSSL() override;

  std::string_view NomeClasse() const override { return "TDFeOpenSSL"; }

  std::shared_ptr<const TCredencialCliente> ContextoCertificado() override;
  std::string DadosPFXCertificado() override;
  // Failures: "Erro ao ler informações do Certificado.\r\nProvavelmente a
  // senha está errada" (not PKCS#12, or wrong password); a file without a
  // key, "...Falha ao localizar o Certificado com a Chave Privada.".
  void CarregarCertificadoDeDadosPFX(std::string_view dados, std::string_view senha) override;
  // Failures: "Certificado Série: \"...\", não encontrado!", the store text
  // when the PKCS#11 module cannot be loaded, EFalhaPIN for the PIN texts.
  void CarregarCertificadoDeNumeroSerie(std::string_view serie, std::string_view senha) override;
  void CarregarCertificadoPublico(std::string_view base64) override;
  // "Certificado Digital não Carregado!" when nothing is loaded. `Tipo`:
  // tpcA1 for a PKCS#12 key, tpcA3 for a token, tpcDesconhecido without key.
  TDadosCertificado LerDadosCarregados() override;
  std::string VersaoBiblioteca() override;
  std::string CalcHash(std::string_view data, TSSLDgst dgst, bool assinar) override;
  bool ValidarHash(std::string_view data, TSSLDgst dgst, std::string_view hash, bool assinado) override;
  void FecharCertificado() override;
  // Every certificate of every token, filled without key access.
  TListaCertificados LerCertificadosStore() override;
  bool ChavePrivadaAcessivel() override;

  // Name and location ordinal of the store, for its error text.
  std::string StoreName = "My";
  int StoreLocation = 2;

private:
  EVP_PKEY* chave_privada();
  [[noreturn]] void erro_store() const;

  X509Ptr m_cert;
  PKeyPtr m_key;
  bool m_token = false;
  std::string m_serie_token; // serial loaded from the token store
  std::string m_dados_pfx;   // the PKCS#12 bytes the certificate came from
  TAssinadorDigest m_assinador; // signing context of the loaded key (not of a token's)
};

} // namespace dfe::crypto
