#include "dispatcher/transmissao_documento.hpp"

#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/messages_conhecimentos.hpp"
#include "dfe/mdfe/manifestos.hpp"
#include "dfe/mdfe/messages_manifestos.hpp"
#include "dispatcher/dispatcher.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "util/datetime.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <random>

namespace dispatcher {
namespace {

// The signed CT-e: loaded as received, with the engine's emission form.
std::string assinar_cte(dfe::cte::TCTeEngine& engine, const std::string& xml) {
  dfe::cte::TConhecimentos& conhecimentos = engine.Conhecimentos();
  conhecimentos.Limpar();
  if (!conhecimentos.CarregarXml(xml))
    throw dfe::ECTeException(std::string("CTe") + dfe::cte::msg::k_nao_encontrada);
  const dfe::TTipoEmissao forma = engine.Configuracoes().Geral().FormaEmissao();
  for (std::size_t i = 0; i < conhecimentos.Count(); ++i) {
    dfe::cte::TCTe& cte = conhecimentos.Item(i).CTe;
    // A GTV-e has no SVC (its schema takes tpEmis 1 or 2): the contingency
    // of the settings is its offline contingency, and a GTV-e emitted offline
    // keeps that form when sent later.
    if (cte.ide.mod == dfe::TModeloCTe::moGTVe)
      cte.ide.tpEmis = forma != dfe::TTipoEmissao::teNormal ||
                               cte.ide.tpEmis == dfe::TTipoEmissao::teContingencia
                           ? dfe::TTipoEmissao::teContingencia
                           : dfe::TTipoEmissao::teNormal;
    else
      cte.ide.tpEmis = forma;
  }
  conhecimentos.AssinarTodos();
  return conhecimentos.Item(0).XmlAssinadoAtual();
}

// The signed MDF-e: loaded as received; the SVC-RS contingency of the
// settings becomes the MDF-e contingency (code 2), any other form keeps the
// document's own.
std::string assinar_mdfe(dfe::mdfe::TMDFeEngine& engine, const std::string& xml) {
  dfe::mdfe::TManifestos& manifestos = engine.Manifestos();
  manifestos.Limpar();
  if (!manifestos.CarregarXml(xml))
    throw dfe::EMDFeException(dfe::mdfe::msg::k_nao_encontrada);
  if (engine.Configuracoes().Geral().FormaEmissao() == dfe::TTipoEmissao::teSVCRS)
    for (std::size_t i = 0; i < manifestos.Count(); ++i)
      manifestos.Item(i).MDFe.ide.tpEmis = dfe::TTipoEmissao::teContingencia;
  manifestos.AssinarTodos();
  return manifestos.Item(0).XmlAssinadoAtual();
}

std::atomic<int> no_lote{0};

} // namespace

void DefinirNoLote(int no) { no_lote.store(no >= 1 && no <= 99 ? no : 0); }

std::string NovoNumeroLote() {
  // The batch number names the exchange files of the submission in the
  // emitter's folder: two batches must not share it, or their files
  // overwrite each other. The drawn digit therefore differs from those
  // already given out for that second; past nine batches in one second the
  // numbers of the following seconds are given out ahead of time (still a
  // date-time and a digit, never waiting), and the clock catches up with
  // them once the burst is over.
  static std::mutex guarda;
  static std::mt19937 gerador{std::random_device{}()};
  static std::time_t segundo = 0;
  static std::string usados;
  const std::lock_guard<std::mutex> trava(guarda);
  const std::time_t agora = std::time(nullptr);
  if (agora > segundo) {
    segundo = agora;
    usados.clear();
  } else if (usados.size() == 9) {
    ++segundo;
    usados.clear();
  }
  std::string livres;
  for (char c = '0'; c <= '8'; ++c)
    if (usados.find(c) == std::string::npos) livres += c;
  const char digito = livres[std::uniform_int_distribution<std::size_t>(0, livres.size() - 1)(gerador)];
  usados += digito;
  const util::DateTimeParts p = util::DecodeDateTime(util::from_time_t_local(segundo));
  if (const int no = no_lote.load(); no > 0)
    return fmt::format("{:02}{:02}{:02}{:02}{:02}{:02}{:02}{}", no, p.year % 100, p.month, p.day,
                       p.hour, p.minute, p.second, digito);
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}{}", p.year, p.month, p.day, p.hour, p.minute,
                     p.second, digito)
      .substr(0, 15);
}

void TDispatcher::SignDocument(IDocumentoFiscal& documento) {
  spdlog::info(
      fmt::format(fmt::runtime(msg::k_assinando), documento.GetNomeModelo(), documento.GetId()));
  try {
    documento.SetXmlAssinado(documento.GetModelo() == TModeloDFe::mCTe
                                 ? assinar_cte(CTe(), documento.GetXml())
                                 : assinar_mdfe(MDFe(), documento.GetXml()));
  } catch (const std::exception& e) {
    spdlog::error(fmt::format(fmt::runtime(msg::k_falha_ao_assinar), documento.GetNomeModelo(),
                              documento.GetId(), e.what()));
    throw;
  }
}

void TDispatcher::ValidateDocument(IDocumentoFiscal& documento) {
  spdlog::info(
      fmt::format(fmt::runtime(msg::k_validando), documento.GetNomeModelo(), documento.GetId()));
  try {
    if (documento.GetModelo() == TModeloDFe::mCTe) {
      dfe::cte::TConhecimentos& conhecimentos = CTe().Conhecimentos();
      if (conhecimentos.Count() == 0)
        throw dfe::ECTeException(std::string("CTe") + dfe::cte::msg::k_nao_encontrada);
      conhecimentos.ValidarTodos();
      // The rule check fills each item's ErroRegrasNegocio; it stops nothing.
      std::string erros;
      conhecimentos.ValidarRegrasNegocio(erros);
    } else {
      dfe::mdfe::TManifestos& manifestos = MDFe().Manifestos();
      if (manifestos.Count() == 0)
        throw dfe::EMDFeException(dfe::mdfe::msg::k_nao_encontrada);
      manifestos.ValidarTodos();
    }
  } catch (const std::exception& e) {
    throw EFalhaValidacao(documento, e.what());
  }
}

} // namespace dispatcher
