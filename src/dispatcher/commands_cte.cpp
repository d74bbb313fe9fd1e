// CT-e commands that change a document's state without loading it:
// "cancela-cte-por-chave", "inutiliza-intervalo-cte", and the route
// operations CancelaCTe and CartaCorrecaoCTe.

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_transmissao.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/cte/model/cte_r.hpp"
#include "dispatcher/messages.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <climits>
#include <sstream>

namespace dispatcher {

namespace {

int inteiro(const std::string& texto) {
  long long n = 0;
  if (!util::parse_int(util::trim(texto), n) || n < INT32_MIN || n > INT32_MAX)
    throw std::runtime_error(fmt::format(msg::k_inteiro_invalido, texto));
  return static_cast<int>(n);
}

} // namespace

void CancelaCTePorChave(TDispatcher& d, const TEntradaComando& e) {
  auto& consulta = d.CTe().WebServices().Consulta;
  consulta.SetChave(e.Argumento(1));
  spdlog::info(msg::k_consultando_chave_cte);
  if (!consulta.Processar()) throw std::runtime_error(consulta.Mensagem);

  dfe::cte::TTransmissaoCTe t(d.CTe());
  auto& ev = t.Eventos.Add().InfEvento;
  const std::string chave = consulta.Chave();
  ev.CNPJ = dfe::ExtrairCNPJChaveAcesso(chave);
  ev.cOrgao = dfe::ExtrairUFChaveAcesso(chave);
  ev.dhEvento = util::Now();
  ev.tpEvento = dfe::TTipoEvento::teCancelamento;
  ev.chCTe = chave;
  ev.detEvento.nProt = consulta.Protocolo;
  ev.detEvento.xJust = e.Argumento(2);
  spdlog::info(msg::k_enviando_cancelamento_cte);

  auto& r = d.Response();
  try {
    t.EnviarEvento(0);
    const auto& item = t.EnvEvento().EventoRetorno.Itens.front();
    r.SetInteger(msg::k_campo_cstat, item.cStat);
    r.SetValue(msg::k_campo_nprot, item.nProt);
    r.SetValue(msg::k_campo_xmotivo, item.xMotivo);
  } catch (const std::exception& falha) {
    r.SetValue(msg::k_campo_error, dfe::ClassNameOf(falha) + " - " + falha.what());
  }
}

void InutilizaIntervaloCTe(TDispatcher& d, const TEntradaComando& e) {
  const std::string& cnpj = e.Argumento(1);
  const std::string& justificativa = e.Argumento(2);
  const int serie = inteiro(e.Argumento(3));
  const int inicial = inteiro(e.Argumento(4));
  const int final_ = inteiro(e.Argumento(5));
  spdlog::info(fmt::format(msg::k_inutilizando, inicial, final_));
  dfe::cte::TTransmissaoCTe t(d.CTe());
  auto& i = t.Inutilizacao();
  auto& r = d.Response();
  try {
    t.Inutilizar(cnpj, justificativa, util::DecodeDateTime(util::Now()).year, serie, inicial, final_);
  } catch (const dfe::EDFeException&) {
    if (i.cStat == 0) throw;
    r.SetInteger(msg::k_campo_cstat, i.cStat);
    r.SetValue(msg::k_campo_xmotivo, i.xMotivo);
    return;
  }
  r.SetInteger(msg::k_campo_cstat, i.cStat);
  r.SetValue(msg::k_campo_xmotivo, i.xMotivo);
  r.SetDateTime(msg::k_campo_dhrecbto, i.dhRecbto);
  r.SetValue(msg::k_campo_retws, util::base64_encode(i.RespostaServico));
}

} // namespace dispatcher

namespace dispatcher {

namespace {

dfe::cte::TCTe ler_cte(const std::string& xml) {
  dfe::cte::TCTe cte;
  dfe::cte::TCTeR(cte).LerXml(xml);
  return cte;
}

std::string texto_fluxo(std::istream& fluxo) {
  fluxo.clear();
  fluxo.seekg(0);
  std::ostringstream s;
  s << fluxo.rdbuf();
  return s.str();
}

} // namespace

void CancelaCTe(TDispatcher& d, std::istream& fluxo, const std::string& justificativa) {
  const dfe::cte::TCTe cte = ler_cte(texto_fluxo(fluxo));
  spdlog::info(fmt::format(msg::k_enviando_cancelamento_cte_numero, cte.ide.nCT));
  dfe::cte::TTransmissaoCTe t(d.CTe());
  auto& servico = t.EnvEvento();
  auto& r = d.Response();
  try {
    t.Cancelar({{util::digits_of(cte.infCte.Id), cte.emit.CNPJ, cte.procCTe.nProt}}, justificativa, 0);
  } catch (const std::exception&) {
    if (servico.cStat == 0) throw;
    r.SetInteger(msg::k_campo_cstat, servico.cStat);
    r.SetValue(msg::k_campo_xmotivo, servico.xMotivo);
    return;
  }
  const auto& item = servico.EventoRetorno.Itens.front();
  r.SetInteger(msg::k_campo_cstat, item.cStat);
  r.SetValue(msg::k_campo_nprot, item.nProt);
  r.SetValue(msg::k_campo_xmotivo, item.xMotivo);
}

void CartaCorrecaoCTe(TDispatcher& d, int nSeqEvento, std::istream& fluxo, const TCorrecoes& correcoes) {
  const util::DateTimeParts agora = util::DecodeDateTime(util::Now());
  const std::int64_t lote = std::stoll(fmt::format("{:02}{:02}{:02}{:02}{:02}", agora.year % 100, agora.month,
                                                   agora.day, agora.hour, agora.minute));
  const dfe::cte::TCTe cte = ler_cte(texto_fluxo(fluxo));
  dfe::cte::TTransmissaoCTe t(d.CTe());
  t.Eventos.idLote = lote;
  auto& evento = AdicionarEventoCCe(t.Eventos, cte, nSeqEvento);
  for (const TCorrecao& c : correcoes) AdicionarCorrecao(evento, c);
  t.EnviarEvento(lote);
  const auto& item = t.EnvEvento().EventoRetorno.Itens.front();
  auto& r = d.Response();
  r.SetInteger(msg::k_campo_cstat, item.cStat);
  r.SetValue(msg::k_campo_protocolo, item.nProt);
  r.SetValue(msg::k_campo_xmotivo, item.xMotivo);
  r.SetValue(msg::k_campo_xml, util::base64_encode(item.XML));
}

} // namespace dispatcher
