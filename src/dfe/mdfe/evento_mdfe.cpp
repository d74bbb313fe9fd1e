/*
 * Writes and reads MDF-e event messages. GerarXML wraps the first queued event in eventoMDFe:
 * GerarCabecalhoEvento writes the shared header, gerar_detalhe writes the type-specific detail,
 * then the groups are closed and a signature is added when one is set. LerXml goes the other way.
 * It fills the event through ler_inf_evento from an eventoMDFe or evento element, and it reads the
 * authority's answers through LerRetornoEventos. The k_eventos_mdfe table, exposed by EventosMDFe,
 * lists each supported event type with its element names and author; the reader walks it to find
 * which detail element is present.
 */
#include "dfe/mdfe/evento_mdfe.hpp"

#include "dfe/mdfe/model/mdfe_tipos.hpp"
#include "dfe/messages_evento.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <exception>

namespace dfe::mdfe {
namespace {

using xml::TCampo;
using xml::TGerador;
using xml::TTipoCampo;

// clang-format off
constexpr TCampo k_nProt{"EP03", "nProt", 15, 15, 1, TTipoCampo::tcStr, "Número do Protocolo"};
constexpr TCampo k_xJust{"EP04", "xJust", 15, 255, 1, TTipoCampo::tcStr, "Justificativa"};
constexpr TCampo k_dtEnc{"EP04", "dtEnc", 10, 10, 1, TTipoCampo::tcDat, "Data do Encerramento"};
constexpr TCampo k_cUF{"EP05", "cUF", 2, 2, 1, TTipoCampo::tcInt, "UF do Encerramento"};
constexpr TCampo k_cMun{"EP06", "cMun", 7, 7, 1, TTipoCampo::tcInt, "Município do Encerramento"};
constexpr TCampo k_indEncPorTerceiro{"EP07", "indEncPorTerceiro", 1, 1, 0, TTipoCampo::tcInt, "Encerrado por terceiro"};
constexpr TCampo k_xNome{"EP04", "xNome", 2, 60, 1, TTipoCampo::tcStr, "Nome"};
// Differs from k_xNome only by the 0 in place of 1 in its last number; this variant is the one
// written inside infPag.
constexpr TCampo k_xNomeOpc{"EP04", "xNome", 2, 60, 0, TTipoCampo::tcStr, "Nome"};
constexpr TCampo k_CPF{"EP05", "CPF", 11, 11, 1, TTipoCampo::tcCPF, "CPF do condutor"};
constexpr TCampo k_cMunCarrega{"EP04", "cMunCarrega", 7, 7, 1, TTipoCampo::tcInt, "Município de carregamento"};
constexpr TCampo k_xMunCarrega{"EP05", "xMunCarrega", 2, 60, 1, TTipoCampo::tcStr, "Nome do município de carregamento"};
constexpr TCampo k_cMunDescarga{"EP07", "cMunDescarga", 7, 7, 1, TTipoCampo::tcInt, "Município de descarregamento"};
constexpr TCampo k_xMunDescarga{"EP08", "xMunDescarga", 2, 60, 1, TTipoCampo::tcStr, "Nome do município de descarregamento"};
constexpr TCampo k_chNFe{"EP09", "chNFe", 44, 44, 1, TTipoCampo::tcEsp, "Chave da NF-e"};
constexpr TCampo k_qtdViagens{"EP05", "qtdViagens", 5, 5, 1, TTipoCampo::tcInt, "Quantidade de viagens"};
constexpr TCampo k_nroViagem{"EP06", "nroViagem", 5, 5, 1, TTipoCampo::tcInt, "Número da viagem"};
constexpr TCampo k_idEstrangeiro{"EP10", "idEstrangeiro", 2, 20, 1, TTipoCampo::tcStr, "Identificação do estrangeiro"};
constexpr TCampo k_tpComp{"EP12", "tpComp", 2, 2, 1, TTipoCampo::tcStr, "Tipo do componente"};
constexpr TCampo k_vComp{"EP13", "vComp", 1, 15, 1, TTipoCampo::tcDe2, "Valor do componente"};
constexpr TCampo k_xComp{"EP14", "xComp", 2, 60, 0, TTipoCampo::tcStr, "Descrição do componente"};
constexpr TCampo k_vContrato{"EP15", "vContrato", 1, 15, 1, TTipoCampo::tcDe2, "Valor do contrato"};
constexpr TCampo k_indPag{"EP16", "indPag", 1, 1, 1, TTipoCampo::tcInt, "Forma de pagamento"};
constexpr TCampo k_vAdiant{"EP17", "vAdiant", 1, 15, 0, TTipoCampo::tcDe2, "Valor do adiantamento"};
constexpr TCampo k_indAntecipaAdiant{"EP18", "indAntecipaAdiant", 1, 1, 0, TTipoCampo::tcInt, "Antecipa adiantamento"};
constexpr TCampo k_nParcela{"EP20", "nParcela", 3, 3, 1, TTipoCampo::tcInt, "Número da parcela"};
constexpr TCampo k_dVenc{"EP21", "dVenc", 10, 10, 1, TTipoCampo::tcDat, "Vencimento da parcela"};
constexpr TCampo k_vParcela{"EP22", "vParcela", 1, 15, 1, TTipoCampo::tcDe2, "Valor da parcela"};
constexpr TCampo k_tpAntecip{"EP23", "tpAntecip", 1, 1, 1, TTipoCampo::tcInt, "Tipo de antecipação"};
constexpr TCampo k_codBanco{"EP25", "codBanco", 3, 5, 1, TTipoCampo::tcStr, "Código do banco"};
constexpr TCampo k_codAgencia{"EP26", "codAgencia", 1, 10, 1, TTipoCampo::tcStr, "Código da agência"};
constexpr TCampo k_CNPJIPEF{"EP27", "CNPJIPEF", 14, 14, 1, TTipoCampo::tcCNPJ, "CNPJ da instituição de pagamento"};
constexpr TCampo k_PIX{"EP28", "PIX", 2, 60, 1, TTipoCampo::tcStr, "Chave PIX"};
// clang-format on

void gerar_inf_pag(TGerador& g, const std::vector<TInfPagCollectionItem>& pagamentos) {
  // Writes one infPag group per payment; an empty list writes nothing.
  for (const auto& p : pagamentos) {
    g.wGrupo("infPag");
    g.wCampo(k_xNomeOpc, p.xNome);
    // A non-blank foreign identification takes the place of the CNPJ/CPF; otherwise wCampoCNPJCPF
    // writes the document under the two codes given.
    if (!util::trim_view(p.idEstrangeiro).empty())
      g.wCampo(k_idEstrangeiro, p.idEstrangeiro);
    else
      g.wCampoCNPJCPF("EP09", "EP08", p.CNPJCPF);
    for (const auto& c : p.Comp) {
      g.wGrupo("Comp");
      g.wCampo(k_tpComp, c.tpComp);
      g.wCampo(k_vComp, c.vComp);
      g.wCampo(k_xComp, c.xComp);
      g.wGrupo("/Comp");
    }
    g.wCampo(k_vContrato, p.vContrato);
    g.wCampo(k_indPag, p.indPag);
    g.wCampo(k_vAdiant, p.vAdiant);
    // The flag is written only when true, as 1; a false flag leaves the element out instead of
    // writing 0.
    if (p.indAntecipaAdiant)
      g.wCampo(k_indAntecipaAdiant, 1);
    for (const auto& pr : p.infPrazo) {
      g.wGrupo("infPrazo");
      g.wCampo(k_nParcela, pr.nParcela);
      g.wCampo(k_dVenc, pr.dVenc);
      g.wCampo(k_vParcela, pr.vParcela);
      g.wGrupo("/infPrazo");
    }
    // A negative tpAntecip leaves the element out.
    if (p.tpAntecip >= 0)
      g.wCampo(k_tpAntecip, p.tpAntecip);
    // infBanc is always written and holds one form, chosen in this order. PIX is used when
    // non-blank; otherwise the institution's CNPJ, kept as upper-case letters and digits;
    // otherwise the bank and agency codes.
    g.wGrupo("infBanc");
    if (!util::trim_view(p.infBanc.PIX).empty()) {
      g.wCampo(k_PIX, p.infBanc.PIX);
    } else if (!util::trim_view(p.infBanc.CNPJIPEF).empty()) {
      g.wCampo(k_CNPJIPEF, util::alfanumericos_maiusculos(p.infBanc.CNPJIPEF));
    } else {
      g.wCampo(k_codBanco, p.infBanc.codBanco);
      g.wCampo(k_codAgencia, p.infBanc.codAgencia);
    }
    g.wGrupo("/infBanc");
    g.wGrupo("/infPag");
  }
}

// A generic detail, when present, takes precedence over the event type and is written by
// GerarDetalheGenerico. Otherwise the type picks which element follows the common header.
void gerar_detalhe(TGerador& g, const TInfEvento& e) {
  const TDetEvento& d = e.detEvento;
  if (d.Generico) {
    GerarDetalheGenerico(g, *d.Generico);
    return;
  }
  switch (e.tpEvento) {
  case TTipoEvento::teCancelamento:
    g.wGrupo("evCancMDFe");
    GerarDescEvento(g, e.tpEvento, 5, 12);
    g.wCampo(k_nProt, d.nProt);
    g.wCampo(k_xJust, d.xJust);
    g.wGrupo("/evCancMDFe");
    break;
  case TTipoEvento::teEncerramento:
    g.wGrupo("evEncMDFe");
    GerarDescEvento(g, e.tpEvento, 5, 12);
    g.wCampo(k_nProt, d.nProt);
    g.wCampo(k_dtEnc, d.dtEnc);
    g.wCampo(k_cUF, d.cUF);
    g.wCampo(k_cMun, d.cMun);
    // Same pattern as indAntecipaAdiant: written as 1 only when set, omitted otherwise.
    if (d.indEncPorTerceiro)
      g.wCampo(k_indEncPorTerceiro, 1);
    g.wGrupo("/evEncMDFe");
    break;
  case TTipoEvento::teInclusaoCondutor:
    g.wGrupo("evIncCondutorMDFe");
    GerarDescEvento(g, e.tpEvento, 17, 17);
    g.wGrupo("condutor");
    g.wCampo(k_xNome, d.xNome);
    // The driver's CPF is reduced to digits, so "123.456.789-01" is written as "12345678901".
    g.wCampo(k_CPF, util::digits_of(d.CPF));
    g.wGrupo("/condutor");
    g.wGrupo("/evIncCondutorMDFe");
    break;
  case TTipoEvento::teInclusaoDFe:
    g.wGrupo("evIncDFeMDFe");
    GerarDescEvento(g, e.tpEvento, 13, 13);
    g.wCampo(k_nProt, d.nProt);
    g.wCampo(k_cMunCarrega, d.cMunCarrega);
    g.wCampo(k_xMunCarrega, d.xMunCarrega);
    // Writes one infDoc group per linked document, in list order.
    for (const auto& i : d.infDoc) {
      g.wGrupo("infDoc");
      g.wCampo(k_cMunDescarga, i.cMunDescarga);
      g.wCampo(k_xMunDescarga, i.xMunDescarga);
      g.wCampo(k_chNFe, i.chNFe);
      g.wGrupo("/infDoc");
    }
    g.wGrupo("/evIncDFeMDFe");
    break;
  case TTipoEvento::tePagamentoOperacao:
    g.wGrupo("evPagtoOperMDFe");
    GerarDescEvento(g, e.tpEvento, 24, 24);
    g.wCampo(k_nProt, d.nProt);
    g.wGrupo("infViagens");
    g.wCampo(k_qtdViagens, d.qtdViagens);
    g.wCampo(k_nroViagem, d.nroViagem);
    g.wGrupo("/infViagens");
    // The payment groups are shared with the payment-change event below.
    gerar_inf_pag(g, d.infPag);
    g.wGrupo("/evPagtoOperMDFe");
    break;
  case TTipoEvento::teConfirmaServMDFe:
    g.wGrupo("evConfirmaServMDFe");
    GerarDescEvento(g, e.tpEvento, 30, 30);
    g.wCampo(k_nProt, d.nProt);
    g.wGrupo("/evConfirmaServMDFe");
    break;
  case TTipoEvento::teAlteracaoPagtoServMDFe:
    g.wGrupo("evAlteracaoPagtoServMDFe");
    GerarDescEvento(g, e.tpEvento, 32, 32);
    g.wCampo(k_nProt, d.nProt);
    gerar_inf_pag(g, d.infPag);
    g.wGrupo("/evAlteracaoPagtoServMDFe");
    break;
  // Other event types write nothing here; GerarXML still closes detEvento and infEvento after this
  // call.
  default:
    break;
  }
}

// Reads each infPag child back into the shape gerar_inf_pag writes.
std::vector<TInfPagCollectionItem> ler_inf_pag(const xml::TLeitor& l, xml::TNo ev) {
  std::vector<TInfPagCollectionItem> out;
  for (xml::TNo p : l.Filhos(ev, "infPag")) {
    TInfPagCollectionItem i;
    i.xNome = l.LerStr(p, "xNome");
    // CNPJ is tried first and CPF only when it comes back empty, so either one ends up in the
    // single CNPJCPF field.
    i.CNPJCPF = l.LerStr(p, "CNPJ");
    if (i.CNPJCPF.empty())
      i.CNPJCPF = l.LerStr(p, "CPF");
    i.idEstrangeiro = l.LerStr(p, "idEstrangeiro");
    for (xml::TNo c : l.Filhos(p, "Comp"))
      i.Comp.push_back({l.LerStr(c, "tpComp"), l.LerDec(c, "vComp"), l.LerStr(c, "xComp")});
    i.vContrato = l.LerDec(p, "vContrato");
    i.indPag = l.LerInt(p, "indPag");
    i.vAdiant = l.LerDec(p, "vAdiant");
    // Any value other than 1 reads as false, matching the writer, which only ever emits 1.
    i.indAntecipaAdiant = l.LerInt(p, "indAntecipaAdiant") == 1;
    for (xml::TNo pr : l.Filhos(p, "infPrazo"))
      i.infPrazo.push_back(
          {l.LerInt(pr, "nParcela"), l.LerData(pr, "dVenc"), l.LerDec(pr, "vParcela")});
    // Read only when the element exists, so a payment without it keeps the item's default
    // tpAntecip.
    if (l.Filho(p, "tpAntecip"))
      i.tpAntecip = l.LerInt(p, "tpAntecip");
    const xml::TNo b = l.Filho(p, "infBanc");
    i.infBanc = {l.LerStr(b, "codBanco"), l.LerStr(b, "codAgencia"), l.LerStr(b, "CNPJIPEF"),
                 l.LerStr(b, "PIX")};
    out.push_back(std::move(i));
  }
  return out;
}

// Fills one event from its infEvento element. The header fields are read first, then the detail,
// from whichever table-listed element appears under detEvento.
void ler_inf_evento(const xml::TLeitor& l, xml::TNo evento, TInfEvento& e) {
  const xml::TNo inf = l.Filho(evento, "infEvento");
  e.Id = l.Atributo(inf, "Id");
  e.cOrgao = l.LerInt(inf, "cOrgao");
  DeCodigo(l.LerStr(inf, "tpAmb"), e.tpAmb);
  e.CNPJ = l.LerStr(inf, "CNPJ");
  // An emitter identified by CPF is stored in the CNPJ field when no CNPJ element is present.
  if (e.CNPJ.empty())
    e.CNPJ = l.LerStr(inf, "CPF");
  e.chMDFe = l.LerStr(inf, "chMDFe");
  e.dhEvento = l.LerDataHora(inf, "dhEvento");
  e.tpEvento = TipoEventoMDFe(l.LerStr(inf, "tpEvento"));
  e.nSeqEvento = l.LerInt(inf, "nSeqEvento");
  const xml::TNo det = l.Filho(inf, "detEvento");
  e.versaoEvento = l.Atributo(det, "versaoEvento");
  // Walks the table in order and stops at the first listed element found under detEvento; the
  // assignment inside the condition both stores and tests the node.
  xml::TNo ev;
  for (const auto& linha : EventosMDFe())
    if ((ev = l.Filho(det, linha.Elemento)))
      break;
  // With no listed element, the detail is read from detEvento itself, so an unlisted or generic
  // event still gets descEvento and any fields placed directly there.
  if (!ev)
    ev = det;
  TDetEvento& d = e.detEvento;
  // Every detail field is read whatever the event type. Fields the event does not carry take
  // whatever the reader yields for a missing element.
  d.descEvento = l.LerStr(ev, "descEvento");
  d.nProt = l.LerStr(ev, "nProt");
  d.xJust = l.LerStr(ev, "xJust");
  d.dtEnc = l.LerData(ev, "dtEnc");
  d.cUF = l.LerInt(ev, "cUF");
  d.cMun = l.LerInt(ev, "cMun");
  d.indEncPorTerceiro = l.LerInt(ev, "indEncPorTerceiro") == 1;
  const xml::TNo condutor = l.Filho(ev, "condutor");
  d.xNome = l.LerStr(condutor, "xNome");
  d.CPF = l.LerStr(condutor, "CPF");
  d.cMunCarrega = l.LerInt(ev, "cMunCarrega");
  d.xMunCarrega = l.LerStr(ev, "xMunCarrega");
  for (xml::TNo i : l.Filhos(ev, "infDoc"))
    d.infDoc.push_back(
        {l.LerInt(i, "cMunDescarga"), l.LerStr(i, "xMunDescarga"), l.LerStr(i, "chNFe")});
  const xml::TNo viagens = l.Filho(ev, "infViagens");
  d.qtdViagens = l.LerInt(viagens, "qtdViagens");
  d.nroViagem = l.LerInt(viagens, "nroViagem");
  d.infPag = ler_inf_pag(l, ev);
}

// clang-format off
constexpr TLinhaEvento k_eventos_mdfe[] = {
  {TTipoEvento::teCancelamento,           "evCancMDFe",               "evCancMDFe",               TAutorEvento::emitente},
  {TTipoEvento::teEncerramento,           "evEncMDFe",                "evEncMDFe",                TAutorEvento::emitente},
  {TTipoEvento::teInclusaoCondutor,       "evIncCondutorMDFe",        "evIncCondutorMDFe",        TAutorEvento::emitente},
  {TTipoEvento::teInclusaoDFe,            "evIncDFeMDFe",             "evInclusaoDFeMDFe",        TAutorEvento::emitente},
  {TTipoEvento::tePagamentoOperacao,      "evPagtoOperMDFe",          "evPagtoOperMDFe",          TAutorEvento::emitente},
  {TTipoEvento::teConfirmaServMDFe,       "evConfirmaServMDFe",       "evConfirmaServMDFe",       TAutorEvento::emitente},
  {TTipoEvento::teAlteracaoPagtoServMDFe, "evAlteracaoPagtoServMDFe", "evAlteracaoPagtoServMDFe", TAutorEvento::emitente},
};
// clang-format on

} // namespace

// Returns a read-only view of the fixed table, which lives for the whole program.
std::span<const TLinhaEvento> EventosMDFe() {
  return k_eventos_mdfe;
}

// Appends a default-built event for the caller to fill and returns it by reference.
TInfEventoCollectionItem& TEventoMDFe::Add() {
  return Evento.emplace_back();
}

bool TEventoMDFe::GerarXML() {
  TGerador& g = Gerador;
  g.LimparArquivo();
  g.wGrupo("eventoMDFe xmlns=\"" + std::string(k_namespace_mdfe) + "\" versao=\"" + Versao + "\"");
  // Only the first event is written and later entries are ignored; an empty list still produces an
  // empty eventoMDFe element.
  if (!Evento.empty()) {
    TInfEventoCollectionItem& item = Evento.front();
    TInfEvento& e = item.InfEvento;
    const TCabecalhoEvento cab{e.cOrgao,   e.tpAmb,    e.CNPJ,      e.chMDFe,
                               e.dhEvento, e.tpEvento, e.nSeqEvento};
    const TModeloEvento modelo{"chMDFe", msg::k_chave_mdfe_invalida, true};
    // The header writer returns the event Id, which is stored back into the item so it matches the
    // written XML.
    e.Id = GerarCabecalhoEvento(g, cab, modelo, Versao, TimeZoneConf);
    gerar_detalhe(g, e);
    g.wGrupo("/detEvento");
    g.wGrupo("/infEvento");
    // The signature is written only when its URI is non-empty; otherwise the event closes
    // unsigned.
    if (!item.signature.URI.empty())
      xml::GerarSignature(g, item.signature);
  }
  g.wGrupo("/eventoMDFe");
  return g.ListaDeAlertas.empty();
}

bool TRetEventoMDFe::LerXml(const std::string& texto) {
  *this = TRetEventoMDFe{};
  try {
    const xml::TLeitor l(texto);
    // Looks for eventoMDFe first, then a bare evento; TemEvento records whether either was found.
    xml::TNo evento = l.Procurar("eventoMDFe");
    if (!evento)
      evento = l.Procurar("evento");
    if (evento) {
      TemEvento = true;
      ler_inf_evento(l, evento, InfEvento);
      signature = LerSignature(l, evento);
    }
    // The authority's answer is read separately from the same text. A text holding only the event
    // still returns true, with the answer fields left at their reset values.
    TRetornoEventos r = LerRetornoEventos(l, texto, "MDFe", "chMDFe", TipoEventoMDFe);
    if (!r.Presente)
      return true;
    versao = r.versao;
    tpAmb = r.tpAmb;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    retEvento = std::move(r.Itens);
    return true;
  } catch (const std::exception&) {
    // Any read error becomes false; fields set before the error may remain filled.
    return false;
  }
}

} // namespace dfe::mdfe
