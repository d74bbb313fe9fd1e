#pragma once
// The MDF-e engine (model 58).

#include "dfe/dfe_engine.hpp"
#include "dfe/mdfe/mdfe_configuracoes.hpp"

#include <memory>

namespace dfe::mdfe {

class TWebServicesMDFe;
class TTransmissaoMDFe;
class TManifestos;

class TMDFeEngine : public TDFeEngine {
public:
  TMDFeEngine();
  ~TMDFeEngine() override;

  // The engine's web services, created on first use (mdfe_ws_servicos.hpp).
  TWebServicesMDFe& WebServices();
  // The engine's transmission, event and voiding operations, created on
  // first use (mdfe_transmissao.hpp).
  TTransmissaoMDFe& Transmissao();
  // The engine's documents (manifestos.hpp), created with the engine.
  TManifestos& Manifestos() { return *m_manifestos; }
  const TManifestos& Manifestos() const { return *m_manifestos; }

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

  // The QR-code text of an MDF-e: the "URL-QRCode" address of the service
  // table for the state `cUF` and `tpAmb`, then "chMDFe=" key digits of `id`
  // and "&tpAmb="; teContingencia adds "&sign=" and the Base64 RSA-SHA1
  // signature of the key digits.
  std::string UrlQRCode(int cUF, TTipoAmbiente tpAmb, const std::string& id, TTipoEmissao tpEmis);

private:
  std::unique_ptr<TWebServicesMDFe> m_webServices;
  std::unique_ptr<TManifestos> m_manifestos;
  std::unique_ptr<TTransmissaoMDFe> m_transmissao; // uses the members above
};

} // namespace dfe::mdfe
