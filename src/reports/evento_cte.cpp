/*
 * Reads CT-e events out of XML and turns one into the event print's view. LerEventosCTe dispatches
 * on the root element name, pairs each request with its answer through ler_evento, and falls back
 * to the first events found anywhere. ler_evento fills the request part, then the answer part,
 * using the answer's own copy of the fields when the request is absent. MontarEventoView takes one
 * such event, plus optionally its CT-e, and fills the titles, document, parties, event data and
 * the type-dependent description lines from bloco6.
 */
#include "reports/evento_cte.hpp"

#include "dfe/xml/leitor.hpp"
#include "reports/dacte_mapping.hpp"
#include "reports/format.hpp"
#include "reports/limites.hpp"
#include "reports/messages.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

namespace reports {
namespace {

using dfe::xml::TLeitor;
using dfe::xml::TNo;

// Procurar searches under detEvento at any depth, so detail tags nested inside type-specific
// groups are found without knowing the group name.
void ler_detalhe(const TLeitor& l, TNo det, TEventoCTeImpressao& e) {
  auto s = [&](const char* tag) { return l.LerStr(l.Procurar(tag, det)); };
  auto d = [&](const char* tag) { return l.LerDec(l.Procurar(tag, det)); };
  e.descEvento = s("descEvento");
  e.nProt = s("nProt");
  e.xJust = s("xJust");
  e.xObs = s("xObs");
  e.xRegistro = s("xRegistro");
  e.nDoc = s("nDoc");
  e.xNome = s("xNome");
  e.latitude = s("latitude");
  e.longitude = s("longitude");
  e.nProtCE = s("nProtCE");
  e.vICMS = d("vICMS");
  e.vTPrest = d("vTPrest");
  e.vCarga = d("vCarga");
  e.UFIni = s("UFIni");
  e.UFFim = s("UFFim");
  if (TNo gtv = l.Procurar("infGTV", det)) {
    e.gtvDoc = l.LerStr(gtv, "nDoc");
    e.gtvId = l.LerStr(gtv, "id");
  }
  // Only corrections inside evCCeCTe are collected, each as group, field, value and item in that
  // order.
  if (TNo cce = l.Procurar("evCCeCTe", det))
    for (TNo c : l.Filhos(cce, "infCorrecao"))
      e.correcoes.push_back({l.LerStr(c, "grupoAlterado"), l.LerStr(c, "campoAlterado"), l.LerStr(c, "valorAlterado"),
                             l.LerStr(c, "nroItemAlterado")});
}

TEventoCTeImpressao ler_evento(const TLeitor& l, TNo evento, TNo retorno) {
  TEventoCTeImpressao e;
  // Absent infEvento children leave the defaults, such as type 0 and production environment.
  if (TNo inf = l.Filho(evento, "infEvento")) {
    e.Id = l.Atributo(inf, "Id");
    e.chCTe = l.LerStr(inf, "chCTe");
    e.tpEvento = l.LerInt(inf, "tpEvento");
    e.nSeqEvento = l.LerInt(inf, "nSeqEvento");
    e.cOrgao = l.LerInt(inf, "cOrgao");
    // Only "2" means homologation. Anything else, including absent, is production.
    e.tpAmb = l.LerStr(inf, "tpAmb") == "2" ? dfe::TTipoAmbiente::taHomologacao : dfe::TTipoAmbiente::taProducao;
    e.dhEvento = l.LerDataHora(inf, "dhEvento");
    if (TNo det = l.Filho(inf, "detEvento")) ler_detalhe(l, det, e);
  }
  if (TNo inf = l.Filho(retorno, "infEvento")) {
    e.cStat = l.LerInt(inf, "cStat");
    e.xMotivo = l.LerStr(inf, "xMotivo");
    e.nProtEvento = l.LerStr(inf, "nProt");
    e.dhRegEvento = l.LerDataHora(inf, "dhRegEvento");
    // The request's key decides. When the request supplied a key, its fields are kept and the
    // answer only adds status and protocol.
    if (e.chCTe.empty()) {
      // An answer without its request: what the answer repeats.
      e.chCTe = l.LerStr(inf, "chCTe");
      e.tpEvento = l.LerInt(inf, "tpEvento");
      e.nSeqEvento = l.LerInt(inf, "nSeqEvento");
      e.descEvento = l.LerStr(inf, "xEvento");
      e.cOrgao = l.LerInt(inf, "cOrgao");
      e.tpAmb = l.LerStr(inf, "tpAmb") == "2" ? dfe::TTipoAmbiente::taHomologacao : dfe::TTipoAmbiente::taProducao;
    }
  }
  // An Id without digits is rebuilt from the data. For type 110111, sequence 1 and key K, that is
  // "ID110111" + K + "01".
  if (util::digits_of(e.Id).empty())
    e.Id = "ID" + std::to_string(e.tpEvento) + util::caracteres_chave(e.chCTe) + util::pad_left(std::to_string(e.nSeqEvento), 2);
  return e;
}

// clang-format off
struct TTipoEventoTexto { int tipo; const char* titulo; const char* titulo_bloco; };
// Types not listed here take their titles from descEvento in MontarEventoView.
constexpr TTipoEventoTexto k_tipos_evento[] = {
  {110110, msg::k_ev_cce,              msg::k_ev_cce},
  {110111, msg::k_ev_cancelamento,     msg::k_ev_cancelamento},
  {110113, msg::k_ev_epec,             msg::k_ev_epec_bloco},
  {110160, msg::k_ev_multimodal,       msg::k_ev_multimodal},
  {610110, msg::k_ev_desacordo,        msg::k_ev_desacordo},
  {110170, msg::k_ev_gtv,              msg::k_ev_gtv},
  {110180, msg::k_ev_comprovante,      msg::k_ev_comprovante},
  {110181, msg::k_ev_canc_comprovante, msg::k_ev_canc_comprovante},
};
// clang-format on

TEventoView::TParte parte(const TParteView& p, const std::string& bairro) {
  // The bairro is passed separately because TParteView does not carry one.
  return {p.nome, p.CNPJCPF, p.endereco, bairro, p.CEP, p.municipio, p.fone, p.IE};
}

void bloco6(const TEventoCTeImpressao& e, const dfe::cte::TCTe* cte, TEventoView& v) {
  auto& l = v.bloco6_linhas;
  // This is the default title, which only some types replace.
  v.bloco6_titulo = msg::k_ev_descricao_bloco;
  switch (e.tpEvento) {
  case 110110:
    v.bloco6_titulo = msg::k_ev_condicoes;
    l = {msg::k_cce_linha1, msg::k_cce_linha2, msg::k_cce_linha3, msg::k_cce_linha4, msg::k_cce_linha5};
    break;
  case 110111:
    // A cancellation without its own nProt falls back to the CT-e's authorization protocol when a
    // CT-e is given.
    l = {msg::k_canc_protocolo + (e.nProt.empty() && cte ? cte->procCTe.nProt : e.nProt), msg::k_canc_motivo + e.xJust,
         msg::k_canc_chave + e.chCTe};
    break;
  case 110113:
    l = {msg::k_epec_motivo + e.xJust, msg::k_epec_icms + FormatarDecimal(e.vICMS, 2),
         msg::k_epec_prestacao + FormatarDecimal(e.vTPrest, 2), msg::k_epec_carga + FormatarDecimal(e.vCarga, 2),
         msg::k_epec_uf + e.UFIni + " / " + e.UFFim};
    break;
  case 110160: l = {msg::k_mm_registro + e.xRegistro, msg::k_mm_documento + e.nDoc}; break;
  case 610110:
    v.bloco6_titulo = msg::k_ev_justificativa;
    l = {e.xObs};
    break;
  case 110170:
    v.bloco6_titulo = msg::k_ev_info_gtv;
    l = {msg::k_gtv_documento + e.gtvDoc, msg::k_gtv_identificador + e.gtvId};
    break;
  case 110180:
    // Latitude and longitude are kept as text and converted only here, printed with 6 decimals.
    l = {msg::k_ce_documento + e.nDoc, msg::k_ce_nome + e.xNome,
         msg::k_ce_latitude + FormatarDecimal(dfe::xml::TLeitor::ParaDec(e.latitude), 6),
         msg::k_ce_longitude + FormatarDecimal(dfe::xml::TLeitor::ParaDec(e.longitude), 6)};
    break;
  case 110181: l = {msg::k_canc_ce_protocolo + e.nProtCE}; break;
  // Unlisted types leave no description lines.
  default: break;
  }
}

} // namespace

std::vector<TEventoCTeImpressao> LerEventosCTe(std::string_view xml) {
  const TLeitor l(xml);
  std::vector<TEventoCTeImpressao> out;
  const TNo raiz = l.Raiz();
  const std::string nome = l.Nome(raiz);
  // Each processed wrapper is split into its request and answer children.
  auto proc = [&](TNo p) { out.push_back(ler_evento(l, l.Filho(p, "eventoCTe"), l.Filho(p, "retEventoCTe"))); };
  // Names are compared ignoring case. A bare request or bare answer is read with an empty node for
  // the missing half.
  if (util::iequals(nome, "procEventoCTe")) proc(raiz);
  else if (util::iequals(nome, "eventoCTe")) out.push_back(ler_evento(l, raiz, {}));
  else if (util::iequals(nome, "retEventoCTe")) out.push_back(ler_evento(l, {}, raiz));
  else
    for (TNo p : l.Filhos(raiz, "procEventoCTe")) proc(p);
  // Nothing matched the known roots. The first eventoCTe and the first retEventoCTe in the
  // document are paired, even if they sit in different places.
  if (out.empty()) {
    // Other wrappers (a processed CT-e followed by its event, ...): the first event found.
    const TNo evento = l.Procurar("eventoCTe");
    const TNo retorno = l.Procurar("retEventoCTe");
    if (evento || retorno) out.push_back(ler_evento(l, evento, retorno));
  }
  // Every event goes through LimitarEvento before being returned.
  for (TEventoCTeImpressao& e : out) LimitarEvento(e);
  return out;
}

TEventoView MontarEventoView(const TEventoCTeImpressao& e, const dfe::cte::TCTe* cte, const std::string& sistema,
                             util::TDateTime agora) {
  TEventoView v;
  // The table has no repeated types, so at most one entry matches.
  for (const auto& t : k_tipos_evento)
    if (t.tipo == e.tpEvento) {
      v.titulo = t.titulo;
      v.titulo_evento = t.titulo_bloco;
    }
  if (v.titulo.empty()) v.titulo = v.titulo_evento = e.descEvento;
  if (cte) {
    TDacteOpcoes o;
    o.Sistema = sistema;
    // The CT-e's DACTE view supplies the numbering, the key and the first address line, so these
    // match the DACTE print.
    const TDacteView d = MontarDacteView(*cte, o);
    v.titulo_pdf = d.titulo_pdf;
    v.palavras_chave = d.palavras_chave;
    v.tem_cte = true;
    v.modelo = d.modelo;
    v.serie = d.serie;
    v.numero = d.numero;
    v.emissao = d.emissao;
    v.chave = d.chave;
    const auto& a = cte->emit.enderEmit;
    v.emitente = {cte->emit.xNome, FormatarCNPJCPF(!cte->emit.CNPJ.empty() ? cte->emit.CNPJ : cte->emit.CPF),
                  d.emit_linhas.empty() ? "" : d.emit_linhas.front(), a.xBairro,
                  a.CEP ? FormatarCEP(std::to_string(a.CEP)) : "", a.xMun + " - " + a.UF, FormatarFone(a.fone),
                  cte->emit.IE};
    v.tomador = parte(d.toma, "");
    const std::size_t dash = d.toma.endereco2.rfind(" - ");
    // The bairro is the text after the last " - " in endereco2: "Rua X - Centro" gives "Centro".
    // Without a dash, the whole text is used.
    v.tomador.bairro = dash == std::string::npos ? d.toma.endereco2 : d.toma.endereco2.substr(dash + 3);
  } else {
    v.titulo_pdf = msg::k_evento_titulo_pdf + FormatarNumero(e.nSeqEvento);
    v.chave = util::caracteres_chave(e.chCTe);
    // Characters 21–22 of a 44-character key become the model. Any other length leaves it empty.
    if (v.chave.size() == 44) v.modelo = v.chave.substr(20, 2);
  }
  v.chave_formatada = FormatarChave(v.chave);
  v.orgao = std::to_string(e.cOrgao);
  v.ambiente = e.tpAmb == dfe::TTipoAmbiente::taHomologacao ? msg::k_ev_homologacao : msg::k_ev_producao;
  v.data_evento = FormatarDataHora(e.dhEvento);
  v.codigo = std::to_string(e.tpEvento);
  v.descricao = e.descEvento;
  v.sequencia = std::to_string(e.nSeqEvento);
  // A status of 0 means no answer was read, so the status stays blank.
  if (e.cStat != 0) v.status = std::to_string(e.cStat) + " - " + e.xMotivo;
  v.protocolo = e.nProtEvento;
  if (e.dhRegEvento != 0) v.protocolo += " " + FormatarDataHora(e.dhRegEvento);
  bloco6(e, cte, v);
  v.homologacao = e.tpAmb == dfe::TTipoAmbiente::taHomologacao;
  // The correction table is kept only for type 110110, even if other types carry corrections.
  if (e.tpEvento == 110110) v.correcoes = e.correcoes;
  v.impressao = FormatarDataHora(agora != 0 ? agora : util::Now());
  v.sistema = sistema;
  return v;
}

} // namespace reports
