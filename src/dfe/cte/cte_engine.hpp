#pragma once
// The CT-e engine (models 57, 67 and 64).

#include "dfe/cte/cte_configuracoes.hpp"
#include "dfe/dfe_engine.hpp"

#include <memory>

namespace dfe::cte {

class TWebServicesCTe;

class TCTeEngine : public TDFeEngine {
public:
  TCTeEngine();
  ~TCTeEngine() override;

  // The engine's web services, created on first use (cte_ws_servicos.hpp).
  TWebServicesCTe& WebServices();

  TConfiguracoesCTe& Configuracoes() {
    return static_cast<TConfiguracoesCTe&>(TDFeEngine::Configuracoes());
  }
  const TConfiguracoesCTe& Configuracoes() const {
    return static_cast<const TConfiguracoesCTe&>(TDFeEngine::Configuracoes());
  }

  // "CTeOS" for moCTeOS, "GTVe" for moGTVe, else "CTe".
  std::string NomeModeloDFe() const override;
  std::string NamespaceDFe() const override;

  // Document folder: MontarCaminho on Arquivos.PathCTe with the model's name
  // ("CTe" 57, "GTVe" 64, "CTeOS" 67; NomeModeloDFe for any other code) as
  // literal and model description.
  std::string CaminhoCTe(util::TDateTime data, const std::string& cnpj, const std::string& ie,
                         int modelo);
  // Voiding folder: MontarCaminho on Arquivos.PathInu with literal "Inu".
  std::string CaminhoInutilizacao(const std::string& cnpj, const std::string& ie);

private:
  std::unique_ptr<TWebServicesCTe> m_webServices;
};

} // namespace dfe::cte
