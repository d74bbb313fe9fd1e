/*
 * Adapts the dispatcher to the job queue. PrepararDocumento checks a body before it is queued: it
 * reads it as one CT-e, else one MDF-e, checks the layout, signs, validates, and derives the key
 * and the lane. Sending, the situation query and the service status each build a fresh dispatcher
 * from the job's stored settings, with a TRespostaInterna that keeps the answered fields. A
 * document's send reads the transmission result or maps each thrown error to one of the three
 * answer kinds; commands are read back through dos_campos.
 */
#include "jobs/motor_dispatcher.hpp"

#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_transmissao.hpp"
#include "dfe/lote_servicos.hpp"
#include "dfe/mdfe/manifestos.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_transmissao.hpp"
#include "dispatcher/dispatcher.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher/messages.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "jobs/messages.hpp"
#include "util/text.hpp"

#include <fmt/format.h>

#include <cmath>
#include <memory>

namespace jobs {

namespace {

// The fields a command answers, kept for reading.
class TRespostaInterna : public dispatcher::TFieldResponse {
public:
  // Sends nothing, so the fields stay in memory to be read after the command.
  void Send() override {}
};

// Versions are doubles, so they match within 0.001 and are never compared exactly.
bool versao(double v, double esperada) { return std::fabs(v - esperada) < 0.001; }

// The answer of a command run through the dispatcher's table: a status when
// one came, else the failure.
TResposta dos_campos(const TRespostaInterna& r) {
  TResposta resposta;
  const std::string cstat = r.GetValue(dispatcher::msg::k_campo_cstat);
  long long n = 0;
  // A status counts only when present, numeric and positive; an empty value, "0" or text gives a
  // failure.
  if (!cstat.empty() && util::parse_int(cstat, n) && n > 0) {
    resposta.tipo = TResposta::Tipo::respondida;
    resposta.cStat = static_cast<int>(n);
    resposta.xMotivo = r.GetValue(dispatcher::msg::k_campo_xmotivo);
    resposta.protocolo = r.GetValue(dispatcher::msg::k_campo_protocolo);
    resposta.recuperado = r.Has(dispatcher::msg::k_campo_recuperado);
    return resposta;
  }
  resposta.tipo = TResposta::Tipo::falha;
  resposta.erro = r.GetValue(dispatcher::msg::k_campo_error);
  if (resposta.erro.empty())
    resposta.erro = r.GetValue(dispatcher::msg::k_campo_xmotivo);
  return resposta;
}

} // namespace

std::string FaixaDaChave(const std::string& chave, int ambiente) {
  // A value other than 44 characters is its own lane base. For a key starting "35" with model
  // digits "57" and ambiente 0, the result is "<14-digit CNPJ>|35|1|57"; ambiente 1 gives tpAmb 2.
  if (chave.size() != 44)
    return chave;
  // cUF (1-2), AAMM, CNPJ (7-20), mod (21-22).
  return fmt::format("{}|{}|{}|{}", chave.substr(6, 14), chave.substr(0, 2), ambiente == 1 ? 2 : 1,
                     chave.substr(20, 2));
}

TDocumentoPreparado PrepararDocumento(const config::IConfiguracoesPtr& configuracoes,
                                      const std::string& corpo) {
  auto resposta = std::make_shared<TRespostaInterna>();
  dispatcher::TDispatcher d(configuracoes, resposta);
  // Settings are checked before the body is read, so a bad configuration throws before any
  // refusal.
  d.ExigirConfiguracaoValida();
  dispatcher::TDocumentoFiscal documento = dispatcher::DocumentoDoCorpo(corpo);
  TDocumentoPreparado p;
  auto& conhecimentos = d.CTe().Conhecimentos();
  auto& manifestos = d.MDFe().Manifestos();
  // Emptied so that Count() == 1 reflects only this body.
  conhecimentos.Limpar();
  manifestos.Limpar();
  bool cte = false;
  bool mdfe = false;
  try {
    // CT-e is tried first; MDF-e is tried only when the body is not exactly one CT-e.
    cte = conhecimentos.CarregarXml(documento.GetXml()) && conhecimentos.Count() == 1;
    if (!cte)
      mdfe = manifestos.CarregarXml(documento.GetXml()) && manifestos.Count() == 1;
  } catch (const std::exception&) {
    // A parse that throws counts as neither kind and ends in EDocumentoRecusado below.
    cte = mdfe = false;
  }
  if (cte) {
    const auto& c = conhecimentos.Item(0).CTe;
    // Only version 4.00 with model CT-e or CT-e OS passes; other models are refused under their
    // own name.
    const bool aceito = versao(c.infCte.versao, 4.00) && (c.ide.mod == dfe::TModeloCTe::moCTe ||
                                                          c.ide.mod == dfe::TModeloCTe::moCTeOS);
    if (!aceito)
      throw EDocumentoRecusado(fmt::format(fmt::runtime(msg::k_leiaute_nao_aceito),
                                           dfe::Codigo(c.ide.mod) == "67" ? "CT-e OS"
                                           : dfe::Codigo(c.ide.mod) == "64" ? "GTV-e"
                                                                             : "CT-e",
                                           fmt::format("{:.2f}", c.infCte.versao)));
    documento.SetModelo(dispatcher::TModeloDFe::mCTe);
    p.modelo = "CTe";
  } else if (mdfe) {
    const auto& m = manifestos.Item(0).MDFe;
    if (!versao(m.infMDFe.versao, 3.00))
      throw EDocumentoRecusado(fmt::format(fmt::runtime(msg::k_leiaute_nao_aceito), "MDF-e",
                                           fmt::format("{:.2f}", m.infMDFe.versao)));
    const std::string modo = util::trim(configuracoes->GetModoEnvioMDFe());
    // An empty mode passes; otherwise only "Sincrono" or "Síncrono", in any case.
    if (!modo.empty() && !util::iequals(modo, "Sincrono") && !util::iequals(modo, "Síncrono"))
      throw EDocumentoRecusado(fmt::format(fmt::runtime(msg::k_mdfe_so_sincrono), modo));
    documento.SetModelo(dispatcher::TModeloDFe::mMDFe);
    p.modelo = "MDFe";
  } else {
    throw EDocumentoRecusado(std::string(msg::k_documento_nao_reconhecido));
  }
  // Signing comes before validation, which checks the signed document.
  d.SignDocument(documento);
  d.ValidateDocument(documento);
  p.chave = p.modelo == "CTe" ? conhecimentos.Item(0).Chave() : manifestos.Item(0).Chave();
  p.assinado = documento.GetXmlAssinado();
  // The lane comes from the key's CNPJ, state and model, plus the environment.
  p.faixa = FaixaDaChave(p.chave, configuracoes->GetAmbiente());
  return p;
}

TResposta TMotorDispatcher::Enviar(const TJob& job) {
  try {
    // Only kind "evento" goes to events; every other kind is sent as a document.
    return job.tipo == "evento" ? EnviarEvento(job) : EnviarDocumento(job);
  } catch (const std::exception& e) {
    // The dispatcher could not even be set up: nothing left.
    TResposta r;
    // TResposta starts as falha, so a setup failure counts as nothing sent.
    r.erro = e.what();
    return r;
  }
}

TResposta TMotorDispatcher::EnviarDocumento(const TJob& job) {
  auto campos = std::make_shared<TRespostaInterna>();
  // Built outside the try: if it throws, Enviar's handler catches it.
  dispatcher::TDispatcher d(m_fabrica(job.configuracao), campos);
  TResposta r;
  try {
    d.ExigirConfiguracaoValida();
    dispatcher::TDocumentoFiscal documento = dispatcher::DocumentoDoCorpo(job.conteudo);
    const bool cte = job.modelo == "CTe";
    documento.SetModelo(cte ? dispatcher::TModeloDFe::mCTe : dispatcher::TModeloDFe::mMDFe);
    // The signature of the same content is the same: a resent document
    // carries the digest SEFAZ registered, which the duplicate recovery needs.
    d.SignDocument(documento);
    d.ValidateDocument(documento);
    d.SendDocument(documento);
    // The result comes from the transmission of the job's own model.
    const dfe::TResultadoEnvio e = cte ? d.CTe().Transmissao().Resultado() : d.MDFe().Transmissao().Resultado();
    r.tipo = TResposta::Tipo::respondida;
    r.cStat = e.cStat;
    r.xMotivo = e.xMotivo;
    r.protocolo = e.Protocolo;
    r.recuperado = e.Recuperado;
  } catch (const dfe::EResultadoDesconhecido& e) {
    // The request left but no answer came; the executor settles this case by a situation query.
    r.tipo = TResposta::Tipo::desconhecida;
    r.erro = e.what();
  } catch (const dispatcher::EFalhaValidacao& e) {
    // Refused here, before anything left: as final as SEFAZ's refusal.
    r.tipo = TResposta::Tipo::respondida;
    // -1 marks a local refusal and cannot clash with any positive SEFAZ status.
    r.cStat = -1;
    r.xMotivo = e.Detalhe;
  } catch (const dfe::ERejeicaoSefaz& e) {
    r.tipo = TResposta::Tipo::respondida;
    r.cStat = e.CStat;
    r.xMotivo = e.XMotivo;
  } catch (const std::exception& e) {
    // Any other error counts as nothing sent, which the executor may retry.
    r.tipo = TResposta::Tipo::falha;
    r.erro = e.what();
  }
  return r;
}

TResposta TMotorDispatcher::EnviarEvento(const TJob& job) {
  auto campos = std::make_shared<TRespostaInterna>();
  {
    // The dispatcher ends with this block, so the fields are read only after it is gone; a throw
    // passes out to Enviar's handler.
    dispatcher::TDispatcher d(m_fabrica(job.configuracao), campos);
    d.RunDocumentCommand(job.modelo == "CTe" ? "evento-cte" : "evento-mdfe", job.conteudo);
  }
  return dos_campos(*campos);
}

TResposta TMotorDispatcher::Consultar(const TJob& job) {
  auto campos = std::make_shared<TRespostaInterna>();
  try {
    dispatcher::TDispatcher d(m_fabrica(job.configuracao), campos);
    // The document loaded: an authorized one is saved processed, as the
    // query of a document saves it.
    d.RunDocumentCommand(job.modelo == "CTe" ? "consulta-cte" : "consulta-mdfe", job.conteudo);
  } catch (const std::exception& e) {
    // Left as falha: the query could not run.
    TResposta r;
    r.erro = e.what();
    return r;
  }
  return dos_campos(*campos);
}

TResposta TMotorDispatcher::Status(const TJob& job) {
  auto campos = std::make_shared<TRespostaInterna>();
  try {
    dispatcher::TDispatcher d(m_fabrica(job.configuracao), campos);
    d.RunRemoteCommand(job.modelo == "CTe" ? "status-sefaz-cte" : "status-sefaz-mdfe", {"none=none"}, 0);
  } catch (const std::exception& e) {
    // Left as falha, so the authorizer's status is taken as unknown rather than in operation.
    TResposta r;
    r.erro = e.what();
    return r;
  }
  return dos_campos(*campos);
}

} // namespace jobs
