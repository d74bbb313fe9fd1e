/*
 * Implements the NF-e engine's naming and folder rules: it builds the NF-e configuration, names
 * the model from that configuration, and builds document and voiding paths from the configured
 * folders.
 */
#include "dfe/nfe/nfe_engine.hpp"
#include "dfe/nfe/nfe_ws_servicos.hpp"

namespace dfe::nfe {

TNFeEngine::TNFeEngine() {
  Inicializar(std::make_unique<TConfiguracoesNFe>(SSL()));
}

TNFeEngine::~TNFeEngine() = default;

std::string TNFeEngine::NomeModeloDFe() const {
  return Configuracoes().Geral().ModeloDF() == TModeloNFe::moNFCe ? "NFCe" : "NFe";
}

std::string TNFeEngine::NamespaceDFe() const {
  return "http://www.portalfiscal.inf.br/nfe";
}

std::string TNFeEngine::CaminhoNFe(util::TDateTime data, const std::string& cnpj,
                                   const std::string& ie, int modelo) {
  // Model 55 gives "NFe" and 65 gives "NFCe"; any other value falls back to the configured model's
  // name.
  const std::string literal = modelo == 55 ? "NFe" : modelo == 65 ? "NFCe" : NomeModeloDFe();
  return MontarCaminho(Configuracoes().Arquivos().PathNFe(), literal, cnpj, ie, data, literal);
}

std::string TNFeEngine::CaminhoInutilizacao(const std::string& cnpj, const std::string& ie) {
  // Voidings use a date of 0 and an empty trailing literal.
  return MontarCaminho(Configuracoes().Arquivos().PathInu(), "Inu", cnpj, ie, 0, "");
}

} // namespace dfe::nfe
