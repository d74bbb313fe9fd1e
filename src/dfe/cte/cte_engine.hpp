#pragma once
// The CT-e engine (models 57, 67 and 64).

#include "dfe/cte/cte_configuracoes.hpp"
#include "dfe/dfe_engine.hpp"

#include <memory>

namespace dfe::cte {

class TWebServicesCTe;
class TTransmissaoCTe;
class TConhecimentos;

class TCTeEngine : public TDFeEngine {
public:
  TCTeEngine();
  ~TCTeEngine() override;

  // The engine's web services, created on first use (cte_ws_servicos.hpp).
  TWebServicesCTe& WebServices();
  // The engine's transmission, event and voiding operations, created on
  // first use (cte_transmissao.hpp).
  TTransmissaoCTe& Transmissao();
  // The engine's documents (conhecimentos.hpp), created with the engine.
  TConhecimentos& Conhecimentos() { return *m_conhecimentos; }
  const TConhecimentos& Conhecimentos() const { return *m_conhecimentos; }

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

  // The QR-code text of a CT-e: the "URL-QRCode" address of the service table
  // (layout 4.00: "URL-QRCode_4.00") for the state `cUF` (in homologation, a
  // teSVCSP document of states 41, 50 and 51 takes the contingency place of
  // Geral.FormaEmissao) and `tpAmb`, then "chCTe=" key characters of `id` and
  // "&tpAmb="; teDPEC (EPEC), teFSDA (FS-DA) and the offline contingency
  // (teContingencia) of a GTV-e (model 64 in the key) add "&sign=" and the
  // Base64 RSA-SHA1 signature of the key characters with the emitter's key.
  std::string UrlQRCode(int cUF, TTipoAmbiente tpAmb, const std::string& id, TTipoEmissao tpEmis,
                        TVersaoCTe versao = TVersaoCTe::ve300);

private:
  std::unique_ptr<TWebServicesCTe> m_webServices;
  std::unique_ptr<TConhecimentos> m_conhecimentos;
  std::unique_ptr<TTransmissaoCTe> m_transmissao; // uses the members above
};

// "CTeOS" for moCTeOS, "GTVe" for moGTVe, else "CTe": the model's name and
// its document element.
std::string NomeModeloCTe(TModeloCTe modelo);

} // namespace dfe::cte
