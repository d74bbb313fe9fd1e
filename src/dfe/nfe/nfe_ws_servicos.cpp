/*
 * Builds the NF-e query services around one adapter bound to the engine, and runs the situation
 * query either for one key or for each loaded document.
 */
#include "dfe/nfe/nfe_ws_servicos.hpp"

#include "dfe/nfe/nfe_engine.hpp"
#include "dfe/ws/messages.hpp"

namespace dfe::nfe {

std::string UFContingenciaNFe(TTipoEmissao forma) {
  switch (forma) {
  case TTipoEmissao::teSVCAN:
    return "SVC-AN";
  case TTipoEmissao::teSVCRS:
    return "SVC-RS";
  default:
    return {};
  }
}

namespace {
// Any version other than 2.00, 3.00 and 3.10 maps to 4.00.
double versao_nfe(TVersaoNFe v) {
  switch (v) {
  case TVersaoNFe::ve200:
    return 2.0;
  case TVersaoNFe::ve300:
    return 3.0;
  case TVersaoNFe::ve310:
    return 3.10;
  default:
    return 4.0;
  }
}
} // namespace

// Members start in declaration order, so NotasFiscais and m_adaptador exist before the services
// that receive them. The version lambda reads the settings on each call, and adapter errors
// surface as ENFeException.
TWebServicesNFe::TWebServicesNFe(TNFeEngine& engine)
    : NotasFiscais(engine),
      m_adaptador(
          engine, [&engine] { return versao_nfe(engine.Configuracoes().Geral().VersaoDF()); },
          UFContingenciaNFe, [](const std::string& m) { throw ENFeException(m); }),
      StatusServico(m_adaptador, ws::k_modelo_nfe, ws::DescricaoStatusNFe()),
      Consulta(m_adaptador, ws::k_modelo_nfe, ws::DescricaoSituacaoNFe(), &NotasFiscais),
      ConsultaCadastro(m_adaptador, ws::k_modelo_nfe, ws::DescricaoCadastroNFe()) {}

bool TWebServicesNFe::ConsultarDocumentos(const std::string& chave, bool extrair_eventos) {
  Consulta.ExtrairEventos = extrair_eventos;
  if (!chave.empty()) {
    NotasFiscais.Clear();
    Consulta.SetChave(chave);
    Consulta.Processar();
    return true;
  }
  if (NotasFiscais.Count() == 0) {
    m_adaptador.GerarErro(std::string(ws::msg::k_nenhuma_nfe), {});
    // The throw ends the call even if GerarErro returns.
    throw ENFeException(std::string(ws::msg::k_nenhuma_nfe));
  }
  for (std::size_t i = 0; i < NotasFiscais.Count(); ++i) {
    Consulta.SetChave(NotasFiscais[i].Chave);
    Consulta.Processar();
  }
  return true;
}

TWebServicesNFe& TNFeEngine::WebServices() {
  // Created on the first call and then kept in the engine for later calls.
  if (!m_webServices)
    m_webServices = std::make_unique<TWebServicesNFe>(*this);
  return *m_webServices;
}

} // namespace dfe::nfe
