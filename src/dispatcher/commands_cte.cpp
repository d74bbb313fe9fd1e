// CT-e commands that change a document's state without loading it:
// "cancela-cte-por-chave", "inutiliza-intervalo-cte", and the route
// operations CancelaCTe and CartaCorrecaoCTe.

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_transmissao.hpp"
#include "dfe/cte/messages.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/cte/model/cte_r.hpp"
#include "dispatcher/messages.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/commands_pdf.hpp"
#include "dispatcher/messages_consultas.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <climits>
#include <sstream>

namespace dispatcher {

namespace {

// Parses the trimmed text into a 64-bit value and accepts it only inside the 32-bit range. Text
// that is not numeric, or out of range such as "3000000000", throws with the original text.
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
  // Without a successful situation query there is no protocol to cancel, so the query's message is
  // raised.
  if (!consulta.Processar()) throw std::runtime_error(consulta.Mensagem);

  auto& t = d.CTe().Transmissao();
  auto& ev = t.Eventos.Add().InfEvento;
  const std::string chave = consulta.Chave();
  // The author CNPJ and the state organ are both taken from the key the query reports.
  ev.CNPJ = dfe::ExtrairCNPJChaveAcesso(chave);
  ev.cOrgao = dfe::ExtrairUFChaveAcesso(chave);
  ev.dhEvento = util::Now();
  ev.tpEvento = dfe::TTipoEvento::teCancelamento;
  ev.chCTe = chave;
  // The authorization protocol comes from the query just made.
  ev.detEvento.nProt = consulta.Protocolo;
  ev.detEvento.xJust = e.Argumento(2);
  spdlog::info(msg::k_enviando_cancelamento_cte);

  auto& r = d.Response();
  try {
    // Any failure from here on, refusals included, is answered as an error field instead of
    // leaving the command.
    t.EnviarEvento(0);
    const auto& item = t.EnvEvento().EventoRetorno.Itens.front();
    r.SetInteger(msg::k_campo_cstat, item.cStat);
    r.SetValue(msg::k_campo_nprot, item.nProt);
    r.SetValue(msg::k_campo_xmotivo, item.xMotivo);
    MarcarRecuperado(r, t.EnvEvento());
  } catch (const std::exception& falha) {
    r.SetValue(msg::k_campo_error, TextoDaFalha(falha));
  }
}

void InutilizaIntervaloCTe(TDispatcher& d, const TEntradaComando& e) {
  const std::string& cnpj = e.Argumento(1);
  const std::string& justificativa = e.Argumento(2);
  // All three numbers are parsed before the version check and the request, so bad input fails
  // first.
  const int serie = inteiro(e.Argumento(3));
  const int inicial = inteiro(e.Argumento(4));
  const int final_ = inteiro(e.Argumento(5));
  // 4.00 has no voiding: refused before any request (and before any
  // answer of an earlier call could be read as this one's).
  if (d.CTe().Configuracoes().Geral().VersaoDF() == dfe::TVersaoCTe::ve400)
    throw dfe::ECTeException(dfe::cte::msg::k_inutilizacao_400);
  spdlog::info(fmt::format(msg::k_inutilizando, inicial, final_));
  auto& t = d.CTe().Transmissao();
  auto& i = t.Inutilizacao();
  auto& r = d.Response();
  try {
    // The year passed is the current year from the local clock.
    t.Inutilizar(cnpj, justificativa, util::DecodeDateTime(util::Now()).year, serie, inicial, final_);
  } catch (const dfe::ERejeicaoSefaz& rejeicao) {
    r.SetInteger(msg::k_campo_cstat, rejeicao.CStat);
    r.SetValue(msg::k_campo_xmotivo, rejeicao.XMotivo);
    return;
  }
  // Read from the voiding service once the call has succeeded.
  r.SetInteger(msg::k_campo_cstat, i.cStat);
  r.SetValue(msg::k_campo_xmotivo, i.xMotivo);
  r.SetDateTime(msg::k_campo_dhrecbto, i.dhRecbto);
  r.SetValue(msg::k_campo_retws, util::base64_encode(i.RespostaServico));
}

} // namespace dispatcher

namespace dispatcher {

namespace {

// Rewinds the stream and reads it whole. clear() comes first so that end-of-file or fail flags
// left by earlier reads do not block seekg.
std::string texto_fluxo(std::istream& fluxo) {
  fluxo.clear();
  fluxo.seekg(0);
  std::ostringstream s;
  s << fluxo.rdbuf();
  return s.str();
}

} // namespace

void CancelaCTe(TDispatcher& d, std::istream& fluxo, const std::string& justificativa) {
  // A 3.00 document's event follows the setting: an unusable one is refused.
  d.ExigirConfiguracaoValida();
  auto& conhecimentos = d.CTe().Conhecimentos();
  conhecimentos.Limpar();
  conhecimentos.CarregarFluxo(fluxo);
  // An empty result stops the command before any request.
  if (conhecimentos.Count() == 0) throw dfe::ECTeException(msg::k_nenhum_cte_no_xml);
  spdlog::info(fmt::format(msg::k_enviando_cancelamento_cte_numero, conhecimentos.Item(0).CTe.ide.nCT));
  auto& t = d.CTe().Transmissao();
  auto& servico = t.EnvEvento();
  auto& r = d.Response();
  try {
    t.Cancelar(justificativa, 0);
  } catch (const dfe::ERejeicaoSefaz& rejeicao) {
    r.SetInteger(msg::k_campo_cstat, rejeicao.CStat);
    r.SetValue(msg::k_campo_xmotivo, rejeicao.XMotivo);
    return;
  }
  // After success, the first returned item holds the answer.
  const auto& item = servico.EventoRetorno.Itens.front();
  r.SetInteger(msg::k_campo_cstat, item.cStat);
  r.SetValue(msg::k_campo_nprot, item.nProt);
  r.SetValue(msg::k_campo_xmotivo, item.xMotivo);
  MarcarRecuperado(r, servico);
}

void CartaCorrecaoCTe(TDispatcher& d, int nSeqEvento, std::istream& fluxo, const TCorrecoes& correcoes) {
  d.ExigirConfiguracaoValida();
  const util::DateTimeParts agora = util::DecodeDateTime(util::Now());
  // The batch id is the current time as yymmddhhmm: year 31, month 3, day 7, hour 14 and minute 5
  // give 3103071405.
  const std::int64_t lote = std::stoll(fmt::format("{:02}{:02}{:02}{:02}{:02}", agora.year % 100, agora.month,
                                                   agora.day, agora.hour, agora.minute));
  // The XML is kept as text because it is used twice: to load the document and to draw the event
  // PDF.
  const std::string cte_xml = texto_fluxo(fluxo);
  auto& conhecimentos = d.CTe().Conhecimentos();
  conhecimentos.Limpar();
  conhecimentos.CarregarXml(cte_xml);
  if (conhecimentos.Count() == 0) throw dfe::ECTeException(msg::k_nenhum_cte_no_xml);
  auto& t = d.CTe().Transmissao();
  // Earlier queued events are dropped so only this letter is sent.
  t.Eventos.Evento.clear();
  t.Eventos.idLote = lote;
  auto& evento = AdicionarEventoCCe(t.Eventos, conhecimentos.Item(0).CTe, nSeqEvento);
  // Corrections are added to the single event in the order given.
  for (const TCorrecao& c : correcoes) AdicionarCorrecao(evento, c);
  auto& r = d.Response();
  const auto& servico = t.EnvEvento();
  try {
    t.EnviarEvento(lote);
  } catch (const dfe::ERejeicaoSefaz& rejeicao) {
    // A letter the tax authority refused is answered with its status and
    // reason; any other failure reaches the route.
    r.SetInteger(msg::k_campo_cstat, rejeicao.CStat);
    r.SetValue(msg::k_campo_xmotivo, rejeicao.XMotivo);
    return;
  }
  const auto& item = servico.EventoRetorno.Itens.front();
  // The PDF is drawn from the original CT-e together with the processed event XML.
  const std::string pdf = GeraPdfEventoCTe(d, cte_xml, item.XML);
  r.SetInteger(msg::k_campo_cstat, item.cStat);
  r.SetValue(msg::k_campo_protocolo, item.nProt);
  r.SetValue(msg::k_campo_xmotivo, item.xMotivo);
  r.SetValue(msg::k_campo_xml, util::base64_encode(item.XML));
  r.SetValue(msg::k_campo_pdf, util::base64_encode(pdf));
  MarcarRecuperado(r, servico);
}

} // namespace dispatcher
