#pragma once
// The MDF-e engine (model 58).

#include "dfe/dfe_engine.hpp"

#include <memory>
#include "dfe/mdfe/mdfe_configuracoes.hpp"

namespace dfe::mdfe {

class TWebServicesMDFe;

class TMDFeEngine : public TDFeEngine {
public:
  TMDFeEngine();
  ~TMDFeEngine() override;

  // The engine's web services, created on first use (mdfe_ws_servicos.hpp).
  TWebServicesMDFe& WebServices();

  TConfiguracoesMDFe& Configuracoes() {
    return static_cast<TConfiguracoesMDFe&>(TDFeEngine::Configuracoes());
  }
  const TConfiguracoesMDFe& Configuracoes() const {
    return static_cast<const TConfiguracoesMDFe&>(TDFeEngine::Configuracoes());
  }

  // "MDFe".
  std::string NomeModeloDFe() const override;
  std::string NamespaceDFe() const override;

  // Document folder: MontarCaminho on Arquivos.PathMDFe with literal and model "MDFe".
  std::string CaminhoMDFe(util::TDateTime data, const std::string& cnpj, const std::string& ie);

private:
  std::unique_ptr<TWebServicesMDFe> m_webServices;
};

} // namespace dfe::mdfe
