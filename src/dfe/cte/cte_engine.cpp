/*
 * Runs the CT-e engine. The constructor installs the CT-e configuration and creates the document
 * collection. The web services and the transmission are built on their first request and then
 * reused. The folder helpers turn a numeric model code into the folder literal. UrlQRCode builds
 * the QR-code text from the service table address and the key, and adds a signature of the key for
 * some emission types.
 */
#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_transmissao.hpp"
#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/documento_assinado.hpp"
#include "dfe/uf.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

namespace dfe::cte {

TCTeEngine::TCTeEngine() {
  Inicializar(std::make_unique<TConfiguracoesCTe>(SSL()));
  // The collection keeps a reference to this engine. Because it lives in a member unique_ptr, it
  // is destroyed with the engine and cannot outlive it.
  m_conhecimentos = std::make_unique<TConhecimentos>(*this);
}

TCTeEngine::~TCTeEngine() = default;

TWebServicesCTe& TCTeEngine::WebServices() {
  // It is created lazily, so the first call builds the service and later calls return that same
  // object.
  if (!m_webServices)
    m_webServices = std::make_unique<TWebServicesCTe>(*this);
  return *m_webServices;
}

TTransmissaoCTe& TCTeEngine::Transmissao() {
  if (!m_transmissao)
    m_transmissao = std::make_unique<TTransmissaoCTe>(*this);
  return *m_transmissao;
}

std::string NomeModeloCTe(TModeloCTe modelo) {
  switch (modelo) {
  case TModeloCTe::moCTeOS:
    return "CTeOS";
  case TModeloCTe::moGTVe:
    return "GTVe";
  default:
    return "CTe";
  }
}

std::string TCTeEngine::NomeModeloDFe() const {
  return NomeModeloCTe(Configuracoes().Geral().ModeloDF());
}

std::string TCTeEngine::NamespaceDFe() const {
  return "http://www.portalfiscal.inf.br/cte";
}

std::string TCTeEngine::CaminhoCTe(util::TDateTime data, const std::string& cnpj,
                                   const std::string& ie, int modelo) {
  std::string literal;
  // For example, model 67 gives "CTeOS" both as the folder literal and as the model description.
  // An unknown code such as 0 falls back to the name of the configured model.
  switch (modelo) {
  case 57:
    literal = "CTe";
    break;
  case 64:
    literal = "GTVe";
    break;
  case 67:
    literal = "CTeOS";
    break;
  default:
    literal = NomeModeloDFe();
  }
  return MontarCaminho(Configuracoes().Arquivos().PathCTe(), literal, cnpj, ie, data, literal);
}

std::string TCTeEngine::CaminhoInutilizacao(const std::string& cnpj, const std::string& ie) {
  // Voidings pass a zero date and an empty model description.
  return MontarCaminho(Configuracoes().Arquivos().PathInu(), "Inu", cnpj, ie, 0, "");
}

std::string TCTeEngine::UrlQRCode(int cUF, TTipoAmbiente tpAmb, const std::string& id,
                                  TTipoEmissao tpEmis, TVersaoCTe versao) {
  std::string uf = SiglaUF(cUF);
  if (tpAmb == TTipoAmbiente::taHomologacao && tpEmis == TTipoEmissao::teSVCSP &&
      (cUF == 41 || cUF == 50 || cUF == 51)) {
    // The state is replaced only when UFContingenciaCTe returns a non-empty abbreviation.
    // Otherwise the document's own state stays.
    if (std::string contingencia = UFContingenciaCTe(Configuracoes().Geral().FormaEmissao());
        !contingencia.empty())
      uf = std::move(contingencia);
  }
  std::string base = WebServices().Adaptador().EnderecoQRCode("CTe", uf, tpAmb,
                                                             versao == TVersaoCTe::ve400 ? 4.0 : 0);
  const std::string chave = util::caracteres_chave(id);
  std::string assinatura;
  // The GTV-e's offline contingency (tpEmis 2) signs its QR code as EPEC and
  // FS-DA do.
  const bool gtve_offline = tpEmis == TTipoEmissao::teContingencia && chave.size() == 44 &&
                            chave.compare(20, 2, "64") == 0;
  if (tpEmis == TTipoEmissao::teDPEC || tpEmis == TTipoEmissao::teFSDA || gtve_offline)
    assinatura = SSL().CalcHash(chave, TSSLDgst::dgstSHA1, 1, true);
  return MontarUrlQRCode(std::move(base), "chCTe", chave, tpAmb, assinatura);
}

} // namespace dfe::cte
