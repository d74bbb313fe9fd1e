#pragma once
// The crypto provider contract behind the certificate facade. The base class
// is the provider of kind cryNone: every operation fails with its
// "não suportado" / "não implementado" text and the class name.

#include "dfe/crypto/certificado.hpp"
#include "dfe/crypto/digest.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace dfe::crypto {

class TCredencialCliente;

class TDFeSSLCryptClass {
public:
  virtual ~TDFeSSLCryptClass() = default;

  // The provider's class name, as NomeProvedor and "SSL Lib" report it.
  virtual std::string_view NomeClasse() const { return "TDFeSSLCryptClass"; }

  // The loaded certificate and key for the TLS client.
  virtual std::shared_ptr<const TCredencialCliente> ContextoCertificado();
  // PKCS#12 bytes of the loaded certificate.
  virtual std::string DadosPFXCertificado();
  // Loads certificate and key from PKCS#12 bytes opened with `senha`.
  virtual void CarregarCertificadoDeDadosPFX(std::string_view dados, std::string_view senha);
  // Loads the store certificate whose serial is `serie`; `senha` is the token PIN.
  virtual void CarregarCertificadoDeNumeroSerie(std::string_view serie, std::string_view senha);
  // Loads a certificate without key from its DER in Base64, for verification.
  virtual void CarregarCertificadoPublico(std::string_view base64);
  // The record of the loaded certificate, `Tipo` included.
  virtual TDadosCertificado LerDadosCarregados();
  virtual std::string VersaoBiblioteca();
  // Digest of `data`, or with `assinar` its RSA signature with the private
  // key; raw bytes.
  virtual std::string CalcHash(std::string_view data, TSSLDgst dgst, bool assinar);
  // Compares the digest of `data` with `hash`, or with `assinado` verifies
  // the signature `hash` with the certificate's public key.
  virtual bool ValidarHash(std::string_view data, TSSLDgst dgst, std::string_view hash, bool assinado);
  virtual void FecharCertificado();
  virtual TListaCertificados LerCertificadosStore();
  // Acquires the private key (raising the key texts when it cannot) and
  // tells whether it lives in hardware.
  virtual bool ChavePrivadaAcessivel();

protected:
  [[noreturn]] void nao_suportado(std::string_view operacao) const;
  [[noreturn]] void nao_implementado(std::string_view operacao) const;
};

} // namespace dfe::crypto
