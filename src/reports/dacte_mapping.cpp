/*
 * Turns a CT-e, CT-e OS, GTV-e or CT-e Simplificado into the flat TDacteView of strings and flags
 * that the layout draws. MontarDacteView is the single entry point: it fills identity fields, then
 * calls the block builders in a fixed order, and each builder writes only its own fields of the
 * shared view. Some builders read fields written earlier: cabecalho formats v.chave, and the
 * receipt summary reads v.toma from partes. The document kind, from is_os and is_simp, decides
 * which groups of the CT-e are read, since the Simplificado keeps its cargo, modal and totals
 * outside infCTeNorm. TomadorView and DadosContingencia are also exported for use on their own.
 */
#include "reports/dacte_mapping.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/uf.hpp"
#include "reports/format.hpp"
#include "reports/limites.hpp"
#include "reports/messages.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace reports {
namespace {

using namespace dfe::cte;

// CNPJ wins whenever it is non-empty; the CPF is formatted only when the CNPJ is empty.
std::string cnpj_cpf(const std::string& cnpj, const std::string& cpf) {
  return FormatarCNPJCPF(!cnpj.empty() ? cnpj : cpf);
}

// A CEP of 0 means absent and gives an empty string instead of a formatted zero.
std::string cep(int value) { return value == 0 ? "" : FormatarCEP(std::to_string(value)); }

// Empty parts are skipped, so no separator doubles or dangles: join({"", "Centro", "SP"}, " - ")
// gives "Centro - SP", and all-empty input gives "".
std::string join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// A blank number or the literal "0" leaves the street alone, so ("Rua A", " 0 ") gives "Rua A" and
// ("Rua A", "12") gives "Rua A, 12".
std::string logradouro(const std::string& xLgr, const std::string& nro) {
  const std::string n = util::trim(nro);
  return (n.empty() || n == "0") ? xLgr : xLgr + ", " + n;
}

// Builds a filled party box and marks it presente, so the layout can tell a real party from the
// titled placeholder that vazia returns.
TParteView parte(const char* titulo, const std::string& nome, const std::string& cnpj, const std::string& cpf,
                 const std::string& ie, const std::string& fone, const TEndereco& e) {
  TParteView p;
  p.presente = true;
  p.titulo = titulo;
  p.nome = nome;
  p.endereco = logradouro(e.xLgr, e.nro);
  p.endereco2 = join({e.xCpl, e.xBairro}, " - ");
  p.CEP = cep(e.CEP);
  p.municipio = join({e.xMun, e.UF}, " - ");
  p.CNPJCPF = cnpj_cpf(cnpj, cpf);
  p.IE = ie;
  p.pais = e.xPais;
  p.fone = FormatarFone(fone);
  return p;
}

// Placeholder for an absent party: only the title is set and presente keeps its default.
TParteView vazia(const char* titulo) {
  TParteView p;
  p.titulo = titulo;
  return p;
}

// These four wrappers pick the optional party group and its own address member; a missing group
// yields the empty titled box.
TParteView rem_view(const TCTe& c, const char* t) {
  return c.rem ? parte(t, c.rem->xNome, c.rem->CNPJ, c.rem->CPF, c.rem->IE, c.rem->fone, c.rem->enderReme) : vazia(t);
}
TParteView dest_view(const TCTe& c, const char* t) {
  return c.dest ? parte(t, c.dest->xNome, c.dest->CNPJ, c.dest->CPF, c.dest->IE, c.dest->fone, c.dest->enderDest)
                : vazia(t);
}
TParteView exped_view(const TCTe& c, const char* t) {
  return c.exped ? parte(t, c.exped->xNome, c.exped->CNPJ, c.exped->CPF, c.exped->IE, c.exped->fone,
                         c.exped->enderExped)
                 : vazia(t);
}
TParteView receb_view(const TCTe& c, const char* t) {
  return c.receb ? parte(t, c.receb->xNome, c.receb->CNPJ, c.receb->CPF, c.receb->IE, c.receb->fone,
                         c.receb->enderReceb)
                 : vazia(t);
}

// The model alone decides OS handling, whatever tpCTe says.
bool is_os(const TCTe& c) { return c.ide.mod == dfe::TModeloCTe::moCTeOS; }
// Both the Simplificado and its substitute count as simplified, so both take the det-based cargo,
// values and deliveries paths.
bool is_simp(const TCTe& c) {
  return c.ide.tpCTe == TTipoCTe::tcSimplificado || c.ide.tpCTe == TTipoCTe::tcSubstSimplificado;
}

// --- coded texts -------------------------------------------------------------

// clang-format off
constexpr std::pair<TModalCTe, const char*> k_modais[] = {
  {TModalCTe::mdRodoviario,  msg::k_modal_rodoviario},
  {TModalCTe::mdAereo,       msg::k_modal_aereo},
  {TModalCTe::mdAquaviario,  msg::k_modal_aquaviario},
  {TModalCTe::mdFerroviario, msg::k_modal_ferroviario},
  {TModalCTe::mdDutoviario,  msg::k_modal_dutoviario},
  {TModalCTe::mdMultimodal,  msg::k_modal_multimodal},
};
// The tables pair enum values with message texts; texto searches them and gives "" for any value
// not listed.
constexpr std::pair<TTipoCTe, const char*> k_tipos[] = {
  {TTipoCTe::tcNormal,      msg::k_tipo_normal},
  {TTipoCTe::tcComplemento, msg::k_tipo_complemento},
  {TTipoCTe::tcAnulacao,    msg::k_tipo_anulacao},
  {TTipoCTe::tcSubstituto,  msg::k_tipo_substituto},
  {TTipoCTe::tcSimplificado,      msg::k_tipo_simplificado},
  {TTipoCTe::tcSubstSimplificado, msg::k_tipo_subst_simplificado},
};
// The value tpServ5 is not listed, so it prints an empty service type.
constexpr std::pair<TTipoServico, const char*> k_servicos[] = {
  {TTipoServico::tpServ0, msg::k_tipo_normal},
  {TTipoServico::tpServ1, msg::k_serv_subcontratacao},
  {TTipoServico::tpServ2, msg::k_serv_redespacho},
  {TTipoServico::tpServ3, msg::k_serv_redespacho_intermediario},
  {TTipoServico::tpServ4, msg::k_serv_vinculado_multimodal},
  {TTipoServico::tpServ6, msg::k_serv_pessoas},
  {TTipoServico::tpServ7, msg::k_serv_valores},
  {TTipoServico::tpServ8, msg::k_serv_bagagem},
};
// Only the four toma3 choices are here; the "other" taker of toma4 is handled separately by its
// callers.
constexpr std::pair<TTomador, const char*> k_tomadores[] = {
  {TTomador::toma0, msg::k_toma_remetente},
  {TTomador::toma1, msg::k_toma_expedidor},
  {TTomador::toma2, msg::k_toma_recebedor},
  {TTomador::toma3, msg::k_toma_destinatario},
};
// Previous paper transport documents by type code 0..14.
constexpr const char* k_doc_ant_tipos[] = {
  "CTRC", "CTAC", "ACT", "NF M7", "NF M27", "CAN", "CTMC", "ATRE", "DTA", "CAI", "CCPI", "CA", "TIF", "", "Outros",
};
// clang-format on

template <class E, std::size_t N>
std::string texto(const std::pair<E, const char*> (&table)[N], E value) {
  // Linear search with the first match winning. The tables are a few entries long, so no index or
  // map is needed.
  for (const auto& [k, t] : table)
    if (k == value) return t;
  return "";
}

// Codes 100, 101 and 110 are the same three that protocolo gives their own titles; any other
// status, zero included, counts as not authorized.
bool autorizado(int cStat) { return cStat == 100 || cStat == 101 || cStat == 110; }

// DPEC counts here as contingency, unlike in protocolo, which tests it separately from the other
// two.
bool emissao_contingencia(dfe::TTipoEmissao t) {
  return t == dfe::TTipoEmissao::teContingencia || t == dfe::TTipoEmissao::teFSDA || t == dfe::TTipoEmissao::teDPEC;
}

// --- blocks ------------------------------------------------------------------

void cabecalho(const TCTe& c, const TDacteOpcoes& o, TDacteView& v) {
  // Fills the issuer header lines, the identification fields and the two model-dependent boxes.
  const TEmit& e = c.emit;
  const TEndeEmi& a = e.enderEmit;
  v.emit_nome = e.xNome;
  // The lambda drops empty lines, so a missing complement or district leaves no blank row.
  // Prefixed lines such as CEP or IE are never empty, so they always appear.
  auto add = [&v](std::string line) {
    if (!line.empty()) v.emit_linhas.push_back(std::move(line));
  };
  add(logradouro(a.xLgr, a.nro));
  add(join({a.xCpl, a.xBairro}, " - "));
  add(std::string(msg::k_end_cep) + join({cep(a.CEP), a.xMun, a.UF}, " - "));
  add(std::string(msg::k_end_cnpj) + cnpj_cpf(e.CNPJ, e.CPF));
  add(std::string(msg::k_end_ie) + e.IE);
  // Phone, site and e-mail are tested before the prefix is added, because the prefix alone would
  // pass add's emptiness check.
  if (!a.fone.empty()) add(std::string(msg::k_end_fone) + FormatarFone(a.fone));
  if (!o.Site.empty()) add(std::string(msg::k_end_site) + o.Site);
  if (!o.Email.empty()) add(std::string(msg::k_end_email) + o.Email);

  const bool os = is_os(c);
  v.modal = texto(k_modais, c.ide.modal);
  v.modelo = std::string(dfe::Codigo(c.ide.mod));
  v.serie = std::to_string(c.ide.serie);
  v.numero = FormatarNumero(c.ide.nCT);
  v.emissao = FormatarDataHora(c.ide.dhEmi);
  // The GTV-e model overrides the tpCTe text; every other model looks tpCTe up in k_tipos.
  v.tipo_cte = c.ide.mod == dfe::TModeloCTe::moGTVe ? msg::k_tipo_gtve : texto(k_tipos, c.ide.tpCTe);
  v.tipo_servico = texto(k_servicos, c.ide.tpServ);
  // Needs v.chave already set, which MontarDacteView does before calling cabecalho.
  v.chave_formatada = FormatarChave(v.chave);
  // The CFOP is left-padded to four places before the nature of operation is appended, for example
  // 5353 gives "5353 - " followed by natOp.
  const std::string cfop = util::pad_left(std::to_string(c.ide.CFOP), 4) + " - " + c.ide.natOp;
  // The branches are checked in order: OS, then Simplificado, then layout 3.0 or later, then older
  // layouts. Only the first match fills the boxes.
  if (os) {
    v.caixa1_titulo = msg::k_cfop_natureza_os;
    v.caixa1_valor = cfop;
  } else if (is_simp(c)) {
    // No sender or recipient boxes: the nature of the service and who takes it.
    v.caixa1_titulo = msg::k_cfop_natureza_os;
    v.caixa1_valor = cfop;
    v.caixa2_titulo = msg::k_tomador_servico;
    v.caixa2_valor = c.toma ? texto(k_tomadores, c.toma->toma) : "";
  } else if (c.infCte.versao >= 3.0) {
    // Only the exact string "1" means globalized; the observation shows only when that holds and
    // the group is present.
    const bool global = c.ide.indGlobalizado == "1";
    v.caixa1_titulo = msg::k_globalizado;
    v.caixa1_valor = global ? msg::k_sim : msg::k_nao;
    v.caixa2_titulo = msg::k_inf_globalizado;
    if (global && c.infCTeNorm && c.infCTeNorm->infGlobalizado) v.caixa2_valor = c.infCTeNorm->infGlobalizado->xObs;
  } else {
    v.caixa1_titulo = msg::k_tomador_servico;
    // In older layouts toma4 means the "other" taker; otherwise the toma3 choice is named, and
    // with neither the box stays empty.
    v.caixa1_valor = c.ide.toma4 ? msg::k_toma_outros : c.ide.toma3 ? texto(k_tomadores, c.ide.toma3->toma) : "";
    v.caixa2_titulo = msg::k_forma_pagamento;
  }
  // SUFRAMA comes from the recipient only, so documents without a recipient leave it empty.
  if (c.dest) v.suframa = c.dest->ISUF;
  v.cfop_natureza = cfop;
}

// Picks between the authorization protocol and the contingency data line for the protocol box.
void protocolo(const TCTe& c, TDacteView& v) {
  const TProcCTe& p = c.procCTe;
  const auto tp = c.ide.tpEmis;
  const bool epec = tp == dfe::TTipoEmissao::teDPEC;
  const bool contingencia = tp == dfe::TTipoEmissao::teContingencia || tp == dfe::TTipoEmissao::teFSDA;
  // EPEC always prints the contingency data, while the other contingency modes print it only until
  // the document is authorized. The portal mention is hidden in both cases.
  if (epec || (contingencia && !autorizado(p.cStat))) {
    v.mostra_portal = false;
    v.contingencia = DadosContingencia(c);
    v.protocolo_titulo = msg::k_dados_cte;
    return;
  }
  v.mostra_portal = true;
  // The title follows the status code; any other code, zero included, falls back to the plain
  // protocol-number title.
  v.protocolo_titulo = p.cStat == 100   ? msg::k_prot_autorizacao
                       : p.cStat == 101 ? msg::k_prot_cancelamento
                       : p.cStat == 110 ? msg::k_prot_denegacao
                                        : msg::k_prot_numero;
  v.protocolo_valor = p.nProt;
  // A zero receipt time leaves only the protocol number, with no trailing spaces.
  if (p.dhRecbto != 0) v.protocolo_valor += "   " + FormatarDataHora(p.dhRecbto);
}

// Fills origin, destination, route and the party boxes.
void partes(const TCTe& c, TDacteView& v) {
  if (is_simp(c)) {
    // The municipalities are per delivery (det); the document names the states.
    v.origem = c.ide.UFIni;
    v.destino = c.ide.UFFim;
    v.toma = TomadorView(c);
    return;
  }
  // The municipality code is padded to at least three digits, and empty name or state parts are
  // skipped by join.
  v.origem = join({c.ide.xMunIni, c.ide.UFIni, util::pad_left(std::to_string(c.ide.cMunIni), 3)}, " - ");
  v.destino = join({c.ide.xMunFim, c.ide.UFFim, util::pad_left(std::to_string(c.ide.cMunFim), 3)}, " - ");
  std::vector<std::string> ufs;
  // The route lists the states crossed in document order, joined by " - ".
  for (const auto& p : c.ide.infPercurso) ufs.push_back(p.UFPer);
  v.percurso = join(ufs, " - ");
  v.rem = rem_view(c, msg::k_remetente);
  v.dest = dest_view(c, msg::k_destinatario);
  v.exped = exped_view(c, msg::k_expedidor);
  v.receb = receb_view(c, msg::k_recebedor);
  v.toma = TomadorView(c);
}

// Normalizes the free-text measure type so that case and surrounding spaces don't affect the
// comparison in carga.
std::string upper_trim(const std::string& s) { return util::upper_ascii(util::trim(s)); }

// The cargo of a CT-e Simplificado: its measure types are codes (tpMed) and
// its units cUnid of the 4.00 table.
void carga_simp(const TCTe& c, TDacteView& v) {
  // Weights go into four totals by tpMed code; anything else becomes a volume line.
  const TCTeSimpInfCarga& ic = c.infCarga;
  v.produto = ic.proPred;
  v.outras_caract = ic.xOutCat;
  v.valor_mercadoria = FormatarValor(ic.vCarga);
  double bruto = 0, bc = 0, aferido = 0, cubagem = 0;
  bool has_bruto = false, has_bc = false, has_aferido = false, has_cubagem = false;
  std::vector<std::string> volumes;
  for (const TCTeSimpInfCargaInfQ& q : ic.infQ) {
    // Both unit and measure type are compared as code strings, not as enum values.
    const std::string unidade(Codigo(q.cUnid));
    const std::string tipo(Codigo(q.tpMed));
    // Unit "02" is converted into the "01" unit by multiplying by 1000, so 1.5 in unit "02" adds
    // 1500 to the total.
    const double kg = unidade == "02" ? q.qCarga * 1000 : q.qCarga;
    // The comma expressions add to a total and raise its flag in one statement. The flag, not a
    // nonzero sum, decides later whether the weight is shown, so a declared 0 still prints.
    if (tipo == "02" && (unidade == "01" || unidade == "02"))
      bruto += kg, has_bruto = true;
    else if (tipo == "05" && (unidade == "01" || unidade == "02"))
      bc += kg, has_bc = true;
    else if ((tipo == "03" || tipo == "04" || tipo == "06") && (unidade == "01" || unidade == "02"))
      aferido += kg, has_aferido = true;
    else if (unidade == "00")
      cubagem += q.qCarga, has_cubagem = true;
    else {
      // The unit code picks the abbreviation, and any code above "04" falls back to "MMBTU".
      const char* sigla = unidade == "01"   ? "KG"
                          : unidade == "02" ? "TON"
                          : unidade == "03" ? "UND"
                          : unidade == "04" ? "LT"
                                            : "MMBTU";
      std::string nome = tipo;
      // Scans the whole list with no break, so the last match wins; an unknown code stays as its
      // raw text.
      for (const auto& [codigo, texto_medida] : msg::k_tipos_medida)
        if (tipo == codigo)
          nome = texto_medida;
      volumes.push_back(nome + ": " + FormatarValor(q.qCarga, 4) + " " + sigla);
    }
  }
  // Weights and cubage are written with four decimals, and only for categories that actually
  // occurred.
  if (has_bruto)
    v.peso_bruto = FormatarValor(bruto, 4);
  if (has_bc)
    v.peso_bc = FormatarValor(bc, 4);
  if (has_aferido)
    v.peso_aferido = FormatarValor(aferido, 4);
  if (has_cubagem)
    v.cubagem = FormatarValor(cubagem, 4);
  // Volume lines are joined with " / ", and an empty list leaves the field empty.
  v.volumes = join(volumes, " / ");
}

// Simplified documents delegate to carga_simp. For the others, only infCTeNorm carries cargo, so
// without it every cargo field stays empty.
void carga(const TCTe& c, TDacteView& v) {
  if (is_simp(c))
    return carga_simp(c, v);
  if (!c.infCTeNorm) return;
  const TInfCarga& ic = c.infCTeNorm->infCarga;
  v.produto = ic.proPred;
  v.outras_caract = ic.xOutCat;
  v.valor_mercadoria = FormatarValor(ic.vCarga);
  double bruto = 0, bc = 0, aferido = 0, cubagem = 0;
  bool has_bruto = false, has_bc = false, has_aferido = false, has_cubagem = false;
  std::vector<std::string> volumes;
  for (const TInfQ& q : ic.infQ) {
    const std::string unidade(Codigo(q.cUnid));
    // Here tpMed is free text, so it is compared against fixed uppercase phrases after upper_trim.
    const std::string tipo = upper_trim(q.tpMed);
    // Any weight whose type text matches neither phrase is counted as the measured weight, not
    // dropped.
    if (unidade == "01" || unidade == "02") {
      const double kg = unidade == "02" ? q.qCarga * 1000 : q.qCarga;
      if (tipo == "PESO BRUTO") bruto += kg, has_bruto = true;
      else if (tipo == "PESO BASE DE CALCULO" || tipo == "PESO BC") bc += kg, has_bc = true;
      else aferido += kg, has_aferido = true;
    } else if (unidade == "00") {
      cubagem += q.qCarga;
      has_cubagem = true;
    } else {
      // Only units "03" and "04" get their own abbreviation, and every other code becomes "MMBTU".
      const char* sigla = unidade == "03" ? "UND" : unidade == "04" ? "LT" : "MMBTU";
      // Uses the original tpMed text, not the uppercased copy, so the label keeps its case.
      volumes.push_back(q.tpMed + ": " + FormatarValor(q.qCarga, 4) + " " + sigla);
    }
  }
  if (has_bruto) v.peso_bruto = FormatarValor(bruto, 4);
  if (has_bc) v.peso_bc = FormatarValor(bc, 4);
  if (has_aferido) v.peso_aferido = FormatarValor(aferido, 4);
  if (has_cubagem) v.cubagem = FormatarValor(cubagem, 4);
  v.volumes = join(volumes, " / ");
}

void seguros(const TCTe& c, TDacteView& v) {
  // The columns and weights are set first so the table has a header even when nothing follows.
  v.seguros.colunas = {msg::k_nome_seguradora, msg::k_responsavel, msg::k_numero_apolice, msg::k_numero_averbacao};
  v.seguros.pesos = {3, 2, 2, 2};
  if (!c.infCTeNorm) return;
  // Only respSeg4 is labeled as the issuer, and every other responsibility value is labeled as the
  // taker. These rows have no endorsement number.
  for (const TInfCTeNormSeg& s : c.infCTeNorm->seg)
    v.seguros.linhas.push_back(
        {s.xSeg, s.respSeg == TRespSeg::respSeg4 ? msg::k_resp_emitente : msg::k_resp_tomador, s.nApol, ""});
  // The multimodal insurance adds one more row, with an empty responsible column and its
  // endorsement number.
  if (c.infCTeNorm->infModal && c.infCTeNorm->infModal->multimodal && c.infCTeNorm->infModal->multimodal->seg) {
    const TSeg& s = *c.infCTeNorm->infModal->multimodal->seg;
    v.seguros.linhas.push_back({s.infSeg.xSeg, "", s.nApol, s.nAver});
  }
}

// The CT-e Simplificado's deliveries: one row each, and its components added
// up by name for the components block.
void entregas(const TCTe& c, TDacteView& v) {
  // Only called for simplified documents.
  v.entregas.titulo = msg::k_entregas;
  v.entregas.colunas = {msg::k_entrega_item, msg::k_inicio_prestacao, msg::k_termino_prestacao,
                        msg::k_componentes,  msg::k_entrega_docs,     msg::k_entrega_vprest,
                        msg::k_valor_receber};
  // The column weights are relative widths, one per column, in the same order as the columns.
  v.entregas.pesos = {0.5, 2.1, 2.1, 3.0, 1.0, 1.4, 1.4};
  // Each delivery gives exactly one row, with its components joined by "; ".
  for (const TDet& d : c.det) {
    std::vector<std::string> comp;
    for (const TDetComp& k : d.Comp)
      comp.push_back(k.xNome + " " + FormatarValor(k.vComp));
    std::vector<std::string> docs;
    // The documents column counts NF-e and previous CT-e entries rather than listing them; the
    // keys themselves are added by documentos.
    if (!d.infNFe.empty())
      docs.push_back(std::to_string(d.infNFe.size()) + " NF-e");
    if (!d.infDocAnt.empty())
      docs.push_back(std::to_string(d.infDocAnt.size()) + " CT-e");
    v.entregas.linhas.push_back(
        {d.nItem, join({d.xMunIni, util::pad_left(std::to_string(d.cMunIni), 7)}, " - "),
         join({d.xMunFim, util::pad_left(std::to_string(d.cMunFim), 7)}, " - "), join(comp, "; "),
         join(docs, ", "), FormatarValor(d.vPrest), FormatarValor(d.vRec)});
  }
}

// Sums components with the same name across all deliveries and keeps the order of first
// appearance, so (Frete 10) in one det and (Frete 5) in the next give one Frete 15.
std::vector<TDetComp> componentes_simp(const TCTe& c) {
  std::vector<TDetComp> out;
  for (const TDet& d : c.det)
    for (const TDetComp& k : d.Comp) {
      // The search is linear over what has been merged so far, which is fine for the short
      // component lists.
      auto it = std::find_if(out.begin(), out.end(),
                             [&k](const TDetComp& o) { return o.xNome == k.xNome; });
      if (it == out.end())
        out.push_back(k);
      else
        it->vComp += k.vComp;
    }
  return out;
}

void valores(const TCTe& c, TDacteView& v) {
  if (is_simp(c)) {
    const std::vector<TDetComp> comp = componentes_simp(c);
    // At most 12 components reach the view; later ones are silently left out.
    for (std::size_t i = 0; i < comp.size() && i < 12; ++i)
      v.componentes.emplace_back(comp[i].xNome, FormatarValor(comp[i].vComp));
    v.valor_total = FormatarValor(c.total.vTPrest);
    v.valor_receber = FormatarValor(c.total.vTRec);
  } else {
    for (std::size_t i = 0; i < c.vPrest.Comp.size() && i < 12; ++i)
      v.componentes.emplace_back(c.vPrest.Comp[i].xNome, FormatarValor(c.vPrest.Comp[i].vComp));
    v.valor_total = FormatarValor(c.vPrest.vTPrest);
    v.valor_receber = FormatarValor(c.vPrest.vRec);
  }
  const TImpImp& i = c.imp.ICMS;
  // The lambda fills the five ICMS fields together, so each branch shows one consistent set.
  auto set = [&v](std::string sit, double bc, double aliq, double valor, double red) {
    v.sit_trib = std::move(sit);
    v.base_calculo = FormatarValor(bc);
    v.aliq_icms = FormatarValor(aliq);
    v.valor_icms = FormatarValor(valor);
    v.red_bc = FormatarValor(red);
  };
  // The ICMS groups are tested in a fixed order and only the first present one is used; if none is
  // present the tax fields stay empty.
  if (i.ICMS00) set(msg::k_icms00, i.ICMS00->vBC, i.ICMS00->pICMS, i.ICMS00->vICMS, 0);
  else if (i.ICMS20)
    set(msg::k_icms20, i.ICMS20->vBC, i.ICMS20->pICMS, i.ICMS20->vICMS, i.ICMS20->pRedBC);
  else if (i.ICMS45) {
    // The grouped CST picks the text, where "40" and "41" have their own and every other code gets
    // the "51" text. The amounts stay empty.
    const std::string cst(Codigo(i.ICMS45->CST));
    v.sit_trib = cst == "40" ? msg::k_icms40 : cst == "41" ? msg::k_icms41 : msg::k_icms51;
  } else if (i.ICMS60)
    set(msg::k_icms60, i.ICMS60->vBCSTRet, i.ICMS60->pICMSSTRet,
        i.ICMS60->vICMSSTRet, 0);
  else if (i.ICMS90) set(msg::k_icms90, i.ICMS90->vBC, i.ICMS90->pICMS, i.ICMS90->vICMS, i.ICMS90->pRedBC);
  else if (i.ICMSOutraUF)
    set(msg::k_icms_outra_uf, i.ICMSOutraUF->vBCOutraUF,
        i.ICMSOutraUF->pICMSOutraUF, i.ICMSOutraUF->vICMSOutraUF, i.ICMSOutraUF->pRedBCOutraUF);
  else if (i.ICMSSN) v.sit_trib = msg::k_icms_sn;
  if (is_os(c)) {
    v.impostos_federais = true;
    // A missing federal tax group is printed as default-valued zeros rather than blanks, so the OS
    // block always has all five fields.
    const TInfTribFed f = c.imp.infTribFed.value_or(TInfTribFed{});
    v.pis = FormatarValor(f.vPIS);
    v.cofins = FormatarValor(f.vCOFINS);
    v.ir = FormatarValor(f.vIR);
    v.inss = FormatarValor(f.vINSS);
    v.csll = FormatarValor(f.vCSLL);
  }
  if (c.imp.IBSCBS) {
    const TTribCTe& t = *c.imp.IBSCBS;
    v.ibscbs = true;
    v.ibscbs_cst = t.CST;
    v.ibscbs_class_trib = t.cClassTrib;
    // A missing IBS/CBS group prints default values for every rate and amount, and the CST and
    // class still show.
    const TCIBS g = t.gIBSCBS.value_or(TCIBS{});
    v.ibscbs_base = FormatarValor(g.vBC);
    v.ibs_uf_aliq = FormatarValor(g.gIBSUF.pIBSUF, 4);
    v.ibs_uf_valor = FormatarValor(g.gIBSUF.vIBSUF);
    v.ibs_mun_aliq = FormatarValor(g.gIBSMun.pIBSMun, 4);
    v.ibs_mun_valor = FormatarValor(g.gIBSMun.vIBSMun);
    v.cbs_aliq = FormatarValor(g.gCBS.pCBS, 4);
    v.cbs_valor = FormatarValor(g.gCBS.vCBS);
    // The CT-e Simplificado carries the total in its totals group.
    v.total_dfe = FormatarValor(c.imp.vTotDFe != 0 ? c.imp.vTotDFe : c.total.vTotDFe);
  }
}

// Lists the originating documents in order: the Simplificado's deliveries first, then infDoc, then
// previous documents.
void documentos(const TCTe& c, TDacteView& v) {
  for (const TDet& d : c.det) {
    for (const TDetInfNFe& nfe : d.infNFe)
      v.documentos.push_back({msg::k_doc_nfe, FormatarChave(nfe.chNFe), ""});
    for (const TInfDocAnt& ant : d.infDocAnt)
      v.documentos.push_back({msg::k_doc_cte, FormatarChave(ant.chCTe), ""});
    // docs_chave records that some listed document is identified by an access key; an infNF paper
    // invoice alone never sets it.
    v.docs_chave = v.docs_chave || !d.infNFe.empty() || !d.infDocAnt.empty();
  }
  if (!c.infCTeNorm) return;
  const TInfCTeNorm& n = *c.infCTeNorm;
  if (n.infDoc) {
    // Paper invoices take the sender's CNPJ or CPF as their issuer column, computed once for all
    // of them.
    const std::string rem = c.rem ? cnpj_cpf(c.rem->CNPJ, c.rem->CPF) : "";
    for (const TInfNF& nf : n.infDoc->infNF) v.documentos.push_back({msg::k_doc_nf, rem, nf.serie + "-" + nf.nDoc});
    for (const TInfNFe& nfe : n.infDoc->infNFe) {
      v.documentos.push_back({msg::k_doc_nfe, FormatarChave(nfe.chave), ""});
      v.docs_chave = true;
    }
    for (const TInfOutros& o : n.infDoc->infOutros) {
      const std::string tp(Codigo(o.tpDoc));
      // Every other-document entry sets docs_chave, whatever its type code.
      v.docs_chave = true;
      if (tp == "00") v.documentos.push_back({msg::k_doc_declaracao, msg::k_doc_declaracao_num + o.nDoc, ""});
      else if (tp == "10") v.documentos.push_back({msg::k_doc_duto, msg::k_doc_duto_num + o.nDoc, ""});
      else if (tp == "59") v.documentos.push_back({msg::k_doc_cfe, msg::k_doc_cfe_num + o.nDoc, ""});
      else if (tp == "65") v.documentos.push_back({msg::k_doc_nfce, FormatarChave(o.nDoc), ""});
      else v.documentos.push_back({msg::k_doc_outros, o.descOutros + msg::k_doc_outros_num + o.nDoc, ""});
    }
  }
  if (n.docAnt) {
    for (const TEmiDocAnt& emi : n.docAnt->emiDocAnt)
      for (const TIdDocAnt& id : emi.idDocAnt) {
        for (const TIdDocAntPap& pap : id.idDocAntPap) {
          // The -1 start value stays when parsing fails, which sends an unparsable type to the
          // raw-text path below.
          long long code = -1;
          util::parse_int(util::trim(pap.tpDoc), code);
          // Codes 0 to 14 index the fixed table; anything else prints the raw tpDoc as given.
          const std::string tipo = code >= 0 && code <= 14 ? k_doc_ant_tipos[code] : pap.tpDoc;
          v.documentos.push_back({tipo, cnpj_cpf(emi.CNPJ, emi.CPF), pap.serie + "-" + pap.nDoc});
        }
        for (const TIdDocAntEle& ele : id.idDocAntEle) {
          v.documentos.push_back({msg::k_doc_cte, FormatarChave(ele.chCTe), ""});
          v.docs_chave = true;
        }
      }
  }
}

// Pads to a width in characters, not bytes, by counting every byte that is not a UTF-8
// continuation byte. "Nº" is 3 bytes but 2 characters, so width 4 adds 2 spaces; longer strings
// are returned unchanged.
std::string pad_chars(const std::string& s, std::size_t width) {
  std::size_t chars = 0;
  for (unsigned char ch : s)
    if ((ch & 0xC0) != 0x80) ++chars;
  return chars >= width ? s : s + std::string(width - chars, ' ');
}

// Fills the cancellation or substitution block, or leaves it empty for any other type.
void anulacao(const TCTe& c, TDacteView& v) {
  const std::string doc = is_os(c) ? msg::k_cte_os : msg::k_cte;
  // Takes the nine digits at offset 25 of a 44-digit key as the number; a key of any other length
  // gives an empty number.
  auto numero = [](const std::string& chave) {
    const std::string d = util::caracteres_chave(chave);
    long long n = 0;
    // The size test comes before substr, so a short key can't make substr throw.
    if (d.size() == 44) util::parse_int(d.substr(25, 9), n);
    return d.size() == 44 ? FormatarNumero(n) : "";
  };
  // The number heading is padded to 24 characters so the key heading starts at the same column as
  // in the data rows, which use widths 1 and 3.
  const std::string head = pad_chars(msg::k_anulacao_numero, 24) + msg::k_anulacao_chave + doc;
  // The type must match and the referenced group must be present; either one missing leaves the
  // block empty.
  if (c.ide.tpCTe == TTipoCTe::tcAnulacao && c.infCteAnu) {
    v.anulacao.titulo = head + msg::k_anualado;
    v.anulacao.linhas.push_back({{"", numero(c.infCteAnu->chCte), 1}, {"", FormatarChave(c.infCteAnu->chCte), 3}});
  } else if (c.ide.tpCTe == TTipoCTe::tcSubstSimplificado && c.infCteSub) {
    v.anulacao.titulo = head + msg::k_substituido;
    v.anulacao.linhas.push_back(
        {{"", numero(c.infCteSub->chCte), 1}, {"", FormatarChave(c.infCteSub->chCte), 3}});
  } else if (c.ide.tpCTe == TTipoCTe::tcSubstituto && c.infCTeNorm && c.infCTeNorm->infCteSub) {
    const TInfCteSub& s = *c.infCTeNorm->infCteSub;
    v.anulacao.titulo = head + msg::k_substituido;
    v.anulacao.linhas.push_back({{"", numero(s.chCte), 1}, {"", FormatarChave(s.chCte), 3}});
    // A substitute that also references a cancelling CT-e gets a second row, labeled, with its own
    // number and key.
    if (!s.refCteAnu.empty())
      v.anulacao.linhas.push_back({{msg::k_chave_cte_anulacao, numero(s.refCteAnu), 1},
                                   {doc + msg::k_de_anulacao, FormatarChave(s.refCteAnu), 3}});
  }
}

// Builds the observation text and the watermark-style status message.
void observacoes(const TCTe& c, const TDacteOpcoes& o, TDacteView& v) {
  std::string obs = c.compl_ ? QuebrarLinhas(c.compl_->xObs) : "";
  const TProcCTe& p = c.procCTe;
  // Adds each notice on its own line after the issuer's observations, with no leading newline when
  // the text is empty.
  auto add = [&obs](const char* line) { obs += (obs.empty() ? "" : "\n") + std::string(line); };
  // The contingency notice stays until an authorization status is recorded, which matches the
  // condition in protocolo.
  if (emissao_contingencia(c.ide.tpEmis) && !autorizado(p.cStat)) add(msg::k_obs_contingencia);
  if (c.ide.tpEmis == dfe::TTipoEmissao::teDPEC && o.EPECEnviado) add(msg::k_obs_epec);
  // Test environment overrides everything; for authorized (100) production documents no status is
  // set.
  if (c.ide.tpAmb == dfe::TTipoAmbiente::taHomologacao) {
    v.status = p.nProt.empty() ? msg::k_status_nao_enviado_homologacao : msg::k_status_homologacao;
  } else if (p.cStat == 0 && !o.Cancelada) {
    if (p.nProt.empty()) v.status = msg::k_status_nao_enviado;
  } else if (p.cStat == 101 || o.Cancelada) {
    v.status = msg::k_status_cancelado;
  } else if (p.cStat == 110) {
    v.status = msg::k_status_denegado;
  } else if (p.cStat != 100) {
    v.status = p.xMotivo;
  }
  v.observacoes = obs;
}

// Fills the modal-specific blocks, of which at most one of road, air and waterway is filled.
void modal(const TCTe& c, TDacteView& v) {
  // The Simplificado keeps its modal groups elsewhere, so the three used here are copied into a
  // local TInfModal. Its other members, rodoOS among them, stay at their defaults.
  TInfModal simp;
  if (is_simp(c)) {
    simp.rodo = c.infModal.rodo;
    simp.aereo = c.infModal.aereo;
    simp.aquav = c.infModal.aquav;
  } else if (!c.infCTeNorm || !c.infCTeNorm->infModal) {
    return;
  }
  // The reference binds either to the local copy or to the normal group, and both outlive every
  // use of m below.
  const TInfModal& m = is_simp(c) ? simp : *c.infCTeNorm->infModal;
  // The expected date comes only from a scheduled delivery date (comData); other delivery options
  // leave it empty.
  const std::string dprev = c.compl_ && c.compl_->Entrega && c.compl_->Entrega->comData
                                ? FormatarData(c.compl_->Entrega->comData->dProg)
                                : "";
  // The road block is drawn only for normal and simplified types. Any other type on road falls
  // through to the air or waterway checks.
  if (c.ide.modal == TModalCTe::mdRodoviario &&
      (c.ide.tpCTe == TTipoCTe::tcNormal || c.ide.tpCTe == TTipoCTe::tcSimplificado)) {
    v.rodo.titulo = msg::k_rodo_titulo;
    // rodoOS is only ever present through infCTeNorm, because the simplified copy never sets it.
    if (m.rodoOS) {
      const TRodoOS& r = *m.rodoOS;
      const TVeic veic = r.veic.value_or(TVeic{});
      const std::string prop = veic.prop ? cnpj_cpf(veic.prop->CNPJ, veic.prop->CPF) : "";
      v.rodo.linhas.push_back({{msg::k_os_taf, r.TAF, 2},
                               {msg::k_os_reg_estadual, r.NroRegEstadual, 2},
                               {msg::k_os_placa, FormatarPlaca(veic.placa), 1.5},
                               {msg::k_os_renavam, veic.RENAVAM, 1.5},
                               {msg::k_cnpj_cpf, prop, 2}});
    } else {
      v.rodo.linhas.push_back({{msg::k_rntrc_empresa, m.rodo ? m.rodo->RNTRC : "", 1},
                               {msg::k_data_prevista, dprev, 1},
                               {"", msg::k_legislacao_rodo, 5}});
    }
  } else if (m.aereo) {
    const TAereo& a = *m.aereo;
    v.aereo.titulo = msg::k_aereo_titulo;
    // The route uses the flight flow when present, otherwise the start and end states.
    std::string trecho = c.compl_ && c.compl_->fluxo ? join({c.compl_->fluxo->xOrig, c.compl_->fluxo->xDest}, " / ")
                                                      : join({c.ide.UFIni, c.ide.UFFim}, " / ");
    // A zero minute number prints as empty rather than "0".
    v.aereo.linhas.push_back({{msg::k_numero_minuta, a.nMinu ? std::to_string(a.nMinu) : "", 1},
                              {msg::k_numero_oca, a.nOCA, 2},
                              {msg::k_data_prevista, FormatarData(a.dPrevAereo), 1}});
    v.aereo.linhas.push_back({{std::string(msg::k_dados_tarifa) + " - " + msg::k_trecho, trecho, 2},
                              {msg::k_cl, a.tarifa.CL, 1},
                              {msg::k_codigo, a.tarifa.cTar, 1},
                              {msg::k_valor, FormatarValor(a.tarifa.vTar), 1}});
    v.aereo.linhas.push_back(
        {{std::string(msg::k_retirada) + " - " + msg::k_retira,
          join({c.ide.retira == TRetira::retira0 ? msg::k_sim : msg::k_nao, c.ide.xDetRetira}, " - "), 2},
         {msg::k_caract_servico, c.compl_ ? c.compl_->xCaracSer : "", 2},
         {msg::k_caract_transporte, c.compl_ ? c.compl_->xCaracAd : "", 2}});
    v.aereo.linhas.push_back({{msg::k_loja_agente, "", 1}, {msg::k_conta_corrente, "", 1}});
    v.perigosos.titulo = msg::k_perigosos;
    v.perigosos.colunas = {msg::k_peri_onu, msg::k_peri_qtd, msg::k_peri_vol};
    v.perigosos.pesos = {1, 2, 2};
    // One row per dangerous good, with the total product quantity at four decimals.
    for (const TPeri& p : a.peri)
      v.perigosos.linhas.push_back({p.nONU, FormatarValor(p.infTotAP.qTotProd, 4), p.qTotEmb});
  } else if (m.aquav) {
    const TAquav& a = *m.aquav;
    v.aquav.titulo = msg::k_aquav_titulo;
    // An absent navigation type prints empty; tpNav0 picks interior navigation and every other
    // value picks cabotage.
    const std::string nav =
        a.tpNav ? (*a.tpNav == TTpNav::tpNav0 ? msg::k_navegacao_interior : msg::k_navegacao_cabotagem) : "";
    const std::string d = util::upper_ascii(util::trim(a.direc));
    // One-letter directions are matched after trimming and uppercasing; anything else prints as
    // given.
    const std::string direcao = d == "N" ? msg::k_direcao_norte
                                : d == "L" ? msg::k_direcao_leste
                                : d == "S" ? msg::k_direcao_sul
                                : d == "O" ? msg::k_direcao_oeste
                                           : a.direc;
    std::vector<std::string> balsas;
    for (const TBalsa& b : a.balsa) balsas.push_back(b.xBalsa);
    v.aquav.linhas.push_back({{msg::k_tipo_navegacao, nav, 1},
                              {msg::k_direcao, direcao, 1},
                              {msg::k_navio, a.xNavio, 2},
                              {msg::k_viagem, a.nViag ? std::to_string(a.nViag) : "", 1}});
    v.aquav.linhas.push_back({{msg::k_balsas, join(balsas, ", "), 2},
                              {msg::k_vprest_afrmm, FormatarValor(a.vPrest), 2},
                              {msg::k_afrmm, FormatarValor(a.vAFRMM), 1}});
  }
}

void fluxo(const TCTe& c, TDacteView& v) {
  // Only air CT-e of layout 3.0 or later that carry a flow group get this block.
  if (is_os(c) || c.infCte.versao < 3.0 || c.ide.modal != TModalCTe::mdAereo || !c.compl_ || !c.compl_->fluxo) return;
  const TFluxo& f = *c.compl_->fluxo;
  std::vector<std::string> pass;
  for (const TPass& p : f.pass) pass.push_back(p.xPass);
  v.fluxo.titulo = msg::k_fluxo_titulo;
  v.fluxo.linhas.push_back(
      {{msg::k_fluxo_origem, f.xOrig, 1}, {msg::k_fluxo_passagem, join(pass, "\n"), 1}, {msg::k_fluxo_destino, f.xDest, 1}});
}

// Splits the extra texts between the issuer's area and the tax authority's area.
void reservado(const TCTe& c, TDacteView& v) {
  std::vector<std::string> emissor, fisco;
  // The tax authority's free text comes first in its area, followed by each ObsFisco entry.
  if (!c.imp.infAdFisco.empty()) fisco.push_back(QuebrarLinhas(c.imp.infAdFisco));
  if (c.compl_) {
    for (const TObsCont& o : c.compl_->ObsCont) emissor.push_back(QuebrarLinhas(o.xCampo + ": " + o.xTexto));
    for (const TObsFisco& o : c.compl_->ObsFisco) fisco.push_back(QuebrarLinhas(o.xCampo + ": " + o.xTexto));
  }
  v.uso_emissor = join(emissor, "\n");
  v.reservado_fisco = join(fisco, "\n");
}

} // namespace

// OS and simplified documents name the taker directly in toma; an absent group gives the empty
// box.
TParteView TomadorView(const TCTe& c) {
  const char* t = msg::k_tomador_servico;
  if (is_os(c) || is_simp(c))
    return c.toma ? parte(t, c.toma->xNome, c.toma->CNPJ, c.toma->CPF, c.toma->IE, c.toma->fone, c.toma->enderToma)
                  : vazia(t);
  // A toma4 whose name is blank after trimming is ignored, so toma3, or the sender by default, is
  // used instead.
  if (c.ide.toma4 && !util::trim(c.ide.toma4->xNome).empty()) {
    const TToma4& k = *c.ide.toma4;
    return parte(t, k.xNome, k.CNPJ, k.CPF, k.IE, k.fone, k.enderToma);
  }
  // With no toma3 group the default branch picks the sender.
  const TTomador toma = c.ide.toma3 ? c.ide.toma3->toma : TTomador::toma0;
  switch (toma) {
  case TTomador::toma1: return exped_view(c, t);
  case TTomador::toma2: return receb_view(c, t);
  case TTomador::toma3: return dest_view(c, t);
  default: return rem_view(c, t);
  }
}

// Builds the contingency data string from the recipient, else the sender, else (Simplificado only)
// the taker. With none of them, the state and document stay empty.
std::string DadosContingencia(const TCTe& c) {
  std::string uf, doc;
  if (c.dest) {
    uf = c.dest->enderDest.UF;
    doc = !c.dest->CNPJ.empty() ? c.dest->CNPJ : c.dest->CPF;
  } else if (c.rem) {
    uf = c.rem->enderReme.UF;
    doc = !c.rem->CNPJ.empty() ? c.rem->CNPJ : c.rem->CPF;
  } else if (c.toma && is_simp(c)) {
    uf = c.toma->enderToma.UF;
    doc = !c.toma->CNPJ.empty() ? c.toma->CNPJ : c.toma->CPF;
  }
  // A foreign party uses state code 99 and an all-zero document field, since its document is
  // cleared.
  const int cuf = uf == "EX" ? 99 : dfe::CodigoUF(uf);
  if (uf == "EX") doc.clear();
  const TImpImp& i = c.imp.ICMS;
  // The two flags are "1" or "2": own ICMS for groups 00, 20 and 90, and ICMS ST for group 60.
  const bool proprio = i.ICMS00 || i.ICMS20 || i.ICMS90;
  const bool st = i.ICMS60.has_value();
  // The total is rounded to whole cents, so 1234.567 gives 123457.
  const long long cents = std::llround((is_simp(c) ? c.total.vTPrest : c.vPrest.vTPrest) * 100);
  // Fixed-width fields: a 2-digit state code, the emission type code, 14 document digits, 14 cent
  // digits, the two flags and the 2-digit day of issue.
  std::string s = util::pad_left(std::to_string(cuf), 2) + std::string(dfe::Codigo(c.ide.tpEmis)) +
                  util::pad_left(util::digits_of(doc), 14) + util::pad_left(std::to_string(cents), 14) +
                  (proprio ? "1" : "2") + (st ? "1" : "2") +
                  util::pad_left(std::to_string(util::DecodeDateTime(c.ide.dhEmi).day), 2);
  // The check digit is computed over the whole assembled string and appended last.
  return s + std::to_string(dfe::DigitoModulo11(s));
}

TDacteView MontarDacteView(const TCTe& documento, const TDacteOpcoes& o) {
  // Every builder reads this local copy, never the argument itself.
  const TCTe c = CTeParaImpressao(documento);
  TDacteView v;
  // Must come before cabecalho, which formats v.chave.
  v.chave = util::caracteres_chave(c.infCte.Id);
  v.os = is_os(c);
  const std::string numero = FormatarNumero(c.ide.nCT);
  v.titulo_pdf = msg::k_dacte_titulo_pdf + numero;
  v.palavras_chave = std::string(msg::k_kw_numero) + numero + msg::k_kw_emissao + FormatarData(c.ide.dhEmi) +
                     msg::k_kw_destinatario + (c.dest ? c.dest->xNome : "") + msg::k_kw_cnpj +
                     (c.dest ? c.dest->CNPJ : "");
  const bool aereo = c.ide.modal == TModalCTe::mdAereo;
  // Only normal, complement and simplified documents get a receipt stub. Air always uses its own
  // stub; otherwise the option picks header or footer.
  const bool com_canhoto = c.ide.tpCTe == TTipoCTe::tcNormal ||
                           c.ide.tpCTe == TTipoCTe::tcComplemento ||
                           c.ide.tpCTe == TTipoCTe::tcSimplificado;
  v.canhoto = com_canhoto && !aereo && o.PosCanhoto == TPosCanhoto::prCabecalho;
  v.canhoto_aereo = com_canhoto && aereo;
  v.canhoto_rodape = com_canhoto && !aereo && o.PosCanhoto == TPosCanhoto::prRodape;
  // The order matters: partes fills v.toma, which the receipt summary at the end reads.
  cabecalho(c, o, v);
  protocolo(c, v);
  // The QR code text is trimmed; an empty value means no QR code from the view.
  v.qrcode = util::trim(c.infCTeSupl.qrCodCTe);
  partes(c, v);
  v.simplificado = is_simp(c);
  // Depends on v.os being set above and on v.simplificado being set just before.
  v.carga = !v.os && (c.ide.tpCTe == TTipoCTe::tcNormal || c.ide.tpCTe == TTipoCTe::tcSubstituto ||
                      v.simplificado);
  carga(c, v);
  seguros(c, v);
  // Only OS and multimodal documents show the insurance rows built by seguros.
  v.bloco_seguros = v.os || c.ide.modal == TModalCTe::mdMultimodal;
  if (c.ide.tpCTe == TTipoCTe::tcComplemento && !c.infCteComp.empty()) {
    v.complementados.titulo = msg::k_cte_complementado;
    v.complementados.colunas = {msg::k_chave_complementado, msg::k_valor_complementado};
    v.complementados.pesos = {3, 1};
    // Layout 4.00 complements up to 10 CT-e with one value: it goes on the first line.
    for (const TInfCteComp& comp : c.infCteComp)
      v.complementados.linhas.push_back(
          {FormatarChave(comp.chCTe), v.complementados.linhas.empty() ? FormatarValor(c.vPrest.vTPrest) : ""});
  }
  // An OS lists its service as a single row, with the quantity at four decimals or empty without
  // infQ.
  if (v.os && c.infCTeNorm) {
    v.servicos_os.titulo = msg::k_servico_os;
    v.servicos_os.colunas = {msg::k_quantidade, msg::k_descricao_servico};
    v.servicos_os.pesos = {1, 5};
    const TInfServico& s = c.infCTeNorm->infServico;
    v.servicos_os.linhas.push_back({s.infQ ? FormatarValor(s.infQ->qCarga, 4) : "", s.xDescServ});
  }
  if (v.simplificado)
    entregas(c, v);
  valores(c, v);
  documentos(c, v);
  anulacao(c, v);
  fluxo(c, v);
  observacoes(c, o, v);
  // The new-vehicles table keeps its header whenever infCTeNorm exists, even with no vehicles.
  if (c.infCTeNorm) {
    v.veiculos_novos.titulo = msg::k_veiculos_novos;
    v.veiculos_novos.colunas = {msg::k_veic_chassi, msg::k_veic_cor, msg::k_veic_desc_cor, msg::k_veic_modelo,
                                msg::k_veic_valor, msg::k_veic_frete};
    v.veiculos_novos.pesos = {3, 1, 2, 2, 1.5, 1.5};
    for (const TVeicNovos& n : c.infCTeNorm->veicNovos)
      v.veiculos_novos.linhas.push_back(
          {n.chassi, n.cCor, n.xCor, n.cMod, FormatarValor(n.vUnit), FormatarValor(n.vFrete)});
  }
  modal(c, v);
  reservado(c, v);
  // A zero Agora means the current time; the user name is appended only when given.
  if (o.ImprimirHoraSaida) {
    v.rodape_impressao = msg::k_data_hora_impressao + FormatarDataHora(o.Agora != 0 ? o.Agora : util::Now());
    if (!o.Usuario.empty()) v.rodape_impressao += " - " + o.Usuario;
  }
  v.sistema = o.Sistema;
  // The summary is built only when some receipt stub is drawn and the option asks for it. The
  // Simplificado takes its amount from the totals group.
  if (v.canhoto || v.canhoto_rodape || v.canhoto_aereo) {
    if (o.ExibeResumoCanhoto)
      v.canhoto_resumo = std::string(msg::k_resumo_emit) + c.emit.xNome + " - " +
                         msg::k_resumo_emissao + FormatarData(c.ide.dhEmi) + msg::k_resumo_tomador +
                         v.toma.nome + msg::k_resumo_valor +
                         FormatarValor(v.simplificado ? c.total.vTRec : c.vPrest.vRec);
  }
  return v;
}

} // namespace reports
