/*
 * Builds the DAMDFE view from an MDF-e. MontarDamdfeView first gets a print copy through
 * MDFeParaImpressao, sets the key and PDF metadata, then fills the view block by block: header,
 * totals and protocol, road and waterway modal data, documents by unloading municipality, and
 * footer. Each helper writes only its own fields of the shared TDamdfeView, and the key must be
 * set before totais runs because totais formats it. The options carry settings that the MDF-e
 * itself lacks, such as site, user, cancel and close flags, and print time.
 */
#include "reports/damdfe_mapping.hpp"

#include "reports/format.hpp"
#include "reports/limites.hpp"
#include "reports/messages.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <cstdio>

namespace reports {
namespace {

using namespace dfe::mdfe;

// Skips empty parts so no separator is left hanging: join({"A", "", "B"}, " - ") gives "A - B",
// and all-empty input gives "".
std::string join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// The CNPJ wins whenever it is non-empty, and the CPF is used only otherwise.
std::string cnpj_cpf(const std::string& cnpj, const std::string& cpf) {
  return FormatarCNPJCPF(!cnpj.empty() ? cnpj : cpf);
}

// Count fields are text. " 12 " is trimmed and parsed and prints as "12". Unparsable or empty text
// prints as "0".
std::string contagem(const std::string& q) {
  long long n = 0;
  return util::parse_int(util::trim(q), n) ? std::to_string(n) : "0";
}

void cabecalho(const TMDFe& m, const TDamdfeOpcoes& o, TDamdfeView& v) {
  const TEmit& e = m.emit;
  const TEndeEmi& a = e.enderEmit;
  v.emit_nome = e.xNome;
  std::string rua = a.xLgr;
  if (!a.xBairro.empty()) rua += ", " + a.xBairro;
  // A blank number or the literal "0" is left off, so "Rua X, Centro, 0" prints as "Rua X,
  // Centro".
  if (!util::trim(a.nro).empty() && util::trim(a.nro) != "0") rua += ", " + a.nro;
  v.emit_linhas.push_back(rua);
  if (!a.xCpl.empty()) v.emit_linhas.push_back(a.xCpl);
  // A CEP of 0 leaves only the label after "city - UF".
  v.emit_linhas.push_back(a.xMun + " - " + a.UF + msg::k_end_cep_mdfe +
                          (a.CEP ? FormatarCEP(std::to_string(a.CEP)) : ""));
  v.emit_linhas.push_back(std::string(msg::k_end_cnpj) + cnpj_cpf(e.CNPJ, e.CPF) + msg::k_end_ie_mdfe + e.IE);
  if (!a.fone.empty()) v.emit_linhas.push_back(std::string(msg::k_end_tel_mdfe) + FormatarFone(a.fone));
  // Site and e-mail share one line and are skipped when both are empty.
  const std::string contato = join({o.Site, o.Email}, "  ");
  if (!contato.empty()) v.emit_linhas.push_back(contato);
  v.qrcode = util::trim(m.infMDFeSupl.qrCodMDFe);
  // An empty model falls back to "58".
  v.modelo = m.ide.mod.empty() ? "58" : m.ide.mod;
  v.serie = util::pad_left(std::to_string(m.ide.serie), 3);
  v.numero = FormatarNumero(m.ide.nMDF);
  v.emissao = FormatarDataHora(m.ide.dhEmi);
  v.uf_carrega = m.ide.UFIni;
  v.uf_descarga = m.ide.UFFim;
}

void totais(const TMDFe& m, const TDamdfeOpcoes& o, TDamdfeView& v) {
  // Any modal other than air, waterway or rail, including unset, gets the road title.
  switch (m.ide.modal) {
  case TModalMDFe::moAereo: v.modal_titulo = msg::k_mdfe_aereo; break;
  case TModalMDFe::moAquaviario: v.modal_titulo = msg::k_mdfe_aquav; break;
  case TModalMDFe::moFerroviario: v.modal_titulo = msg::k_mdfe_ferrov; break;
  default: v.modal_titulo = msg::k_mdfe_rodo; break;
  }
  v.qtde_cte = contagem(m.tot.qCTe);
  bool lista_mdfe = false;
  // If any municipality lists transported MDF-e, the second count switches from NF-e to MDF-e,
  // with both its title and the qMDFe total.
  for (const TInfMunDescarga& mun : m.infDoc.infMunDescarga) lista_mdfe = lista_mdfe || !mun.infMDFeTransp.empty();
  v.qtde_nfe_titulo = lista_mdfe ? msg::k_qtde_mdfe : msg::k_qtde_nfe;
  v.qtde_nfe = contagem(lista_mdfe ? m.tot.qMDFe : m.tot.qNFe);
  // Only cUnid02 selects the ton title. Every other unit prints the kg title. The weight always
  // has 4 decimals.
  v.peso_titulo = m.tot.cUnid == TCUnid::cUnid02 ? msg::k_peso_total_ton : msg::k_peso_total_kg;
  v.peso = FormatarValor(m.tot.qCarga, 4);
  // Relies on v.chave, which MontarDamdfeView sets before calling this.
  v.chave_formatada = FormatarChave(v.chave);
  const TProcMDFe& p = m.procMDFe;
  std::string prot = p.nProt;
  // The receipt time is appended only when there is both a protocol number and a nonzero receipt
  // time.
  if (!prot.empty() && p.dhRecbto != 0) prot += "   " + FormatarDataHora(p.dhRecbto);
  // There are three outcomes. A contingency emission without a protocol gets the notice with its
  // emission time and no protocol line. A normal emission prefers the caller's Protocolo when
  // given. Otherwise the MDF-e's own protocol is used, which for contingency means one was
  // received.
  if (m.ide.tpEmis == dfe::TTipoEmissao::teContingencia && p.nProt.empty())
    v.aviso_contingencia = msg::k_aviso_contingencia + FormatarDataHoraMinuto(m.ide.dhEmi) + ")";
  else if (m.ide.tpEmis != dfe::TTipoEmissao::teContingencia && !o.Protocolo.empty())
    v.protocolo = o.Protocolo;
  else
    v.protocolo = prot;
  v.consulta = std::string(msg::k_consulte_em) + msg::k_portal_mdfe;
}

void rodo(const TMDFe& m, TDamdfeView& v) {
  // Without a road group, v.rodo stays false and every road list stays empty.
  if (!m.infModal.rodo) return;
  const TRodo& r = *m.infModal.rodo;
  v.rodo = true;
  // The emitter's RNTRC from infANTT is the fallback for any vehicle without its own owner group.
  // Without infANTT the fallback is empty.
  const std::string rntrc_emit = r.infANTT ? r.infANTT->RNTRC : "";
  auto placa = [](const std::string& p, const std::string& uf) { return join({FormatarPlaca(p), uf}, " - "); };
  // The traction vehicle is always the first row, followed by the trailers in order.
  v.veiculos.push_back({placa(r.veicTracao.placa, r.veicTracao.UF),
                        r.veicTracao.prop ? r.veicTracao.prop->RNTRC : rntrc_emit});
  for (const TVeicReboque& b : r.veicReboque) v.veiculos.push_back({placa(b.placa, b.UF), b.prop ? b.prop->RNTRC : rntrc_emit});
  // Only the drivers of the traction vehicle are listed.
  for (const TCondutor& c : r.veicTracao.condutor) v.condutores.push_back({FormatarCNPJCPF(c.CPF), c.xNome});
  if (r.infANTT && r.infANTT->valePed)
    for (const TDisp& d : r.infANTT->valePed->disp)
      v.vale_pedagio.push_back({cnpj_cpf(d.CNPJPg, d.CPFPg), FormatarCNPJCPF(d.CNPJForn), d.nCompra});
  std::vector<std::string> resp;
  for (const TSeg& s : m.seg) {
    resp.push_back(s.infResp.respSeg == TRespSeg::respSeg1 ? msg::k_seg_emitente : msg::k_seg_contratante);
    v.seguradoras.push_back({s.infSeg ? s.infSeg->xSeg : "", s.nApol});
  }
  // Every insurer is listed, but the responsible-party line comes from the first insurance entry
  // alone.
  if (!resp.empty()) v.seguro_responsavel = resp.front();
}

void aquav(const TMDFe& m, TDamdfeView& v) {
  if (!m.infModal.aquav) return;
  const TAquav& a = *m.infModal.aquav;
  v.aquav = true;
  v.embarcacao_codigo = a.cEmbar;
  v.embarcacao_nome = a.xEmbar;
  for (const auto& t : a.infTermCarreg) v.terminais_carregamento.push_back({t.cTermCarreg, t.xTermCarreg});
  for (const auto& t : a.infTermDescarreg) v.terminais_descarregamento.push_back({t.cTermDescarreg, t.xTermDescarreg});
}

void documentos(const TMDFe& m, const TDamdfeOpcoes& o, TDamdfeView& v) {
  // One group per municipality, even when it has no documents. Within a group, the order is CT-e,
  // then NF-e, then MDF-e keys.
  for (const TInfMunDescarga& mun : m.infDoc.infMunDescarga) {
    TGrupoDocsView g;
    if (o.ExibirMunicipioDescarregamento) {
      char buf[256];
      // The formatted line is cut to 255 characters by the buffer.
      std::snprintf(buf, sizeof buf, msg::k_municipio_descarregamento, mun.xMunDescarga.c_str());
      g.municipio = buf;
    }
    for (const TInfCTe& d : mun.infCTe) g.docs.push_back(msg::k_doc_mdfe_cte + FormatarChave(d.chCTe));
    for (const TInfNFe& d : mun.infNFe) g.docs.push_back(msg::k_doc_mdfe_nfe + FormatarChave(d.chNFe));
    for (const TInfMDFeTransp& d : mun.infMDFeTransp) g.docs.push_back(msg::k_doc_mdfe_mdfe + FormatarChave(d.chMDFe));
    v.grupos.push_back(std::move(g));
  }
}

void rodape(const TMDFe& m, const TDamdfeOpcoes& o, TDamdfeView& v) {
  if (m.infAdic) v.observacao = QuebrarLinhas(m.infAdic->infCpl);
  const TProcMDFe& p = m.procMDFe;
  // A document with neither status nor protocol counts as not sent, and no other status line is
  // shown.
  if (p.cStat == 0 && p.nProt.empty()) {
    v.status1 = msg::k_mdfe_nao_enviado;
  } else {
    // In homologation the first line is taken by the homologation notice, so the second status
    // moves to status2.
    if (m.ide.tpAmb == dfe::TTipoAmbiente::taHomologacao) v.status1 = msg::k_mdfe_homologacao;
    std::string second;
    // Checks run in order, so cancellation (cStat 101 or the Cancelada option) beats closing.
    // Closing needs cStat 100 and the Encerrado option. cStat 100 without Encerrado leaves the
    // second status empty. Any other code prints xMotivo.
    if (p.cStat == 101 || o.Cancelada) second = msg::k_mdfe_cancelado;
    else if (p.cStat == 100 && o.Encerrado) second = msg::k_mdfe_encerrado;
    else if (p.cStat == 110) second = msg::k_mdfe_denegado;
    else if (p.cStat != 100) second = p.xMotivo;
    if (v.status1.empty()) v.status1 = second;
    else v.status2 = second;
  }
  // Agora 0 means the current time.
  v.impressao = msg::k_data_hora_impressao_mdfe + FormatarDataHora(o.Agora != 0 ? o.Agora : util::Now());
  if (!o.Usuario.empty()) v.impressao += " - " + o.Usuario;
  v.sistema = o.Sistema;
}

} // namespace

TDamdfeView MontarDamdfeView(const TMDFe& documento, const TDamdfeOpcoes& o) {
  // Works on the print copy, not on the caller's document.
  const TMDFe m = MDFeParaImpressao(documento);
  TDamdfeView v;
  // The key is set here, before the helpers, because totais formats it.
  v.chave = util::caracteres_chave(m.infMDFe.Id);
  const std::string numero = FormatarNumero(m.ide.nMDF);
  v.titulo_pdf = msg::k_damdfe_titulo_pdf + numero;
  v.palavras_chave = std::string(msg::k_kw_numero) + numero + msg::k_kw_emissao + FormatarData(m.ide.dhEmi) +
                     msg::k_kw_cnpj + m.emit.CNPJ;
  cabecalho(m, o, v);
  totais(m, o, v);
  rodo(m, v);
  aquav(m, v);
  documentos(m, o, v);
  rodape(m, o, v);
  return v;
}

} // namespace reports
