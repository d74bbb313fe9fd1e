/*
 * Default bodies of the provider contract. Each operation throws EDFeException built from the "não
 * suportado" or "não implementado" text, the operation name and NomeClasse(). As a result, a
 * subclass reports its own name for any operation it does not override. FecharCertificado is the
 * only default that does nothing, so closing can be called on any provider without raising.
 */
#include "dfe/crypto/ssl_crypt_class.hpp"

#include "dfe/crypto/messages.hpp"
#include "dfe/dfe_exception.hpp"

#include <fmt/printf.h>

namespace dfe::crypto {

// Both helpers are declared [[noreturn]], which lets the value-returning defaults below end
// without a return statement.
void TDFeSSLCryptClass::nao_suportado(std::string_view operacao) const {
  throw EDFeException(fmt::sprintf(std::string(msg::k_nao_suportado), std::string(operacao), std::string(NomeClasse())));
}

void TDFeSSLCryptClass::nao_implementado(std::string_view operacao) const {
  throw EDFeException(
      fmt::sprintf(std::string(msg::k_nao_implementado), std::string(operacao), std::string(NomeClasse())));
}

std::shared_ptr<const TCredencialCliente> TDFeSSLCryptClass::ContextoCertificado() {
  nao_suportado("ContextoCertificado");
}
std::string TDFeSSLCryptClass::DadosPFXCertificado() { nao_suportado("DadosPFXCertificado"); }
void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX(std::string_view, std::string_view) {
  nao_suportado("CarregarCertificadoDeDadosPFX");
}
void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie(std::string_view, std::string_view) {
  nao_suportado("CarregarCertificadoDeNumeroSerie");
}
void TDFeSSLCryptClass::CarregarCertificadoPublico(std::string_view) { nao_suportado("CarregarCertificadoPublico"); }
TDadosCertificado TDFeSSLCryptClass::LerDadosCarregados() { nao_suportado("LerDadosCarregados"); }
// VersaoBiblioteca is the only default that uses the "não implementado" text; every other throwing
// default uses "não suportado".
std::string TDFeSSLCryptClass::VersaoBiblioteca() { nao_implementado("VersaoBiblioteca"); }
std::string TDFeSSLCryptClass::CalcHash(std::string_view, TSSLDgst, bool) { nao_suportado("CalcHash"); }
bool TDFeSSLCryptClass::ValidarHash(std::string_view, TSSLDgst, std::string_view, bool) {
  nao_suportado("ValidarHash");
}
void TDFeSSLCryptClass::FecharCertificado() {}
TListaCertificados TDFeSSLCryptClass::LerCertificadosStore() { nao_suportado("LerCertificadosStore"); }
bool TDFeSSLCryptClass::ChavePrivadaAcessivel() { nao_suportado("ChavePrivadaAcessivel"); }

} // namespace dfe::crypto
