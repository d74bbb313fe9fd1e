/*
 * Supplies the CT-e side of the shared web-service machinery: contingency place names, the
 * per-document facts the collection needs (standard file, processed wrapper and its schema), and
 * the query services with the layout version they use. TWebServicesCTe builds its adapter first,
 * because the collection and every service are built from it, and gives the situation query its
 * 4.00 layout.
 */
#include "dfe/cte/cte_ws_servicos.hpp"

#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/model/cte_leiaute.hpp"

namespace dfe::cte {

std::string UFContingenciaCTe(TTipoEmissao forma) {
  switch (forma) {
  case TTipoEmissao::teSVCRS:
    return "SVC-RS";
  case TTipoEmissao::teSVCSP:
    return "SVC-SP";
  case TTipoEmissao::teSVCAN:
    return "SVC-AN";
  default:
    return {};
  }
}

std::string TModeloColecaoCTe::ArquivoPadrao(TCTeEngine& engine, const std::string& chave) {
  // A 44-character key gives the model from offsets 20-21 and the emitter's CNPJ from offsets
  // 6-19; e.g. "67" at offset 20 gives the model-67 folder, while any other length assumes 57.
  const int modelo = chave.size() == 44 ? std::stoi(chave.substr(20, 2)) : 57;
  return engine.CaminhoCTe(0, chave.substr(6, 14), {}, modelo) + chave + "-cte.xml";
}

namespace {
const TLeiauteCTe& leiaute_ou_300(const TCTe& cte) {
  // A kind its layout does not have (a 3.00 GTV-e) is kept as a 3.00 CT-e.
  if (const TLeiauteCTe* l = ProcurarLeiauteCTe(VersaoLeiaute(cte), TipoDocumentoCTe(cte)))
    return *l;
  // Fallback for a kind missing from the document's layout.
  return LeiauteCTe(TVersaoCTe::ve300, TTipoDocumentoCTe::tdCTe);
}
} // namespace

std::string TModeloColecaoCTe::ElementoProc(const TCTe& cte) {
  return std::string(leiaute_ou_300(cte).proc);
}

std::string TModeloColecaoCTe::SchemaProc(const TCTe& cte) {
  // procCTe, procCTeOS, procGTVe, procCTeSimp: "proc" + the root element.
  const std::string_view raiz = leiaute_ou_300(cte).raiz;
  // E.g. root CTeOS gives procCTeOS.
  return "proc" + std::string(raiz);
}

bool TModeloColecaoCTe::SalvarApenasProcessados(TCTeEngine& engine) {
  return engine.Configuracoes().Arquivos().SalvarApenasCTeProcessados();
}

// The version callback gives 2.0 only for VersaoDF 2.00 and 3.0 otherwise, 4.00 included; the
// error callback raises ECTeException with the message.
TWebServicesCTe::TWebServicesCTe(TCTeEngine& engine)
    : m_adaptador(
          engine,
          [&engine] {
            // The services without a 4.00 layout of their own (registry,
            // voiding) ask the table for 3.00; status, situation, events and
            // the receptions choose their 4.00 rows themselves.
            return engine.Configuracoes().Geral().VersaoDF() == TVersaoCTe::ve200 ? 2.0 : 3.0;
          },
          UFContingenciaCTe, [](const std::string& m) { throw ECTeException(m); }),
      m_documentos(engine, engine.Conhecimentos()),
      StatusServico(m_adaptador, ws::k_modelo_cte, ws::DescricaoStatusCTe()),
      StatusServicoV4(m_adaptador, ws::k_modelo_cte, ws::DescricaoStatusCTe400()),
      Consulta(m_adaptador, ws::k_modelo_cte, ws::DescricaoSituacaoCTe(), &m_documentos),
      ConsultaCadastro(m_adaptador, ws::k_modelo_cte, ws::DescricaoCadastroCTe()) {
  // The 4.00 status speaks version 4.0 and is sent without a header.
  StatusServicoV4.Versao = 4.0;
  StatusServicoV4.SemCabecalho = true;
  LeiautesSituacaoCTe(Consulta, engine);
}

double VersaoLeiauteCTe(TCTeEngine& engine) {
  // Any setting other than 4.00 or 2.00, 3.00 included, gives 3.0.
  switch (engine.Configuracoes().Geral().VersaoDF()) {
  case TVersaoCTe::ve400:
    return 4.0;
  case TVersaoCTe::ve200:
    return 2.0;
  default:
    return 3.0;
  }
}

void LeiautesSituacaoCTe(ws::TConsultaSituacao& consulta, TCTeEngine& engine) {
  consulta.AdicionarLeiaute(ws::DescricaoSituacaoCTe400());
  // The version is read on each call, so a later change to VersaoDF applies to the next query.
  consulta.VersaoConfigurada = [&engine] { return VersaoLeiauteCTe(engine); };
}

} // namespace dfe::cte
