/*
 * Sets up the MDF-e engine: its configuration is built on the engine's SSL and the document
 * collection is created with the engine, while the web services and the transmission object are
 * created on first use. It also supplies the namespace, the document folder and the QR-code text.
 */
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_transmissao.hpp"
#include "dfe/documento_assinado.hpp"
#include "dfe/mdfe/manifestos.hpp"
#include "dfe/mdfe/mdfe_ws_servicos.hpp"
#include "dfe/uf.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

namespace dfe::mdfe {

TMDFeEngine::TMDFeEngine() {
  Inicializar(std::make_unique<TConfiguracoesMDFe>(SSL()));
  m_manifestos = std::make_unique<TManifestos>(*this);
}

TMDFeEngine::~TMDFeEngine() = default;

TWebServicesMDFe& TMDFeEngine::WebServices() {
  // Created lazily and then reused; every later call returns the same object.
  if (!m_webServices)
    m_webServices = std::make_unique<TWebServicesMDFe>(*this);
  return *m_webServices;
}

TTransmissaoMDFe& TMDFeEngine::Transmissao() {
  // Also lazy, so a transmission is built only when first needed.
  if (!m_transmissao)
    m_transmissao = std::make_unique<TTransmissaoMDFe>(*this);
  return *m_transmissao;
}

std::string TMDFeEngine::NomeModeloDFe() const {
  return "MDFe";
}

std::string TMDFeEngine::NamespaceDFe() const {
  return "http://www.portalfiscal.inf.br/mdfe";
}

std::string TMDFeEngine::CaminhoMDFe(util::TDateTime data, const std::string& cnpj,
                                     const std::string& ie) {
  // The document folder is derived from the configured base folder, emitter and date, with "MDFe"
  // as both literal and model.
  return MontarCaminho(Configuracoes().Arquivos().PathMDFe(), "MDFe", cnpj, ie, data, "MDFe");
}

std::string TMDFeEngine::UrlQRCode(int cUF, TTipoAmbiente tpAmb, const std::string& id,
                                   TTipoEmissao tpEmis) {
  std::string base = WebServices().Adaptador().EnderecoQRCode("MDFe", SiglaUF(cUF), tpAmb);
  const std::string chave = util::caracteres_chave(id);
  std::string assinatura;
  // Only contingency emission computes a hash of the key digits through the engine's SSL. In
  // normal emission "assinatura" stays empty.
  if (tpEmis == TTipoEmissao::teContingencia)
    assinatura = SSL().CalcHash(chave, TSSLDgst::dgstSHA1, 1, true);
  return MontarUrlQRCode(std::move(base), "chMDFe", chave, tpAmb, assinatura);
}

} // namespace dfe::mdfe
