#pragma once
// The NF-e engine (models 55 and 65); this system uses it for status and queries.

#include "dfe/dfe_engine.hpp"

#include <memory>
#include "dfe/nfe/nfe_configuracoes.hpp"

namespace dfe::nfe {

class TWebServicesNFe;

class TNFeEngine : public TDFeEngine {
public:
  TNFeEngine();
  ~TNFeEngine() override;

  // The engine's web services, created on first use (nfe_ws_servicos.hpp).
  TWebServicesNFe& WebServices();

  TConfiguracoesNFe& Configuracoes() {
    return static_cast<TConfiguracoesNFe&>(TDFeEngine::Configuracoes());
  }
  const TConfiguracoesNFe& Configuracoes() const {
    return static_cast<const TConfiguracoesNFe&>(TDFeEngine::Configuracoes());
  }

  // "NFe" for moNFe, "NFCe" for moNFCe.
  std::string NomeModeloDFe() const override;
  std::string NamespaceDFe() const override;

  // Document folder: MontarCaminho on Arquivos.PathNFe with literal and model
  // "NFe" (55), "NFCe" (65), NomeModeloDFe for any other code.
  std::string CaminhoNFe(util::TDateTime data, const std::string& cnpj, const std::string& ie,
                         int modelo);
  // Voiding folder: MontarCaminho on Arquivos.PathInu with literal "Inu".
  std::string CaminhoInutilizacao(const std::string& cnpj, const std::string& ie);

private:
  std::unique_ptr<TWebServicesNFe> m_webServices;
};

} // namespace dfe::nfe
