/*
 * Writes the CT-e event request (eventoCTe) and reads event texts and their answers back into the
 * event structures. GerarXML clears the generator and opens the root. It writes the shared header
 * through GerarCabecalhoEvento and lets gerar_detalhe emit the type-specific element. Then it
 * closes detEvento and infEvento and adds the signature when one is set. Reading goes the other
 * way: TRetEventoCTe::LerXml finds the event element, fills TInfEvento through LerInfEventoCTe and
 * ler_detalhe, then reads the answer items. LerXMLFromString wraps that result into one new item
 * of TEventoCTe::Evento. The k_eventos_cte table, exposed by EventosCTe, pairs each sendable type
 * with its detail element and author.
 */
#include "dfe/cte/evento_cte.hpp"

#include "dfe/cte/model/cte_tipos.hpp"
#include "dfe/messages_evento.hpp"
#include "util/text.hpp"

#include <exception>

namespace dfe::cte {
namespace {

using xml::TCampo;
using xml::TGerador;
using xml::TTipoCampo;

// clang-format off
constexpr TCampo k_nProt{"EP03", "nProt", 15, 15, 1, TTipoCampo::tcStr, "Número do Protocolo"};
constexpr TCampo k_xJust{"EP04", "xJust", 15, 255, 1, TTipoCampo::tcStr, "Justificativa"};
constexpr TCampo k_grupoAlterado{"EP05", "grupoAlterado", 1, 20, 1, TTipoCampo::tcStr, "Grupo Alterado"};
constexpr TCampo k_campoAlterado{"EP06", "campoAlterado", 1, 20, 1, TTipoCampo::tcStr, "Campo Alterado"};
constexpr TCampo k_valorAlterado{"EP07", "valorAlterado", 1, 500, 1, TTipoCampo::tcStr, "Valor Alterado"};
constexpr TCampo k_nroItemAlterado{"EP08", "nroItemAlterado", 2, 2, 0, TTipoCampo::tcInt, "Número do Item Alterado"};
constexpr TCampo k_xCondUso{"EP09", "xCondUso", 1, 5000, 1, TTipoCampo::tcStr, "Condições de uso da Carta de Correção"};
// Field IDs repeat across event types (EP05 is also grupoAlterado's, EP06 campoAlterado's), so an
// ID alone does not tell which field raised an alert; the tag and description do.
constexpr TCampo k_vICMS{"EP05", "vICMS", 1, 15, 1, TTipoCampo::tcDe2, "Valor do ICMS"};
constexpr TCampo k_vICMSST{"EP06", "vICMSST", 1, 15, 0, TTipoCampo::tcDe2, "Valor do ICMS ST"};
constexpr TCampo k_vTPrest{"EP07", "vTPrest", 1, 15, 1, TTipoCampo::tcDe2, "Valor total da prestação"};
constexpr TCampo k_vCarga{"EP08", "vCarga", 1, 15, 1, TTipoCampo::tcDe2, "Valor total da carga"};
constexpr TCampo k_toma{"EP10", "toma", 1, 1, 1, TTipoCampo::tcInt, "Tomador do Serviço"};
constexpr TCampo k_UF{"EP11", "UF", 2, 2, 1, TTipoCampo::tcStr, "Sigla da UF"};
// Same tag and limits as k_UF, differing only in its fifth value; the GTV item's own UF goes
// through this one, while rem/dest and the EPEC taker use k_UF.
constexpr TCampo k_UFOpc{"EP11", "UF", 2, 2, 0, TTipoCampo::tcStr, "Sigla da UF"};
constexpr TCampo k_IE{"EP14", "IE", 0, 14, 0, TTipoCampo::tcStr, "Inscrição Estadual"};
constexpr TCampo k_modal{"EP15", "modal", 2, 2, 1, TTipoCampo::tcStr, "Modal"};
constexpr TCampo k_UFIni{"EP16", "UFIni", 2, 2, 1, TTipoCampo::tcStr, "UF de início da prestação"};
constexpr TCampo k_UFFim{"EP17", "UFFim", 2, 2, 1, TTipoCampo::tcStr, "UF de término da prestação"};
constexpr TCampo k_tpCTe{"EP18", "tpCTe", 1, 1, 1, TTipoCampo::tcInt, "Tipo do CT-e"};
constexpr TCampo k_dhEmi{"EP19", "dhEmi", 1, 50, 1, TTipoCampo::tcDatHorUTC, "Data e hora de emissão"};
constexpr TCampo k_xRegistro{"EP03", "xRegistro", 15, 1000, 1, TTipoCampo::tcStr, "Descrição do registro"};
// Three descriptors write an nDoc tag with different limits: this one for the multimodal
// registration, k_ce_nDoc for the delivery receipt (both fed from TDetEvento::nDoc) and k_gtv_nDoc
// for each GTV item.
constexpr TCampo k_nDocMulti{"EP04", "nDoc", 1, 44, 0, TTipoCampo::tcStr, "Número do documento"};
constexpr TCampo k_indDesacordoOper{"EP03", "indDesacordoOper", 1, 1, 1, TTipoCampo::tcInt, "Indicador de desacordo"};
constexpr TCampo k_xObs{"EP04", "xObs", 15, 255, 1, TTipoCampo::tcStr, "Observações"};
constexpr TCampo k_gtv_nDoc{"EP04", "nDoc", 1, 20, 1, TTipoCampo::tcStr, "Número da GTV"};
constexpr TCampo k_gtv_id{"EP05", "id", 1, 20, 1, TTipoCampo::tcStr, "Identificador da GTV"};
constexpr TCampo k_gtv_serie{"EP06", "serie", 1, 3, 0, TTipoCampo::tcStr, "Série"};
constexpr TCampo k_gtv_subserie{"EP07", "subserie", 1, 3, 0, TTipoCampo::tcStr, "Subsérie"};
constexpr TCampo k_gtv_dEmi{"EP08", "dEmi", 10, 10, 1, TTipoCampo::tcDat, "Data de emissão"};
constexpr TCampo k_gtv_nDV{"EP09", "nDV", 1, 1, 1, TTipoCampo::tcInt, "Dígito verificador"};
constexpr TCampo k_gtv_qCarga{"EP10", "qCarga", 1, 16, 1, TTipoCampo::tcDe4, "Quantidade de volumes"};
constexpr TCampo k_tpEspecie{"EP12", "tpEspecie", 1, 1, 1, TTipoCampo::tcInt, "Tipo da espécie"};
constexpr TCampo k_vEspecie{"EP13", "vEspecie", 1, 15, 0, TTipoCampo::tcDe2, "Valor da espécie"};
constexpr TCampo k_xNome{"EP18", "xNome", 2, 60, 1, TTipoCampo::tcStr, "Nome"};
constexpr TCampo k_placa{"EP25", "placa", 7, 7, 0, TTipoCampo::tcStr, "Placa"};
constexpr TCampo k_RNTRC{"EP27", "RNTRC", 8, 8, 0, TTipoCampo::tcStr, "RNTRC"};
constexpr TCampo k_dhEntrega{"EP04", "dhEntrega", 1, 50, 1, TTipoCampo::tcDatHorUTC, "Data e hora da entrega"};
constexpr TCampo k_ce_nDoc{"EP05", "nDoc", 2, 20, 1, TTipoCampo::tcStr, "Documento de quem recebeu"};
constexpr TCampo k_latitude{"EP07", "latitude", 1, 11, 0, TTipoCampo::tcDe6, "Latitude"};
constexpr TCampo k_longitude{"EP08", "longitude", 1, 12, 0, TTipoCampo::tcDe6, "Longitude"};
constexpr TCampo k_hashEntrega{"EP09", "hashEntrega", 28, 28, 1, TTipoCampo::tcStr, "Hash do comprovante"};
constexpr TCampo k_dhHashEntrega{"EP10", "dhHashEntrega", 1, 50, 1, TTipoCampo::tcDatHorUTC, "Data e hora do hash"};
constexpr TCampo k_chNFe{"EP12", "chNFe", 44, 44, 1, TTipoCampo::tcEsp, "Chave da NF-e entregue"};
constexpr TCampo k_nProtCE{"EP04", "nProtCE", 15, 15, 1, TTipoCampo::tcStr, "Protocolo do comprovante"};
// clang-format on

void parte_gtv(TGerador& g, std::string_view grupo, const TParteGTV& p) {
  // Opens the element named by grupo and closes it with the same name prefixed by "/", the closing
  // convention used throughout; CNPJCPF holds whichever document ler_parte found, CNPJ first.
  g.wGrupo(grupo);
  g.wCampoCNPJCPF("EP15", "EP16", p.CNPJCPF);
  g.wCampo(k_IE, p.IE);
  g.wCampo(k_UF, p.UF);
  g.wCampo(k_xNome, p.xNome);
  g.wGrupo("/" + std::string(grupo));
}

// The detail element of the event's type, inside detEvento.
void gerar_detalhe(TGerador& g, const TInfEvento& e) {
  const TDetEvento& d = e.detEvento;
  // A generic detail wins over tpEvento and over every typed field: the switch is skipped, so once
  // Generico is set nothing else in TDetEvento reaches the output.
  if (d.Generico) {
    GerarDetalheGenerico(g, *d.Generico);
    return;
  }
  // Each case opens its type's element, writes the description through GerarDescEvento, the fields
  // in schema order, and closes the element; detEvento and infEvento are left open for GerarXML to
  // close.
  switch (e.tpEvento) {
  case TTipoEvento::teCancelamento:
    g.wGrupo("evCancCTe");
    GerarDescEvento(g, e.tpEvento, 12, 12);
    g.wCampo(k_nProt, d.nProt);
    g.wCampo(k_xJust, d.xJust);
    g.wGrupo("/evCancCTe");
    break;
  case TTipoEvento::teCCe:
    g.wGrupo("evCCeCTe");
    GerarDescEvento(g, e.tpEvento, 17, 17);
    // An empty infCorrecao writes no infCorrecao group, leaving evCCeCTe with only its description
    // and xCondUso.
    for (const auto& c : d.infCorrecao) {
      g.wGrupo("infCorrecao");
      g.wCampo(k_grupoAlterado, c.grupoAlterado);
      g.wCampo(k_campoAlterado, c.campoAlterado);
      g.wCampo(k_valorAlterado, c.valorAlterado);
      g.wCampo(k_nroItemAlterado, c.nroItemAlterado);
      g.wGrupo("/infCorrecao");
    }
    // Taken from the fixed text, never from the struct, so a correction letter that was read and
    // rewritten always carries that text.
    g.wCampo(k_xCondUso, TDetEvento::xCondUso());
    g.wGrupo("/evCCeCTe");
    break;
  case TTipoEvento::teEPEC:
    g.wGrupo("evEPECCTe");
    GerarDescEvento(g, e.tpEvento, 4, 4);
    g.wCampo(k_xJust, d.xJust);
    g.wCampo(k_vICMS, d.vICMS);
    g.wCampo(k_vICMSST, d.vICMSST);
    g.wCampo(k_vTPrest, d.vTPrest);
    g.wCampo(k_vCarga, d.vCarga);
    // The taker's data nests inside toma4; ler_detalhe fills these four fields only when toma4
    // exists, so a read EPEC without it writes their defaults here.
    g.wGrupo("toma4");
    g.wCampo(k_toma, d.toma);
    g.wCampo(k_UF, d.UF);
    g.wCampoCNPJCPF("EP12", "EP13", d.CNPJCPF);
    g.wCampo(k_IE, d.IE);
    g.wGrupo("/toma4");
    g.wCampo(k_modal, d.modal);
    g.wCampo(k_UFIni, d.UFIni);
    g.wCampo(k_UFFim, d.UFFim);
    g.wCampo(k_tpCTe, d.tpCTe);
    g.wCampo(k_dhEmi, d.dhEmi);
    g.wGrupo("/evEPECCTe");
    break;
  case TTipoEvento::teRegistroMultimodal:
    g.wGrupo("evRegMultimodal");
    GerarDescEvento(g, e.tpEvento, 19, 19);
    g.wCampo(k_xRegistro, d.xRegistro);
    g.wCampo(k_nDocMulti, d.nDoc);
    g.wGrupo("/evRegMultimodal");
    break;
  case TTipoEvento::tePrestDesacordo:
    g.wGrupo("evPrestDesacordo");
    GerarDescEvento(g, e.tpEvento, 33, 33);
    g.wCampo(k_indDesacordoOper, d.indDesacordoOper);
    g.wCampo(k_xObs, d.xObs);
    g.wGrupo("/evPrestDesacordo");
    break;
  case TTipoEvento::teGTV:
    g.wGrupo("evGTV");
    GerarDescEvento(g, e.tpEvento, 18, 18);
    // Each GTV item writes its own infEspecie list, then the rem and dest parties, then the
    // vehicle data; an empty infGTV leaves evGTV with only its description.
    for (const auto& i : d.infGTV) {
      g.wGrupo("infGTV");
      g.wCampo(k_gtv_nDoc, i.nDoc);
      g.wCampo(k_gtv_id, i.id);
      g.wCampo(k_gtv_serie, i.serie);
      g.wCampo(k_gtv_subserie, i.subserie);
      g.wCampo(k_gtv_dEmi, i.dEmi);
      g.wCampo(k_gtv_nDV, i.nDV);
      g.wCampo(k_gtv_qCarga, i.qCarga);
      for (const auto& esp : i.infEspecie) {
        g.wGrupo("infEspecie");
        g.wCampo(k_tpEspecie, esp.tpEspecie);
        g.wCampo(k_vEspecie, esp.vEspecie);
        g.wGrupo("/infEspecie");
      }
      parte_gtv(g, "rem", i.rem);
      parte_gtv(g, "dest", i.dest);
      g.wCampo(k_placa, i.placa);
      g.wCampo(k_UFOpc, i.UF);
      g.wCampo(k_RNTRC, i.RNTRC);
      g.wGrupo("/infGTV");
    }
    g.wGrupo("/evGTV");
    break;
  case TTipoEvento::teComprovanteEntrega:
    g.wGrupo("evCECTe");
    GerarDescEvento(g, e.tpEvento, 30, 30);
    g.wCampo(k_nProt, d.nProt);
    g.wCampo(k_dhEntrega, d.dhEntrega);
    g.wCampo(k_ce_nDoc, d.nDoc);
    g.wCampo(k_xNome, d.xNome);
    g.wCampo(k_latitude, d.latitude);
    g.wCampo(k_longitude, d.longitude);
    g.wCampo(k_hashEntrega, d.hashEntrega);
    g.wCampo(k_dhHashEntrega, d.dhHashEntrega);
    // One infEntrega group per NF-e key, in vector order; with none, evCECTe ends after
    // dhHashEntrega.
    for (const auto& i : d.infEntrega) {
      g.wGrupo("infEntrega");
      g.wCampo(k_chNFe, i.chNFe);
      g.wGrupo("/infEntrega");
    }
    g.wGrupo("/evCECTe");
    break;
  case TTipoEvento::teCancComprovanteEntrega:
    g.wGrupo("evCancCECTe");
    GerarDescEvento(g, e.tpEvento, 46, 46);
    g.wCampo(k_nProt, d.nProt);
    g.wCampo(k_nProtCE, d.nProtCE);
    g.wGrupo("/evCancCECTe");
    break;
  // Any type without a case here, when Generico is unset, leaves detEvento with no child element.
  default:
    break; // types registered by the authority itself have no request
  }
}

TParteGTV ler_parte(const xml::TLeitor& l, xml::TNo no) {
  TParteGTV p;
  p.CNPJCPF = l.LerStr(no, "CNPJ");
  if (p.CNPJCPF.empty())
    p.CNPJCPF = l.LerStr(no, "CPF");
  p.IE = l.LerStr(no, "IE");
  p.UF = l.LerStr(no, "UF");
  p.xNome = l.LerStr(no, "xNome");
  return p;
}

void ler_detalhe(const xml::TLeitor& l, xml::TNo det, TDetEvento& d) {
  // The detail element is the first child of detEvento, whatever its type.
  xml::TNo ev;
  // Tries the known detail names in order and stops at the first child found; the assignment
  // inside the condition leaves ev holding the last lookup, which is empty when no name matched.
  for (const char* nome : {"evCancCTe", "evCCeCTe", "evEPECCTe", "evRegMultimodal",
                           "evPrestDesacordo", "evGTV", "evCECTe", "evCancCECTe"})
    if ((ev = l.Filho(det, nome)))
      break;
  // With no known element (a generic or unlisted detail), fields are looked up directly under
  // detEvento, so a flat detail still fills whatever names match.
  if (!ev)
    ev = det;
  // Every field of every type is read whatever tpEvento says, so the struct is filled by element
  // name: a cancellation and an EPEC go through the same code and just find different elements.
  d.descEvento = l.LerStr(ev, "descEvento");
  d.nProt = l.LerStr(ev, "nProt");
  d.xJust = l.LerStr(ev, "xJust");
  for (xml::TNo c : l.Filhos(ev, "infCorrecao"))
    d.infCorrecao.push_back({l.LerStr(c, "grupoAlterado"), l.LerStr(c, "campoAlterado"),
                             l.LerStr(c, "valorAlterado"), l.LerInt(c, "nroItemAlterado")});
  d.vICMS = l.LerDec(ev, "vICMS");
  d.vICMSST = l.LerDec(ev, "vICMSST");
  d.vTPrest = l.LerDec(ev, "vTPrest");
  d.vCarga = l.LerDec(ev, "vCarga");
  // When toma4 is absent, toma, UF, CNPJCPF and IE keep what d held, which after
  // TRetEventoCTe::LerXml resets itself are the struct defaults.
  if (xml::TNo t = l.Filho(ev, "toma4")) {
    d.toma = l.LerInt(t, "toma");
    d.UF = l.LerStr(t, "UF");
    d.CNPJCPF = l.LerStr(t, "CNPJ");
    if (d.CNPJCPF.empty())
      d.CNPJCPF = l.LerStr(t, "CPF");
    d.IE = l.LerStr(t, "IE");
  }
  d.modal = l.LerStr(ev, "modal");
  d.UFIni = l.LerStr(ev, "UFIni");
  d.UFFim = l.LerStr(ev, "UFFim");
  d.tpCTe = l.LerInt(ev, "tpCTe");
  d.dhEmi = l.LerDataHora(ev, "dhEmi");
  d.xRegistro = l.LerStr(ev, "xRegistro");
  d.nDoc = l.LerStr(ev, "nDoc");
  // Read only when present, so the default of 1 survives for every other type; for example, a
  // cancellation read here still reports indDesacordoOper 1.
  if (xml::TNo ind = l.Filho(ev, "indDesacordoOper"))
    d.indDesacordoOper = l.LerInt(ind);
  d.xObs = l.LerStr(ev, "xObs");
  for (xml::TNo gtv : l.Filhos(ev, "infGTV")) {
    TInfGTVCollectionItem i;
    i.nDoc = l.LerStr(gtv, "nDoc");
    i.id = l.LerStr(gtv, "id");
    i.serie = l.LerStr(gtv, "serie");
    i.subserie = l.LerStr(gtv, "subserie");
    i.dEmi = l.LerData(gtv, "dEmi");
    i.nDV = l.LerInt(gtv, "nDV");
    i.qCarga = l.LerDec(gtv, "qCarga");
    for (xml::TNo esp : l.Filhos(gtv, "infEspecie"))
      i.infEspecie.push_back({l.LerInt(esp, "tpEspecie"), l.LerDec(esp, "vEspecie")});
    // The rem and dest parties are read from their own elements, so their CNPJ/CPF, UF and xNome
    // never mix with the detail-level fields of the same names.
    i.rem = ler_parte(l, l.Filho(gtv, "rem"));
    i.dest = ler_parte(l, l.Filho(gtv, "dest"));
    i.placa = l.LerStr(gtv, "placa");
    i.UF = l.LerStr(gtv, "UF");
    i.RNTRC = l.LerStr(gtv, "RNTRC");
    d.infGTV.push_back(std::move(i));
  }
  d.dhEntrega = l.LerDataHora(ev, "dhEntrega");
  // xNome at detail level belongs to the delivery receipt; the GTV parties' names were read inside
  // rem and dest.
  d.xNome = l.LerStr(ev, "xNome");
  d.latitude = l.LerDec(ev, "latitude");
  d.longitude = l.LerDec(ev, "longitude");
  d.hashEntrega = l.LerStr(ev, "hashEntrega");
  d.dhHashEntrega = l.LerDataHora(ev, "dhHashEntrega");
  for (xml::TNo ent : l.Filhos(ev, "infEntrega"))
    d.infEntrega.push_back({l.LerStr(ent, "chNFe")});
  d.nProtCE = l.LerStr(ev, "nProtCE");
}

} // namespace

const char* TDetEvento::xCondUso() {
  return msg::k_xCondUso_cce;
}

// Reads from the infEvento child of the given element; the detail goes into e.detEvento without
// clearing it first, so callers pass a fresh TInfEvento.
void LerInfEventoCTe(const xml::TLeitor& l, xml::TNo evento, TInfEvento& e) {
  const xml::TNo inf = l.Filho(evento, "infEvento");
  e.Id = l.Atributo(inf, "Id");
  e.cOrgao = l.LerInt(inf, "cOrgao");
  DeCodigo(l.LerStr(inf, "tpAmb"), e.tpAmb);
  e.CNPJ = l.LerStr(inf, "CNPJ");
  if (e.CNPJ.empty())
    e.CNPJ = l.LerStr(inf, "CPF");
  e.chCTe = l.LerStr(inf, "chCTe");
  e.dhEvento = l.LerDataHora(inf, "dhEvento");
  // The code text is mapped through TipoEventoCTe, the same mapper LerXml hands to
  // LerRetornoEventos, so the event and its answer items agree on the type.
  e.tpEvento = TipoEventoCTe(l.LerStr(inf, "tpEvento"));
  e.nSeqEvento = l.LerInt(inf, "nSeqEvento");
  const xml::TNo det = l.Filho(inf, "detEvento");
  e.versaoEvento = l.Atributo(det, "versaoEvento");
  ler_detalhe(l, det, e.detEvento);
}

// emplace_back may reallocate, so a reference returned by an earlier Add can be invalidated by a
// later one.
TInfEventoCollectionItem& TEventoCTe::Add() {
  return Evento.emplace_back();
}

namespace {
// clang-format off
constexpr TLinhaEvento k_eventos_cte[] = {
  {TTipoEvento::teCCe,                    "evCCeCTe",             "evCCeCTe",             TAutorEvento::emitente},
  {TTipoEvento::teCancelamento,           "evCancCTe",            "evCancCTe",            TAutorEvento::emitente},
  {TTipoEvento::teEPEC,                   "evEPECCTe",            "evEPECCTe",            TAutorEvento::emitente},
  {TTipoEvento::teRegistroMultimodal,     "evRegMultimodal",      "evRegMultimodal",      TAutorEvento::emitente},
  {TTipoEvento::teGTV,                    "evGTV",                "evGTV",                TAutorEvento::emitente},
  {TTipoEvento::teComprovanteEntrega,     "evCECTe",              "evCECTe",              TAutorEvento::emitente},
  {TTipoEvento::teCancComprovanteEntrega, "evCancCECTe",          "evCancCECTe",          TAutorEvento::emitente},
  {TTipoEvento::teInsucessoEntrega,       "evIECTe",              "evIECTe",              TAutorEvento::emitente},
  {TTipoEvento::teCancInsucessoEntrega,   "evCancIECTe",          "evCancIECTe",          TAutorEvento::emitente},
  {TTipoEvento::tePrestDesacordo,         "evPrestDesacordo",     "evPrestDesacordo",     TAutorEvento::certificado},
  {TTipoEvento::teCancPrestDesacordo,     "evCancPrestDesacordo", "evCancPrestDesacordo", TAutorEvento::certificado},
  {TTipoEvento::teVinculoPagamento,       "evVincPgto",           "evVincPgto",           TAutorEvento::emitente},
  {TTipoEvento::teCancVinculoPagamento,   "evCancVincPgto",       "evCancVincPgto",       TAutorEvento::emitente},
};
// clang-format on
} // namespace

// The span views a static table, so it stays valid for the whole program.
std::span<const TLinhaEvento> EventosCTe() {
  return k_eventos_cte;
}

// Only the first item of Evento is written; with no items the output is just an empty eventoCTe
// root and the result is true unless an alert was raised.
bool TEventoCTe::GerarXML() {
  TGerador& g = Gerador;
  g.LimparArquivo();
  g.wGrupo("eventoCTe xmlns=\"" + std::string(k_namespace_cte) + "\" versao=\"" + Versao + "\"");
  if (!Evento.empty()) {
    TInfEventoCollectionItem& item = Evento.front();
    TInfEvento& e = item.InfEvento;
    const TCabecalhoEvento cab{e.cOrgao,   e.tpAmb,    e.CNPJ,      e.chCTe,
                               e.dhEvento, e.tpEvento, e.nSeqEvento};
    const TModeloEvento modelo{"chCTe", msg::k_chave_cte_invalida, false};
    // The Id built by the header writer is stored back into the event, so after GerarXML the
    // in-memory event carries the Id that went into the XML.
    e.Id = GerarCabecalhoEvento(g, cab, modelo, Versao, TimeZoneConf);
    gerar_detalhe(g, e);
    g.wGrupo("/detEvento");
    g.wGrupo("/infEvento");
    // The Signature element is written only when its URI is set; otherwise infEvento closes
    // straight into the root's end.
    if (!item.signature.URI.empty())
      xml::GerarSignature(g, item.signature);
  }
  g.wGrupo("/eventoCTe");
  return g.ListaDeAlertas.empty();
}

// An item is appended whatever LerXml returns, so a text that cannot be read still adds one item
// holding what was read before the error.
bool TEventoCTe::LerXMLFromString(const std::string& texto) {
  TRetEventoCTe ret;
  const bool ok = ret.LerXml(texto);
  XmlCarregado = texto;
  TInfEventoCollectionItem& item = Add();
  item.InfEvento = ret.InfEvento;
  // The organ code read from the text is replaced by the one COrgaoEvento derives from it, the
  // access key and the event type.
  item.InfEvento.cOrgao =
      COrgaoEvento(ret.InfEvento.cOrgao, ret.InfEvento.chCTe, ret.InfEvento.tpEvento);
  item.signature = ret.signature;
  // Only the first answer item is kept on the item; the rest stay only in the local reader.
  if (!ret.retEvento.empty())
    item.RetInfEvento = ret.retEvento.front();
  return ok;
}

bool TRetEventoCTe::LerXml(const std::string& texto) {
  *this = TRetEventoCTe{};
  try {
    const xml::TLeitor l(texto);
    // A bare eventoCTe or a wrapper holding one is found first; the plain evento element is the
    // fallback.
    xml::TNo evento = l.Procurar("eventoCTe");
    if (!evento)
      evento = l.Procurar("evento");
    if (evento) {
      TemEvento = true;
      LerInfEventoCTe(l, evento, InfEvento);
      signature = LerSignature(l, evento);
    }
    // The answer is read whether or not an event was found; a text holding only an event returns
    // true with the answer fields left at their reset values.
    TRetornoEventos r = LerRetornoEventos(l, texto, "CTe", "chCTe", TipoEventoCTe);
    if (!r.Presente)
      return true;
    versao = r.versao;
    tpAmb = r.tpAmb;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    retEvento = std::move(r.Itens);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace dfe::cte
