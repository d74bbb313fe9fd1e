#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_ws_servicos.hpp"

namespace dfe::mdfe {

TMDFeEngine::TMDFeEngine() {
  Inicializar(std::make_unique<TConfiguracoesMDFe>(SSL()));
}

TMDFeEngine::~TMDFeEngine() = default;

std::string TMDFeEngine::NomeModeloDFe() const {
  return "MDFe";
}

std::string TMDFeEngine::NamespaceDFe() const {
  return "http://www.portalfiscal.inf.br/mdfe";
}

std::string TMDFeEngine::CaminhoMDFe(util::TDateTime data, const std::string& cnpj,
                                     const std::string& ie) {
  return MontarCaminho(Configuracoes().Arquivos().PathMDFe(), "MDFe", cnpj, ie, data, "MDFe");
}

} // namespace dfe::mdfe
