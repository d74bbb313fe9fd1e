// Transmission of one CT-e or MDF-e ("transmite-cte", "transmite-cte-xml",
// "transmite-mdfe", "transmite-mdfe-xml") and the sending step they share
// (SendDocument).

#include "dfe/cte/cte_engine.hpp"
#include "dfe/env_evento_dfe.hpp"
#include "dfe/cte/cte_transmissao.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_transmissao.hpp"
#include "dfe/mdfe/mdfe_ws_servicos.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher/messages.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "dispatcher/transmissao_documento.hpp"
#include "dfe/mdfe/mdfe_configuracoes.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <sstream>
#include <string_view>
#include <utility>

namespace dispatcher {

namespace {

// Sends the engine's loaded documents and copies the outcome into `documento`.
template <class Engine>
void enviar(Engine& engine, IDocumentoFiscal& documento) {
  auto& t = engine.Transmissao();
  try {
    t.Enviar(NovoNumeroLote());
  } catch (const dfe::EResultadoDesconhecido& falha) {
    // Never a status: the outcome is for a situation query to tell.
    spdlog::error(falha.what());
    throw;
  } catch (const dfe::ERecepcaoLoteDesativada& falha) {
    // Nothing was received: what to change, not the batch's status.
    spdlog::error(falha.what());
    throw;
  } catch (const ERejeicaoSefaz& falha) {
    // The authority's status and reason reach the caller as they are.
    spdlog::error(fmt::format(msg::k_rejeitado, documento.GetNomeModelo(), documento.GetId(),
                              falha.what()));
    throw;
  }
  const dfe::TResultadoEnvio r = t.Resultado();
  documento.SetRecibo(util::trim(r.Recibo));
  documento.SetProtocolo(r.Protocolo);
  const auto& documentos = engine.WebServices().Documentos();
  documento.SetXmlFinal(documentos.Quantidade() > 0 ? documentos.XmlOriginal(0) : std::string());
}

// Sign, validate, send; then the receipt query's answer.
template <class Engine>
void transmitir(TDispatcher& d, Engine& engine, IDocumentoFiscal& documento, bool com_xml) {
  d.SignDocument(documento);
  d.ValidateDocument(documento);
  d.SendDocument(documento);
  const dfe::TResultadoEnvio retorno = engine.Transmissao().Resultado();
  auto& r = d.Response();
  r.SetInteger(msg::k_campo_cstat, retorno.cStat);
  r.SetValue(msg::k_campo_protocolo, retorno.Protocolo);
  r.SetValue(msg::k_campo_xmotivo, retorno.xMotivo);
  if (retorno.Recuperado)
    r.SetValue(msg::k_campo_recuperado, msg::k_recuperado_sim);
  if (com_xml)
    r.SetValue(msg::k_campo_xml, util::base64_encode(documento.GetXmlFinal()));
  // Authorized but not (all) saved: the answer above still reaches the
  // caller, with the failure as an Error; the document's processed XML goes
  // with it, so that nothing the authority holds is lost.
  if (!retorno.FalhaGravacao.empty()) {
    spdlog::error(retorno.FalhaGravacao);
    if (!com_xml)
      r.SetValue(msg::k_campo_xml, util::base64_encode(documento.GetXmlFinal()));
    r.SetValue(msg::k_campo_error, retorno.FalhaGravacao);
  }
}

// The values of [WebService] ModoEnvioMDFe / X-Modo-Envio-MDFe (any case;
// empty is the default).
// clang-format off
constexpr std::pair<std::string_view, dfe::mdfe::TModoEnvioMDFe> k_modos_envio_mdfe[] = {
  {"",         dfe::mdfe::TModoEnvioMDFe::meSincrono},
  {"Sincrono", dfe::mdfe::TModoEnvioMDFe::meSincrono},
  {"Síncrono", dfe::mdfe::TModoEnvioMDFe::meSincrono},
  {"Lote",     dfe::mdfe::TModoEnvioMDFe::meLote},
};
// clang-format on

dfe::mdfe::TModoEnvioMDFe modo_envio_mdfe(const config::IConfiguracoes& configuracoes) {
  const std::string valor = util::trim(configuracoes.GetModoEnvioMDFe());
  for (const auto& [nome, modo] : k_modos_envio_mdfe)
    if (util::iequals(valor, nome))
      return modo;
  throw EConfiguracaoInvalida(fmt::format(fmt::runtime(msg::k_modo_envio_mdfe_invalido), valor));
}

} // namespace

std::string TextoDaFalha(const std::exception& falha) {
  const std::string classe =
      dynamic_cast<const ERejeicaoSefaz*>(&falha) ? std::string("EDFeException") : dfe::ClassNameOf(falha);
  return classe + " - " + falha.what();
}

void MarcarRecuperado(IResponse& response, const dfe::TEnvEventoDFe& servico) {
  if (servico.Recuperado)
    response.SetValue(msg::k_campo_recuperado, msg::k_recuperado_sim);
}

void TDispatcher::SendDocument(IDocumentoFiscal& documento) {
  spdlog::info(fmt::format(msg::k_enviando_documento, documento.GetNomeModelo(), documento.GetId(),
                           Configuracoes().GetTipoEmissao()));
  if (documento.GetModelo() == TModeloDFe::mCTe) {
    enviar(CTe(), documento);
    return;
  }
  MDFe().Configuracoes().Geral().SetModoEnvio(modo_envio_mdfe(Configuracoes()));
  enviar(MDFe(), documento);
}

void TransmiteCTe(TDispatcher& d, const TEntradaComando& e) {
  TDocumentoFiscal documento = DocumentoDoCorpo(e.Corpo());
  documento.SetModelo(TModeloDFe::mCTe);
  transmitir(d, d.CTe(), documento, true);
}

void TransmiteCTeXml(TDispatcher& d, const TEntradaComando& e) {
  const auto documento = CarregarDocumento(e, 1);
  documento->SetModelo(TModeloDFe::mCTe);
  transmitir(d, d.CTe(), *documento, false);
}

void TransmiteMDFe(TDispatcher& d, const TEntradaComando& e) {
  TDocumentoFiscal documento = DocumentoDoCorpo(e.Corpo());
  documento.SetModelo(TModeloDFe::mMDFe);
  transmitir(d, d.MDFe(), documento, true);
}

void TransmiteMDFeXml(TDispatcher& d, const TEntradaComando& e) {
  const auto documento = CarregarDocumento(e, 1);
  documento->SetModelo(TModeloDFe::mMDFe);
  transmitir(d, d.MDFe(), *documento, false);
}

} // namespace dispatcher
