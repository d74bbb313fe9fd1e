// "status-sefaz-nfe", "status-sefaz-nfce", "status-sefaz-cte", "status-sefaz-mdfe".

#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_ws_servicos.hpp"
#include "dfe/nfe/nfe_engine.hpp"
#include "dfe/nfe/nfe_ws_servicos.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/messages_consultas.hpp"

#include <spdlog/spdlog.h>

namespace dispatcher {

namespace {

// Runs the status service (its true/false result is not looked at) and
// writes the answer's fields.
void status(IResponse& r, dfe::ws::TStatusServico& servico) {
  // A failure Processar throws skips the fields below and reaches the caller.
  servico.Processar();
  r.SetValue("verAplic", servico.verAplic);
  r.SetInteger("cStat", servico.cStat);
  r.SetValue("xMotivo", servico.xMotivo);
  r.SetInteger("cUF", servico.cUF);
  r.SetDateTime("dhRecbto", servico.dhRecbto);
  // The answer's key is "TMed", taken from the service field tMed.
  r.SetInteger("TMed", servico.tMed);
  r.SetValue("xObs", servico.xObs);
}

void status_nfe(TDispatcher& d, dfe::TModeloNFe modelo, const char* linha) {
  spdlog::info(linha);
  auto& geral = d.NFe().Configuracoes().Geral();
  // The model and version are written into the shared NF-e configuration, so they stay set for any
  // later command on this dispatcher.
  geral.SetModeloDF(modelo);
  geral.SetVersaoDF(dfe::TVersaoNFe::ve400);
  status(d.Response(), d.NFe().WebServices().StatusServico);
}

} // namespace

void StatusSefazNFe(TDispatcher& d, const TEntradaComando&) {
  status_nfe(d, dfe::TModeloNFe::moNFe, msg::k_status_nfe);
}

void StatusSefazNFCe(TDispatcher& d, const TEntradaComando&) {
  status_nfe(d, dfe::TModeloNFe::moNFCe, msg::k_status_nfce);
}

void StatusSefazCTe(TDispatcher& d, const TEntradaComando&) {
  spdlog::info(msg::k_status_cte);
  auto& ws = d.CTe().WebServices();
  // The layout of VersaoCTe: 4.00 has a status service of its own.
  const bool v400 = d.CTe().Configuracoes().Geral().VersaoDF() == dfe::TVersaoCTe::ve400;
  status(d.Response(), v400 ? ws.StatusServicoV4 : ws.StatusServico);
}

void StatusSefazMDFe(TDispatcher& d, const TEntradaComando&) {
  spdlog::info(msg::k_status_mdfe);
  // The MDF-e has a single status service, whatever its version.
  status(d.Response(), d.MDFe().WebServices().StatusServico);
}

} // namespace dispatcher
