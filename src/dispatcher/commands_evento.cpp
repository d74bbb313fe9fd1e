// The generic event commands (evento-mdfe, evento-cte): one JSON request {"chave", "tpEvento",
// "nSeqEvento", "detalhe"} for any event type of a document kind, the detail
// named by its schema's elements. A document kind is one row of
// TEspecieEvento (its event table, engine and queue); the steps are written
// once.

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_transmissao.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/evento_dfe.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_transmissao.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher/json_corpo.hpp"
#include "dispatcher/messages.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <memory>

namespace dispatcher {

namespace {

using json = nlohmann::json;

// What the generic command asks of a document kind.
struct TEspecieEvento {
  std::string_view Documento; // "MDF-e", in the texts
  std::span<const dfe::TLinhaEvento> (*Linhas)();
  dfe::TTipoEvento (*TipoDeCodigo)(std::string_view codigo);
  double (*VersaoEvento)(TDispatcher& d); // the event layout of the call
  dfe::TDFeEngine& (*Engine)(TDispatcher& d);
  // Queues the event with its detail.
  void (*Enfileirar)(TDispatcher& d, const dfe::TCabecalhoEvento& cabecalho,
                     std::shared_ptr<const dfe::TDetalheGenerico> detalhe);
  // Sends the queued event (the engine's EnviarEvento, which raises when
  // the call does not succeed) and the service that answered.
  void (*Enviar)(TDispatcher& d);
  dfe::TEnvEventoDFe& (*Servico)(TDispatcher& d);
};

// The header and detail of an event's information, the key aside (its
// element is the document kind's).
template <class TInfEvento>
void preencher(TInfEvento& ev, const dfe::TCabecalhoEvento& c, std::shared_ptr<const dfe::TDetalheGenerico> detalhe) {
  ev.CNPJ = c.CNPJ;
  ev.dhEvento = c.dhEvento;
  ev.tpEvento = c.tpEvento;
  ev.nSeqEvento = c.nSeqEvento;
  ev.detEvento.Generico = std::move(detalhe);
}

void enfileirar_mdfe(TDispatcher& d, const dfe::TCabecalhoEvento& c,
                     std::shared_ptr<const dfe::TDetalheGenerico> detalhe) {
  auto& ev = d.MDFe().Transmissao().Eventos.Add().InfEvento;
  ev.chMDFe = c.chave;
  preencher(ev, c, std::move(detalhe));
}

const TEspecieEvento k_evento_mdfe{
    "MDF-e",
    dfe::mdfe::EventosMDFe,
    dfe::TipoEventoMDFe,
    [](TDispatcher&) { return 3.00; },
    [](TDispatcher& d) -> dfe::TDFeEngine& { return d.MDFe(); },
    enfileirar_mdfe,
    [](TDispatcher& d) { d.MDFe().Transmissao().EnviarEvento(1); },
    [](TDispatcher& d) -> dfe::TEnvEventoDFe& { return d.MDFe().Transmissao().EnvEvento(); },
};

void enfileirar_cte(TDispatcher& d, const dfe::TCabecalhoEvento& c,
                    std::shared_ptr<const dfe::TDetalheGenerico> detalhe) {
  // The event stands alone: nothing loaded before completes or refuses it.
  d.CTe().Conhecimentos().Limpar();
  auto& eventos = d.CTe().Transmissao().Eventos;
  eventos.Evento.clear();
  auto& ev = eventos.Add().InfEvento;
  ev.chCTe = c.chave;
  preencher(ev, c, std::move(detalhe));
}

// The event layout follows VersaoCTe: 4.00 (the default) or 3.00.
const TEspecieEvento k_evento_cte{
    "CT-e",
    dfe::cte::EventosCTe,
    dfe::TipoEventoCTe,
    [](TDispatcher& d) { return dfe::cte::VersaoLeiauteCTe(d.CTe()) >= 4.0 ? 4.00 : 3.00; },
    [](TDispatcher& d) -> dfe::TDFeEngine& { return d.CTe(); },
    enfileirar_cte,
    [](TDispatcher& d) { d.CTe().Transmissao().EnviarEvento(1); },
    [](TDispatcher& d) -> dfe::TEnvEventoDFe& { return d.CTe().Transmissao().EnvEvento(); },
};

// A JSON member of the detail as the schema writer takes it: objects are
// groups, arrays lists, strings and numbers texts; null members are left out.
dfe::xml::TValorXml valor_de_json(const json& j, const std::string& caminho) {
  dfe::xml::TValorXml v;
  if (j.is_object()) {
    v.Tipo = dfe::xml::TValorXml::TTipo::grupo;
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!it->is_null())
        v.Membros.emplace_back(it.key(), valor_de_json(*it, caminho + "/" + it.key()));
  } else if (j.is_array()) {
    v.Tipo = dfe::xml::TValorXml::TTipo::lista;
    for (const json& item : j)
      v.Itens.push_back(valor_de_json(item, caminho));
  } else if (j.is_string()) {
    v.Texto = j.get<std::string>();
  } else if (j.is_number()) {
    v.Texto = j.dump();
  } else {
    throw std::runtime_error(fmt::format(msg::k_membro_evento_invalido, caminho, j.dump()));
  }
  return v;
}

// A whole number from 0 to `maximo` given as a JSON number or as text
// holding one; 0 when absent.
int inteiro_do_pedido(const json& pedido, const char* nome, long long maximo) {
  const auto it = pedido.find(nome);
  if (it == pedido.end() || it->is_null())
    return 0;
  long long n = 0;
  if (it->is_number_integer())
    n = it->get<long long>();
  else if (!it->is_string() || !util::parse_int(util::trim(it->get<std::string>()), n))
    throw std::runtime_error(fmt::format(msg::k_membro_evento_invalido, nome, it->dump()));
  if (n < 0 || n > maximo)
    throw std::runtime_error(fmt::format(msg::k_membro_evento_invalido, nome, it->dump()));
  return static_cast<int>(n);
}

std::string codigos(const TEspecieEvento& especie) {
  std::string lista;
  for (const auto& l : especie.Linhas())
    lista += (lista.empty() ? "" : ", ") + std::string(dfe::CodigoTipoEvento(l.Tipo));
  return lista;
}

// Reads the request, writes the detail in its schema's order and validates
// it alone; sends the event; answers cStat, xMotivo, Protocolo, DhRegEvento
// and, with `com_xml`, the processed event in Base64.
void evento_generico(TDispatcher& d, const std::string& texto, const TEspecieEvento& especie,
                     bool com_xml) {
  const json pedido = LerObjetoJson(texto);
  const auto chave_json = pedido.find("chave");
  const std::string chave = chave_json != pedido.end() && chave_json->is_string()
                                ? ArgumentoMaiusculo(chave_json->get<std::string>())
                                : "";
  if (!dfe::ChaveAcessoValida(chave))
    throw std::runtime_error(fmt::format(msg::k_chave_evento_invalida, especie.Documento, chave));
  const std::string codigo = std::to_string(inteiro_do_pedido(pedido, "tpEvento", 999999));
  const dfe::TLinhaEvento* linha =
      dfe::BuscarLinhaEvento(especie.Linhas(), especie.TipoDeCodigo(codigo));
  if (!linha)
    throw std::runtime_error(
        fmt::format(msg::k_tipo_evento_inexistente, codigo, especie.Documento, codigos(especie)));

  // The detail from its schema, checked alone before anything is signed or sent.
  dfe::TDFeEngine& engine = especie.Engine(d);
  double versao = especie.VersaoEvento(d);
  const std::string arquivo = engine.ArquivoSchema(std::string(linha->Schema), versao);
  auto detalhe = std::make_shared<dfe::TDetalheGenerico>();
  detalhe->Schema = dfe::xml::LerElementoSchema(arquivo, linha->Elemento);
  const auto membro = pedido.find("detalhe");
  detalhe->Valor =
      valor_de_json(membro != pedido.end() && !membro->is_null() ? *membro : json::object(),
                    std::string(linha->Elemento));
  dfe::xml::TGerador g;
  g.wTexto(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  dfe::GerarDetalheGenerico(g, *detalhe, "xmlns=\"" + engine.NamespaceDFe() + "\"");
  if (const auto r = engine.SSL().Validar(g.ArquivoFormatoXML(), arquivo); !r.ok)
    throw std::runtime_error(
        fmt::format(msg::k_detalhe_evento_invalido, linha->Elemento, r.errors));

  dfe::TCabecalhoEvento c;
  c.chave = chave;
  // The author: the emitter of the key (CPF for the series of emitters with a CPF is
  // the event writer's rule) or the holder of the certificate.
  c.CNPJ = linha->Autor == dfe::TAutorEvento::emitente ? dfe::ExtrairCNPJChaveAcesso(chave)
                                                       : engine.SSL().CertCNPJ();
  c.dhEvento = util::Now();
  c.tpEvento = linha->Tipo;
  c.nSeqEvento = inteiro_do_pedido(pedido, "nSeqEvento", 999);
  spdlog::info(fmt::format(msg::k_enviando_evento, codigo, chave));

  especie.Enfileirar(d, c, std::move(detalhe));
  dfe::TEnvEventoDFe& servico = especie.Servico(d);
  // Answered but refused: ERejeicaoSefaz carries the authority's status and reason.
  especie.Enviar(d);
  const dfe::TRetInfEvento& item = servico.EventoRetorno.Itens.front();
  auto& r = d.Response();
  r.SetInteger(msg::k_campo_cstat, item.cStat);
  r.SetValue(msg::k_campo_xmotivo, item.xMotivo);
  r.SetValue(msg::k_campo_protocolo, item.nProt);
  r.SetDateTime(msg::k_campo_dhregevento, item.dhRegEvento);
  if (com_xml)
    r.SetValue(msg::k_campo_xml, util::base64_encode(item.XML));
  MarcarRecuperado(r, servico);
}

} // namespace

void EventoMDFe(TDispatcher& d, const TEntradaComando& e) {
  evento_generico(d, e.Corpo(), k_evento_mdfe, true);
}

void EventoMDFeArquivo(TDispatcher& d, const TEntradaComando& e) {
  evento_generico(d, CarregarDocumento(e, 1)->GetXml(), k_evento_mdfe, false);
}

void EventoCTe(TDispatcher& d, const TEntradaComando& e) {
  evento_generico(d, e.Corpo(), k_evento_cte, true);
}

void EventoCTeArquivo(TDispatcher& d, const TEntradaComando& e) {
  evento_generico(d, CarregarDocumento(e, 1)->GetXml(), k_evento_cte, false);
}

} // namespace dispatcher
