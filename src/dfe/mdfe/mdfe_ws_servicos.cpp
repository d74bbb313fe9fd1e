/*
 * Gives the shared service layer what is specific to MDF-e: the processed-only save flag, a
 * manifest's standard file path, and an adapter that reports layout 1.0 or 3.0, no contingency
 * text, and errors raised as EMDFeException.
 */
#include "dfe/mdfe/mdfe_ws_servicos.hpp"

#include "dfe/mdfe/mdfe_engine.hpp"

namespace dfe::mdfe {

bool TModeloColecaoMDFe::SalvarApenasProcessados(TMDFeEngine& engine) {
  return engine.Configuracoes().Arquivos().SalvarApenasMDFeProcessados();
}

std::string TModeloColecaoMDFe::ArquivoPadrao(TMDFeEngine& engine, const std::string& chave) {
  // substr(6, 14) skips the UF and year-month digits of the access key and takes the emitter's
  // 14-digit document.
  return engine.CaminhoMDFe(0, chave.substr(6, 14), {}) + chave + "-mdfe.xml";
}

// MDF-e has no contingency authority: its services always use the configured UF.
TWebServicesMDFe::TWebServicesMDFe(TMDFeEngine& engine)
    : m_adaptador(
          engine,
          [&engine] {
            // Any version other than ve100 is reported as 3.0.
            return engine.Configuracoes().Geral().VersaoDF() == TVersaoMDFe::ve100 ? 1.0 : 3.0;
          },
          [](TTipoEmissao) { return std::string(); },
          [](const std::string& m) { throw EMDFeException(m); }),
      m_documentos(engine, engine.Manifestos()),
      StatusServico(m_adaptador, ws::k_modelo_mdfe, ws::DescricaoStatusMDFe()),
      Consulta(m_adaptador, ws::k_modelo_mdfe, ws::DescricaoSituacaoMDFe(), &m_documentos) {}

} // namespace dfe::mdfe
