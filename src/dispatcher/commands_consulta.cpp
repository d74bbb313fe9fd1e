// "consulta-cadastro-nfe", "consulta-cadastro-cte", "consulta-nfe",
// "consulta-cte" (by access key) and "consulta-mdfe".

#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_ws_servicos.hpp"
#include "dfe/nfe/nfe_engine.hpp"
#include "dfe/nfe/nfe_ws_servicos.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/messages_consultas.hpp"
#include "util/text.hpp"

#include <spdlog/spdlog.h>

namespace dispatcher {

namespace {

const char* texto_codigo(const char* const (&textos)[5], int codigo) {
  return codigo >= 0 && codigo <= 4 ? textos[codigo] : "";
}

const char* situacao(int cSit) {
  return cSit == 0 ? msg::k_nao_habilitado : cSit == 1 ? msg::k_habilitado : "";
}

// Sets CNPJ (14 characters) or CPF (anything else) and the state, then asks.
void consultar_cadastro(dfe::ws::TConsultaCadastro& c, const TEntradaComando& e) {
  const std::string& documento = e.Argumento(1);
  if (documento.size() == 14) {
    c.SetCNPJ(documento);
  } else {
    c.SetCPF(documento);
  }
  c.UF = e.Argumento(2);
  c.Processar();
}

// The fields every situation query reports.
void campos_situacao(IResponse& r, const dfe::ws::TConsultaSituacao& c) {
  r.SetInteger("cStat", c.cStat);
  r.SetValue("Protocolo", c.Protocolo);
  r.SetValue("xMotivo", c.xMotivo);
  r.SetDateTime("DhRecbto", c.DhRecbto);
  r.SetValue("digVal", c.ProtocoloDocumento.digVal);
}

} // namespace

void ConsultaCadastroNFe(TDispatcher& d, const TEntradaComando& e) {
  auto& c = d.NFe().WebServices().ConsultaCadastro;
  consultar_cadastro(c, e);
  auto& r = d.Response();
  const auto& ret = c.RetConsCad;
  r.SetValue("Motivo", ret.xMotivo);
  if (ret.QuantidadeInfCad == 0)
    return;
  const auto& i = ret.InfCad.front();
  r.SetValue("Nome", i.xNome);
  r.SetValue("Fantasia", i.xFant);
  r.SetValue("IE", i.IE);
  r.SetInteger("CNAE", i.CNAE);
  r.SetValue("IEUnica", i.IEUnica);
  r.SetValue("IEAtual", i.IEAtual);
  r.SetValue("Logradouro", i.xLgr);
  r.SetValue("Numero", i.nro);
  r.SetValue("Complemento", i.xCpl);
  r.SetValue("Bairro", i.xBairro);
  r.SetInteger("CodigoCidade", i.cMun);
  r.SetValue("Municipio", i.xMun);
  r.SetInteger("CEP", i.CEP);
  r.SetValue("Situacao", situacao(i.cSit));
  r.SetValue("IndCredNFe", texto_codigo(msg::k_cred_nfe, i.indCredNFe));
  r.SetValue("IndCredCTe", texto_codigo(msg::k_cred_cte_nfe, i.indCredCTe));
  r.SetValue("RegApur", i.xRegApur);
}

void ConsultaCadastroCTe(TDispatcher& d, const TEntradaComando& e) {
  auto& c = d.CTe().WebServices().ConsultaCadastro;
  consultar_cadastro(c, e);
  const auto& ret = c.RetConsCad;
  const bool tem = ret.QuantidadeInfCad > 0;
  const auto& i = ret.InfCad.front();
  spdlog::info(std::string(msg::k_log_motivo) + ret.xMotivo);
  spdlog::info(std::string(msg::k_log_nome) + (tem ? i.xNome : ""));
  spdlog::info(std::string(msg::k_log_indcredcte) +
               (tem ? texto_codigo(msg::k_cred_cte_cte, i.indCredCTe) : ""));
  spdlog::info(std::string(msg::k_log_situacao) + (tem ? situacao(i.cSit) : ""));
}

void ConsultaNFe(TDispatcher& d, const TEntradaComando& e) {
  const std::string& argumento = e.Argumento(1);
  auto& ws = d.NFe().WebServices();
  if (IsChaveAcesso(argumento)) {
    spdlog::info(msg::k_consultando_nfe + argumento);
    ws.ConsultarDocumentos(util::trim(argumento));
  } else {
    const auto documento = CarregarDocumento(argumento);
    ws.NotasFiscais.Clear();
    ws.NotasFiscais.CarregarXml(documento->GetXml());
    const auto& nota = ws.NotasFiscais[0];
    spdlog::info(msg::k_consultando_nfe + std::to_string(nota.nNF) + msg::k_serie +
                 std::to_string(nota.serie));
    ws.ConsultarDocumentos({});
    ws.NotasFiscais.GravarXml(ws.Consulta.Chave() + "-nfe.xml");
  }
  campos_situacao(d.Response(), ws.Consulta);
}

void ConsultaCTe(TDispatcher& d, const TEntradaComando& e) {
  auto& c = d.CTe().WebServices().Consulta;
  c.SetChave(e.Argumento(1));
  c.Processar();
  campos_situacao(d.Response(), c);
}

void ConsultaMDFe(TDispatcher& d, const TEntradaComando& e) {
  const std::string& chave = e.Argumento(1);
  spdlog::info(msg::k_consultando_mdfe + chave);
  auto& c = d.MDFe().WebServices().Consulta;
  c.SetChave(chave);
  c.Processar();
  auto& r = d.Response();
  campos_situacao(r, c);
  for (const auto& ev : c.EventosRetornados) {
    r.SetValue(msg::k_evento + std::to_string(ev.nSeqEvento),
               std::string(msg::k_evento_data) + util::format_br_datetime(ev.dhEvento) + " " +
                   msg::k_evento_desc + dfe::ws::DescricaoTipoEvento(ev.tpEvento, ev.descEvento) +
                   " " + msg::k_evento_corgao + std::to_string(ev.cOrgao) + " " +
                   msg::k_evento_cuf + std::to_string(ev.cUF) + " " + msg::k_evento_cmun +
                   std::to_string(ev.cMun));
  }
}

} // namespace dispatcher
