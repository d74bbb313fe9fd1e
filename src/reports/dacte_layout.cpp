/*
 * Lays out the DACTE from a prepared TDacteView. Each block is a draw function wrapped in a TBand
 * with a fixed or measured height, and DesenharDacte registers these bands with a TReport, the
 * header as a band repeated on every page and the stubs as first-page bands. The body keeps its
 * order: parties, cargo and values; then the originating-documents block, sized to fill what page
 * 1 leaves; then observations, modal and reserved blocks and the footer. Every band lambda
 * captures the view by reference, which holds because Render runs before DesenharDacte returns.
 */
#include "reports/dacte_layout.hpp"

#include "reports/format.hpp"
#include "reports/layout_kit.hpp"
#include "reports/messages.hpp"
#include "reports/report.hpp"

#include <algorithm>
#include <cmath>

namespace reports {
namespace {

using kit::Cell;
using kit::Column;
using kit::k_caption;
using kit::k_line;
using kit::k_title_height;
using kit::k_value;
using kit::TitleBar;

// Block heights in report units.
constexpr double k_h_canhoto = 84, k_h_canhoto_aereo = 124, k_h_cabecalho = 184, k_h_partes = 202, k_h_toma_os = 69,
                 k_h_carga = 90, k_h_complemento = 81, k_h_perigosos = 83, k_h_servico_os = 77, k_h_valores = 117,
                 k_h_valores_federais = 144, k_h_documentos = 81, k_h_anulacao = 81, k_h_fluxo = 44,
                 k_h_observacoes = 70, k_h_observacoes_status = 68, k_h_veiculos = 63, k_h_seguros = 44,
                 k_h_rodo = 44, k_h_lotacao = 107, k_h_aereo = 97, k_h_aquav = 92, k_h_reservado = 69,
                 k_h_rodape = 16, k_h_canhoto_rodape = 97, k_h_ibscbs = 35;

// Head of the documents block: the title bar plus the 9-unit caption row that draw_documentos
// draws under it.
constexpr double k_doc_head = k_title_height + 9;
// Each documents row holds two documents, one in each half of the width.
constexpr double k_doc_row = 10;
// Side of the header's QR code; its frame adds 2 units on each side.
constexpr double k_qr_side = 100;

const TFont k_obs_font{6.5, Weight::regular};
const TFont k_status_font{13, Weight::bold};
const TFont k_emit_name{8.5, Weight::bold};
const TFont k_emit_line{6, Weight::regular};

// --- receipt stub -------------------------------------------------------------

void draw_canhoto(TCanvas& c, const TRect& r, const TDacteView& v, bool at_top) {
  const double W = r.w;
  // A stub at the top starts at the band's top and has its dashed cut line near the bottom; a stub
  // at the bottom is moved 5 units down and has the cut line just above it. Either way the framed
  // part is 6 units shorter than the band.
  const double y = at_top ? r.y : r.y + 5;
  const double h = r.h - 6;
  c.Frame({r.x, y, W, 12}, k_line);
  c.Text({r.x + 2, y, W - 4, 12}, msg::k_canhoto_declaracao, {kit::k_title, Align::center, VAlign::middle, false});
  const double top = y + 12;
  // The signature rows lose 10 units when a summary line goes under them; the name/RG and
  // arrival/departure columns split what is left into two halves.
  const double rows_h = h - 12 - (v.canhoto_resumo.empty() ? 0 : 10);
  const double half = rows_h / 2;
  const std::vector<double> cols{0.30, 0.25, 0.23, 0.22};
  const TRect area{r.x, top, W, rows_h};
  const TRect a = Column(area, cols, 0), b = Column(area, cols, 1), cc = Column(area, cols, 2),
              d = Column(area, cols, 3);
  Cell(c, {a.x, top, a.w, half}, msg::k_nome, "");
  Cell(c, {a.x, top + half, a.w, half}, msg::k_rg, "");
  c.Frame(b, k_line);
  c.Text({b.x + 2, b.bottom() - 9, b.w - 4, 8}, msg::k_assinatura, {k_caption, Align::center, VAlign::top, false});
  Cell(c, {cc.x, top, cc.w, half}, msg::k_chegada, msg::k_data_hora_vazia, k_value, Align::center);
  Cell(c, {cc.x, top + half, cc.w, half}, msg::k_saida, msg::k_data_hora_vazia, k_value, Align::center);
  c.Frame(d, k_line);
  c.Text({d.x + 2, top + 2, d.w - 4, 10}, v.os ? msg::k_cte_os : msg::k_cte, {kit::k_value_bold, Align::center});
  c.Text({d.x + 4, top + 14, d.w - 8, 10}, std::string(msg::k_n) + " " + v.numero, {k_value});
  c.Text({d.x + 4, top + 25, d.w - 8, 10}, std::string(msg::k_serie_dp) + " " + v.serie, {k_value});
  if (!v.canhoto_resumo.empty())
    c.Text({r.x + 2, top + rows_h + 1, W - 4, 9}, v.canhoto_resumo, {kit::k_small, Align::left, VAlign::top, false});
  // The dashed cut line runs 12 units past each side of the band.
  const double cut = at_top ? r.bottom() - 2 : r.y + 1;
  c.Line(r.x - 12, cut, r.right() + 12, cut, 0.6, true);
}

// --- header -------------------------------------------------------------------

void draw_protocolo(TCanvas& c, const TRect& r, const TDacteView& v) {
  // In contingency, a second barcode and its formatted key replace the portal lines and the
  // protocol.
  if (!v.contingencia.empty()) {
    c.Barcode({r.x + 18, r.y + 3, r.w - 36, r.h - 26}, v.contingencia);
    Cell(c, {r.x, r.bottom() - 21, r.w, 21}, msg::k_dados_cte, FormatarChave(v.contingencia), k_value, Align::center);
    return;
  }
  if (v.mostra_portal) {
    c.Text({r.x + 2, r.y + 3, r.w - 4, 9}, msg::k_portal1, {kit::k_small, Align::center, VAlign::top, false});
    c.Text({r.x + 2, r.y + 12, r.w - 4, 9}, std::string(msg::k_portal2) + msg::k_portal_cte,
           {kit::k_small, Align::center, VAlign::top, false});
  }
  // Title and value of this box both come from the view, so the view decides what it shows.
  Cell(c, {r.x, r.bottom() - 21, r.w, 21}, v.protocolo_titulo, v.protocolo_valor, kit::k_value_bold, Align::center);
}

void draw_emitente(TCanvas& c, const TRect& r, const TDacteView& v) {
  c.Frame(r, k_line);
  const TRect in{r.x + 4, r.y + 4, r.w - 8, r.h - 8};
  // The emitter's name wraps at the inner width but gets at most 24 units of height; its lines
  // start 2 units under it.
  const double name_h = c.TextHeight(v.emit_nome, k_emit_name, in.w);
  c.Text({in.x, in.y, in.w, std::min(name_h, 24.0)}, v.emit_nome, {k_emit_name, Align::center});
  double y = in.y + std::min(name_h, 24.0) + 2;
  for (const std::string& line : v.emit_linhas) {
    // Lines stop once the next 8-unit line would pass the inner bottom, so further lines are
    // dropped rather than drawn over the frame.
    if (y + 8 > in.bottom()) break;
    c.Text({in.x, y, in.w, 8}, line, {k_emit_line, Align::center, VAlign::top, false});
    y += 8;
  }
}

void draw_cabecalho(TCanvas& c, const TRect& r, const TDacteView& v, const TPageInfo& page) {
  // The left column is 36% of the width: the 104-unit emitter box and four 20-unit boxes make 184
  // units, the height k_h_cabecalho gives the header.
  const double left_w = r.w * 0.36;
  const double x = r.x + left_w;
  const double mid_w = r.w - left_w;
  // Left column: emitter, CT-e type, service type and the two lower boxes.
  draw_emitente(c, {r.x, r.y, left_w, 104}, v);
  Cell(c, {r.x, r.y + 104, left_w, 20}, msg::k_tipo_cte, v.tipo_cte);
  Cell(c, {r.x, r.y + 124, left_w, 20}, msg::k_tipo_servico, v.tipo_servico);
  Cell(c, {r.x, r.y + 144, left_w, 20}, v.caixa1_titulo, v.caixa1_valor);
  Cell(c, {r.x, r.y + 164, left_w, 20}, v.caixa2_titulo, v.caixa2_valor);
  // Title, modal and page.
  const TRect row1{x, r.y, mid_w, 26};
  const std::vector<double> w1{0.55, 0.30, 0.15};
  const TRect title = Column(row1, w1, 0);
  c.Frame(title, k_line);
  // The subtitle starts below the title's measured line, so the two never overlap.
  const TFont fonte_titulo{10, Weight::bold};
  const std::string_view titulo = v.os ? msg::k_dacte_os : msg::k_dacte;
  // Measured at the title box's inner width, so the subtitle gets exactly the rest of the 26-unit
  // row.
  const double altura_titulo = c.TextHeight(titulo, fonte_titulo, title.w - 4);
  c.Text({title.x + 2, title.y + 1, title.w - 4, altura_titulo}, titulo,
         {fonte_titulo, Align::center, VAlign::top, false});
  const double y_subtitulo = title.y + 1 + altura_titulo;
  c.Text({title.x + 2, y_subtitulo, title.w - 4, title.y + title.h - y_subtitulo},
         v.os ? msg::k_dacte_os_subtitulo : msg::k_dacte_subtitulo,
         {TFont{5, Weight::bold}, Align::center, VAlign::top, true});
  Cell(c, Column(row1, w1, 1), msg::k_modal, v.modal, kit::k_value_bold, Align::center);
  Cell(c, Column(row1, w1, 2), msg::k_folha, std::to_string(page.number) + "/" + std::to_string(page.count), k_value,
       Align::center);
  const TRect row2{x, r.y + 26, mid_w, 22};
  const std::vector<double> w2{0.10, 0.09, 0.19, 0.29, 0.33};
  Cell(c, Column(row2, w2, 0), msg::k_modelo, v.modelo, k_value, Align::center);
  Cell(c, Column(row2, w2, 1), msg::k_serie, v.serie, k_value, Align::center);
  Cell(c, Column(row2, w2, 2), msg::k_numero, v.numero, k_value, Align::center);
  Cell(c, Column(row2, w2, 3), msg::k_data_hora_emissao, v.emissao, k_value, Align::center);
  Cell(c, Column(row2, w2, 4), msg::k_suframa, v.suframa, k_value, Align::center);
  // Access key barcode, key, portal lines and protocol; the QR code beside them.
  const bool qr = !v.qrcode.empty();
  // With a QR code the code column gives up the QR side plus 4 units for the QR's frame.
  const double code_w = qr ? mid_w - k_qr_side - 4 : mid_w;
  const TRect codes{x, r.y + 48, code_w, r.h - 48};
  c.Frame(codes, k_line);
  // The access-key barcode spans the column minus 18 units on each side and is 50 units high.
  c.Barcode({codes.x + 18, codes.y + 4, codes.w - 36, 50}, v.chave);
  Cell(c, {codes.x, codes.y + 58, codes.w, 20}, msg::k_chave_acesso, v.chave_formatada, kit::k_value_bold,
       Align::center);
  draw_protocolo(c, {codes.x, codes.y + 78, codes.w, codes.h - 78}, v);
  if (qr) {
    const TRect box{r.right() - k_qr_side - 4, r.y + 48, k_qr_side + 4, r.h - 48};
    c.Frame(box, k_line);
    // The QR code is centred vertically in its framed box.
    c.QrCode(box.x + 2, box.y + (box.h - k_qr_side) / 2, k_qr_side, v.qrcode);
  }
}

// --- parties ------------------------------------------------------------------

void party_line(TCanvas& c, double x, double y, double w, const char* caption, const std::string& value,
                double caption_w) {
  c.Text({x, y, caption_w, 9}, caption, {k_caption, Align::left, VAlign::middle, false});
  c.Text({x + caption_w, y, w - caption_w, 9}, value, {kit::k_small, Align::left, VAlign::middle, false});
}

void draw_parte(TCanvas& c, const TRect& r, const TParteView& p) {
  c.Frame(r, k_line);
  // An absent party shows only its title inside its frame.
  if (!p.presente) {
    c.Text({r.x + 2, r.y + 2, r.w - 4, 9}, p.titulo, {k_caption, Align::left, VAlign::middle, false});
    return;
  }
  // Captions take 44 units on the left and 22 on the right, where the second column starts at 62%
  // of the inner width.
  const double x = r.x + 2, w = r.w - 4, cw = 44;
  const double right = w * 0.62;
  // Six lines share the box: in a 60-unit part (60 - 2) / 6 is about 9.67, so lines are 9.5 units
  // apart.
  const double lh = std::min(9.5, (r.h - 2) / 6);
  double y = r.y + 1;
  // The first caption is the party's title, widened to its measured width plus 4 so a long title
  // is not cut.
  const double title_w = std::max(cw, c.TextWidth(p.titulo, k_caption) + 4);
  party_line(c, x, y, w, p.titulo.c_str(), p.nome, title_w);
  y += lh;
  party_line(c, x, y, w, msg::k_endereco, p.endereco, cw);
  y += lh;
  party_line(c, x, y, w, "", p.endereco2, cw);
  y += lh;
  party_line(c, x, y, right, msg::k_municipio, p.municipio, cw);
  party_line(c, x + right, y, w - right, msg::k_cep, p.CEP, 22);
  y += lh;
  party_line(c, x, y, right, msg::k_cnpj_cpf, p.CNPJCPF, cw);
  party_line(c, x + right, y, w - right, "IE", p.IE, 22);
  y += lh;
  party_line(c, x, y, right, msg::k_pais, p.pais, cw);
  party_line(c, x + right, y, w - right, msg::k_fone, p.fone, 22);
}

void draw_partes(TCanvas& c, const TRect& r, const TDacteView& v) {
  const TRect row{r.x, r.y, r.w, 22};
  const std::vector<double> w{0.40, 0.30, 0.30};
  Cell(c, Column(row, w, 0), msg::k_cfop_natureza, v.cfop_natureza);
  Cell(c, Column(row, w, 1), msg::k_origem, v.origem);
  Cell(c, Column(row, w, 2), msg::k_destino, v.destino);
  // Sender and recipient on one row, expediter and receiver on the next, each 60 units high; the
  // taker spans the full width below and takes the rest, 202 - 22 - 120 = 60 units.
  const double half = r.w / 2;
  const double ph = 60;
  draw_parte(c, {r.x, r.y + 22, half, ph}, v.rem);
  draw_parte(c, {r.x + half, r.y + 22, half, ph}, v.dest);
  draw_parte(c, {r.x, r.y + 22 + ph, half, ph}, v.exped);
  draw_parte(c, {r.x + half, r.y + 22 + ph, half, ph}, v.receb);
  draw_parte(c, {r.x, r.y + 22 + 2 * ph, r.w, r.h - 22 - 2 * ph}, v.toma);
}

void draw_toma_os(TCanvas& c, const TRect& r, const TDacteView& v) {
  const TRect row{r.x, r.y, r.w, 22};
  const std::vector<double> w{0.30, 0.40, 0.30};
  Cell(c, Column(row, w, 0), msg::k_inicio_prestacao, v.origem);
  Cell(c, Column(row, w, 1), msg::k_percurso, v.percurso);
  Cell(c, Column(row, w, 2), msg::k_termino_prestacao, v.destino);
  // The taker fills the band under the 22-unit row; with k_h_toma_os of 69 it gets 47 units, and
  // draw_parte spaces its lines (47 - 2) / 6 = 7.5 units apart.
  draw_parte(c, {r.x, r.y + 22, r.w, r.h - 22}, v.toma);
}

// The CT-e Simplificado names the states where the service starts and ends
// (its municipalities are per delivery) above the taker.
void draw_toma_simp(TCanvas& c, const TRect& r, const TDacteView& v) {
  const TRect row{r.x, r.y, r.w, 22};
  const std::vector<double> w{0.5, 0.5};
  Cell(c, Column(row, w, 0), msg::k_uf_inicio, v.origem);
  Cell(c, Column(row, w, 1), msg::k_uf_termino, v.destino);
  draw_parte(c, {r.x, r.y + 22, r.w, r.h - 22}, v.toma);
}

// --- cargo, values ----------------------------------------------------------------

void draw_carga(TCanvas& c, const TRect& r, const TDacteView& v) {
  const TRect row1{r.x, r.y, r.w, 22};
  const std::vector<double> w1{0.40, 0.35, 0.25};
  Cell(c, Column(row1, w1, 0), msg::k_produto_predominante, v.produto);
  Cell(c, Column(row1, w1, 1), msg::k_outras_caract, v.outras_caract);
  Cell(c, Column(row1, w1, 2), msg::k_valor_mercadoria, v.valor_mercadoria, k_value, Align::right);
  const TRect row2{r.x, r.y + 22, r.w, 22};
  const std::vector<double> w2{0.16, 0.16, 0.16, 0.16, 0.36};
  Cell(c, Column(row2, w2, 0), msg::k_peso_bruto, v.peso_bruto, k_value, Align::right);
  Cell(c, Column(row2, w2, 1), msg::k_peso_bc, v.peso_bc, k_value, Align::right);
  Cell(c, Column(row2, w2, 2), msg::k_peso_aferido, v.peso_aferido, k_value, Align::right);
  Cell(c, Column(row2, w2, 3), msg::k_cubagem, v.cubagem, k_value, Align::right);
  Cell(c, Column(row2, w2, 4), msg::k_qtde_volumes, v.volumes);
  // The insurance table fills what is left under the two 22-unit rows.
  kit::Tabela(c, {r.x, r.y + 44, r.w, r.h - 44}, v.seguros);
}

void draw_valores(TCanvas& c, const TRect& r, const TDacteView& v) {
  TitleBar(c, {r.x, r.y, r.w, k_title_height}, msg::k_componentes);
  const double top = r.y + k_title_height;
  const double comp_h = 75;
  const TRect comp{r.x, top, r.w, comp_h};
  const std::vector<double> w{1, 1, 1, 1};
  // Captions go in the first three of four equal-weight columns; the fourth holds the two totals.
  for (int col = 0; col < 3; ++col) {
    const TRect cr = Column(comp, w, static_cast<std::size_t>(col));
    c.Frame(cr, k_line);
    c.Text({cr.x + 2, cr.y + 1, cr.w / 2, 8}, msg::k_nome, {k_caption, Align::left, VAlign::top, false});
    c.Text({cr.x + cr.w / 2, cr.y + 1, cr.w / 2 - 2, 8}, msg::k_valor, {k_caption, Align::right, VAlign::top, false});
  }
  // At most 12 components: they fill across the three columns, then down, 10 units per row; the
  // 8th (i = 7) goes in column 1, 30 units under the column's top.
  for (std::size_t i = 0; i < v.componentes.size() && i < 12; ++i) {
    const TRect cr = Column(comp, w, i % 3);
    const double y = cr.y + 10 + static_cast<double>(i / 3) * 10;
    c.Text({cr.x + 2, y, cr.w * 0.62, 10}, v.componentes[i].first, {kit::k_small, Align::left, VAlign::middle, false});
    c.Text({cr.x + cr.w * 0.62, y, cr.w * 0.38 - 2, 10}, v.componentes[i].second,
           {kit::k_small, Align::right, VAlign::middle, false});
  }
  const TRect tot = Column(comp, w, 3);
  Cell(c, {tot.x, tot.y, tot.w, comp_h / 2}, msg::k_valor_total_servico, v.valor_total, kit::k_value_bold, Align::right);
  Cell(c, {tot.x, tot.y + comp_h / 2, tot.w, comp_h / 2}, msg::k_valor_receber, v.valor_receber, kit::k_value_bold,
       Align::right);
  const double imp_top = top + comp_h;
  TitleBar(c, {r.x, imp_top, r.w, k_title_height}, msg::k_imposto);
  // The ICMS row takes what the 117-unit block leaves after the components and two title bars,
  // even when the band is the taller federal one.
  const TRect row{r.x, imp_top + k_title_height, r.w, k_h_valores - comp_h - 2 * k_title_height};
  std::vector<double> iw{0.36, 0.14, 0.12, 0.14, 0.12};
  // The ICMS ST column is added as a sixth weight only when the view asks for it.
  if (v.mostra_icms_st) iw.push_back(0.12);
  Cell(c, Column(row, iw, 0), msg::k_sit_trib, v.sit_trib);
  Cell(c, Column(row, iw, 1), msg::k_base_calculo, v.base_calculo, k_value, Align::right);
  Cell(c, Column(row, iw, 2), msg::k_aliq_icms, v.aliq_icms, k_value, Align::right);
  Cell(c, Column(row, iw, 3), msg::k_valor_icms, v.valor_icms, k_value, Align::right);
  Cell(c, Column(row, iw, 4), msg::k_red_bc, v.red_bc, k_value, Align::right);
  if (v.mostra_icms_st) Cell(c, Column(row, iw, 5), msg::k_icms_st, v.icms_st, k_value, Align::right);
  if (v.impostos_federais) {
    // Federal taxes fill the band under the ICMS row; in the 144-unit band they get the 27 units
    // the smaller block lacks.
    const TRect fed{r.x, row.bottom(), r.w, r.bottom() - row.bottom()};
    const std::vector<double> fw{1, 1, 1, 1, 1};
    Cell(c, Column(fed, fw, 0), msg::k_valor_pis, v.pis, k_value, Align::right);
    Cell(c, Column(fed, fw, 1), msg::k_valor_cofins, v.cofins, k_value, Align::right);
    Cell(c, Column(fed, fw, 2), msg::k_valor_ir, v.ir, k_value, Align::right);
    Cell(c, Column(fed, fw, 3), msg::k_valor_inss, v.inss, k_value, Align::right);
    Cell(c, Column(fed, fw, 4), msg::k_valor_csll, v.csll, k_value, Align::right);
  }
}

// The tax reform's IBS and CBS: one row under the ICMS block, where the tax
// information of the document is.
void draw_ibscbs(TCanvas& c, const TRect& r, const TDacteView& v) {
  TitleBar(c, {r.x, r.y, r.w, k_title_height}, msg::k_ibscbs);
  const TRect row{r.x, r.y + k_title_height, r.w, r.h - k_title_height};
  // Ten column weights that sum to 1.
  const std::vector<double> w{0.06, 0.09, 0.11, 0.09, 0.10, 0.10, 0.10, 0.09, 0.11, 0.15};
  Cell(c, Column(row, w, 0), msg::k_ibscbs_cst, v.ibscbs_cst);
  Cell(c, Column(row, w, 1), msg::k_ibscbs_class_trib, v.ibscbs_class_trib);
  Cell(c, Column(row, w, 2), msg::k_base_calculo, v.ibscbs_base, k_value, Align::right);
  Cell(c, Column(row, w, 3), msg::k_ibs_uf_aliq, v.ibs_uf_aliq, k_value, Align::right);
  Cell(c, Column(row, w, 4), msg::k_ibs_uf_valor, v.ibs_uf_valor, k_value, Align::right);
  Cell(c, Column(row, w, 5), msg::k_ibs_mun_aliq, v.ibs_mun_aliq, k_value, Align::right);
  Cell(c, Column(row, w, 6), msg::k_ibs_mun_valor, v.ibs_mun_valor, k_value, Align::right);
  Cell(c, Column(row, w, 7), msg::k_cbs_aliq, v.cbs_aliq, k_value, Align::right);
  Cell(c, Column(row, w, 8), msg::k_cbs_valor, v.cbs_valor, k_value, Align::right);
  Cell(c, Column(row, w, 9), msg::k_total_dfe, v.total_dfe, kit::k_value_bold, Align::right);
}

// --- originating documents ---------------------------------------------------------

const std::vector<double> k_doc_cols{0.16, 0.40, 0.44};

// Draws rows first to first + count - 1; row r holds documents 2r on the left and 2r + 1 on the
// right.
void draw_documentos(TCanvas& c, const TRect& r, const TDacteView& v, int first, int count) {
  TitleBar(c, {r.x, r.y, r.w, k_title_height}, msg::k_docs_originarios);
  const TRect body{r.x, r.y + k_title_height, r.w, r.h - k_title_height};
  c.Frame(body, k_line);
  const double half = r.w / 2;
  c.Line(r.x + half, body.y, r.x + half, body.bottom(), k_line);
  for (int side = 0; side < 2; ++side) {
    const TRect head{r.x + side * half, body.y, half, 9};
    // Documents given by key get type and key captions; otherwise the captions are type, issuer
    // CNPJ/CPF and series/number, laid out with k_doc_cols.
    if (v.docs_chave) {
      const std::vector<double> w{0.16, 0.84};
      c.Text(Column({head.x + 2, head.y + 1, head.w - 4, 8}, w, 0), msg::k_tp_doc, {k_caption});
      c.Text(Column({head.x + 2, head.y + 1, head.w - 4, 8}, w, 1), msg::k_chave_dfe, {k_caption});
    } else {
      c.Text(Column({head.x + 2, head.y + 1, head.w - 4, 8}, k_doc_cols, 0), msg::k_tp_doc, {k_caption});
      c.Text(Column({head.x + 2, head.y + 1, head.w - 4, 8}, k_doc_cols, 1), msg::k_cnpj_cpf_emitente, {k_caption});
      c.Text(Column({head.x + 2, head.y + 1, head.w - 4, 8}, k_doc_cols, 2), msg::k_serie_nro, {k_caption});
    }
  }
  c.Line(r.x, body.y + 9, r.right(), body.y + 9, 0.3);
  const int total = static_cast<int>(v.documentos.size());
  for (int row = 0; row < count; ++row) {
    const double y = body.y + 9 + row * k_doc_row;
    for (int side = 0; side < 2; ++side) {
      // Example: with first 3, row 1's right side reads document 9; when the count is odd the last
      // row has no right-hand entry.
      const int index = 2 * (first + row) + side;
      if (index >= total) break;
      const TDocOrigView& d = v.documentos[static_cast<std::size_t>(index)];
      const TRect cell{r.x + side * half + 2, y, half - 4, k_doc_row};
      const TTextStyle st{kit::k_small, Align::left, VAlign::middle, false};
      c.Text(Column(cell, k_doc_cols, 0), d.tipo, st);
      // A document without a number lets its text span the second and third columns.
      if (d.numero.empty()) {
        const TRect doc = Column(cell, k_doc_cols, 1);
        c.Text({doc.x, y, cell.right() - doc.x, k_doc_row}, d.documento, st);
      } else {
        c.Text(Column(cell, k_doc_cols, 1), d.documento, st);
        c.Text(Column(cell, k_doc_cols, 2), d.numero, st);
      }
    }
  }
}

// --- observations, reserved fields, footer --------------------------------------

double altura_observacoes(TCanvas& c, const TDacteView& v, double width) {
  // Measured at the same inner width, 6 units of padding less, that draw_observacoes uses.
  const double text = c.TextHeight(v.observacoes, k_obs_font, width - 6);
  const double status = v.status.empty() ? 0 : c.TextHeight(v.status, k_status_font, width - 6) + 6;
  // The block never drops below its fixed minimum: 70 units, or the larger of 68 and 70 when a
  // status is shown.
  const double min = v.status.empty() ? k_h_observacoes : std::max(k_h_observacoes_status, k_h_observacoes);
  // Otherwise it is the title bar, 3 units above and below, the text, and the status with its 6
  // units of spacing.
  return std::max(min, k_title_height + 3 + text + status + 3);
}

void draw_observacoes(TCanvas& c, const TRect& r, const TDacteView& v) {
  TitleBar(c, {r.x, r.y, r.w, k_title_height}, msg::k_observacoes);
  const TRect body{r.x, r.y + k_title_height, r.w, r.h - k_title_height};
  c.Frame(body, k_line);
  c.Text({body.x + 3, body.y + 3, body.w - 6, body.h - 4}, v.observacoes, {k_obs_font});
  if (!v.status.empty()) {
    // The status is measured and then drawn in gray 0.25, ending 4 units above the body's bottom.
    const double h = c.TextHeight(v.status, k_status_font, body.w - 6);
    c.Text({body.x + 3, body.bottom() - h - 4, body.w - 6, h}, v.status,
           {k_status_font, Align::center, VAlign::top, true, 0.25});
  }
}

double altura_reservado(TCanvas& c, const TDacteView& v, double width) {
  // Each text is measured at its column's inner width (60% and 40% of the width, less 6 units);
  // the block is the taller text plus 20 units, but never under 69.
  const double a = c.TextHeight(v.uso_emissor, kit::k_small, width * 0.6 - 6);
  const double b = c.TextHeight(v.reservado_fisco, kit::k_small, width * 0.4 - 6);
  return std::max(k_h_reservado, std::max(a, b) + 20);
}

void draw_reservado(TCanvas& c, const TRect& r, const TDacteView& v) {
  const std::vector<double> w{0.6, 0.4};
  const TRect a = Column(r, w, 0), b = Column(r, w, 1);
  TitleBar(c, {a.x, a.y, a.w, k_title_height}, msg::k_uso_emissor);
  TitleBar(c, {b.x, b.y, b.w, k_title_height}, msg::k_reservado_fisco);
  c.Frame({a.x, a.y + k_title_height, a.w, a.h - k_title_height}, k_line);
  c.Frame({b.x, b.y + k_title_height, b.w, b.h - k_title_height}, k_line);
  c.Text({a.x + 3, a.y + k_title_height + 2, a.w - 6, a.h - k_title_height - 3}, v.uso_emissor, {kit::k_small});
  c.Text({b.x + 3, b.y + k_title_height + 2, b.w - 6, b.h - k_title_height - 3}, v.reservado_fisco, {kit::k_small});
}

void draw_rodape(TCanvas& c, const TRect& r, const TDacteView& v) {
  // 5.5 pt italic sans for both footer texts, the printing note on the left and the system name on
  // the right.
  const TFont f{5.5, Weight::regular, Family::sans, true};
  c.Text({r.x, r.y + 2, r.w / 2, 10}, v.rodape_impressao, {f, Align::left, VAlign::top, false});
  c.Text({r.x + r.w / 2, r.y + 2, r.w / 2, 10}, v.sistema, {f, Align::right, VAlign::top, false});
}

// --- assembly ---------------------------------------------------------------------

TBand fixed(double h, TDrawBand draw) {
  // A band with a height and a draw function and no rows.
  TBand b;
  b.height = h;
  b.draw = std::move(draw);
  return b;
}

TBand grade(double h, const TGrade& g) {
  // A grid with no rows and no title gives a default TBand.
  if (g.linhas.empty() && g.titulo.empty()) return {};
  // The lambda holds g by reference; g is part of the view, which outlives Render.
  return fixed(h, [&g](TCanvas& c, const TRect& r, const TPageInfo&) { kit::Grade(c, r, g); });
}

TBand tabela(double h, const TTabela& t) {
  // A table without rows gives a default TBand, even when it has a title.
  if (t.linhas.empty()) return {};
  return fixed(h, [&t](TCanvas& c, const TRect& r, const TPageInfo&) { kit::Tabela(c, r, t); });
}

// The deliveries of a CT-e Simplificado: title and captions, then one row per
// det, continuing on the next page under the repeated captions.
TBand entregas(const TDacteView& v) {
  TBand b;
  // A band of rows: one row per delivery, and a least height of the head plus one row.
  b.rows = static_cast<int>(v.entregas.linhas.size());
  b.row_height = kit::k_row_height;
  b.head_height = k_title_height + 8.5;
  b.height = b.head_height + b.row_height;
  b.draw_rows = [&v](TCanvas& c, const TRect& r, int first, int count, const TPageInfo&) {
    // Each call draws a copy of the table that holds only rows first to first + count - 1.
    TTabela parte = v.entregas;
    parte.linhas.assign(v.entregas.linhas.begin() + first,
                        v.entregas.linhas.begin() + first + count);
    kit::Tabela(c, r, parte);
  };
  return b;
}

// first offsets the rows so a continuation band starts where page 1 stopped; min_height is the
// height the band takes on page 1.
TBand documentos(const TDacteView& v, int first, int rows, double min_height, bool break_before) {
  TBand b;
  b.height = min_height;
  b.rows = rows;
  b.row_height = k_doc_row;
  b.head_height = k_doc_head;
  b.break_before = break_before;
  b.draw_rows = [&v, first](TCanvas& c, const TRect& r, int f, int n, const TPageInfo&) {
    // f counts from this band's own first row, so first + f is the row in the whole document list.
    draw_documentos(c, r, v, first + f, n);
  };
  return b;
}

} // namespace

// Builds the bands, renders them and finishes the PDF; before rendering, the canvas also measures
// the observations and reserved blocks.
TPdf DesenharDacte(const TDacteView& v) {
  TCanvas canvas;
  canvas.SetMetadata(v.titulo_pdf, v.palavras_chave, v.sistema);
  const double W = TReport::ContentWidth();
  TReport report;
  double page1 = 0;  // height of everything but the documents on page 1
  // Headers count toward page1 even when they repeat on every page, since they take room on page 1
  // too.
  auto header = [&](TBand b, PageRule rule) {
    page1 += b.height;
    report.AddHeader(std::move(b), rule);
  };
  std::vector<TBand> before, after;
  auto add = [&](std::vector<TBand>& list, TBand b) {
    // Bands with no positive height are skipped and not counted.
    if (b.height <= 0) return;
    page1 += b.height;
    list.push_back(std::move(b));
  };
  // Both stubs are drawn at the top of page 1 only; the air stub gets a taller band.
  if (v.canhoto)
    header(fixed(k_h_canhoto, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_canhoto(c, r, v, true); }),
           PageRule::first_page);
  if (v.canhoto_aereo)
    header(fixed(k_h_canhoto_aereo,
                 [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_canhoto(c, r, v, true); }),
           PageRule::first_page);
  header(fixed(k_h_cabecalho,
               [&v](TCanvas& c, const TRect& r, const TPageInfo& p) { draw_cabecalho(c, r, v, p); }),
         PageRule::every_page);

  // A normal CT-e gets the parties block; os and simplificado each add their own taker block of
  // k_h_toma_os height.
  if (!v.os && !v.simplificado)
    add(before, fixed(k_h_partes, [&v](TCanvas& c, const TRect& r, const TPageInfo&) {
          draw_partes(c, r, v);
        }));
  if (v.os)
    add(before, fixed(k_h_toma_os, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_toma_os(c, r, v); }));
  if (v.simplificado)
    add(before, fixed(k_h_toma_os, [&v](TCanvas& c, const TRect& r, const TPageInfo&) {
          draw_toma_simp(c, r, v);
        }));
  if (v.carga) add(before, fixed(k_h_carga, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_carga(c, r, v); }));
  add(before, tabela(k_h_complemento, v.complementados));
  add(before, tabela(k_h_perigosos, v.perigosos));
  if (v.simplificado) {
    TBand b = entregas(v);
    // The band's height is only the head plus one row; this adds the rest so that, after add adds
    // b.height, page1 holds head + rows * row height. With 5 deliveries that is the head plus 5
    // rows.
    page1 += b.head_height + b.rows * b.row_height - b.height;
    add(before, std::move(b));
  }
  if (v.os) add(before, fixed(k_h_servico_os, [&v](TCanvas& c, const TRect& r, const TPageInfo&) {
                  kit::Tabela(c, r, v.servicos_os);
                }));
  // The values block is taller when federal taxes are shown.
  add(before, fixed(v.impostos_federais ? k_h_valores_federais : k_h_valores,
                    [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_valores(c, r, v); }));
  if (v.ibscbs)
    add(before, fixed(k_h_ibscbs, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_ibscbs(c, r, v); }));

  add(after, grade(k_h_anulacao, v.anulacao));
  add(after, grade(k_h_fluxo, v.fluxo));
  add(after, fixed(altura_observacoes(canvas, v, W),
                   [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_observacoes(c, r, v); }));
  add(after, tabela(k_h_veiculos, v.veiculos_novos));
  if (v.bloco_seguros)
    add(after, fixed(k_h_seguros, [&v](TCanvas& c, const TRect& r, const TPageInfo&) {
          TTabela t = v.seguros;
          t.titulo = msg::k_seguro_viagem;
          kit::Tabela(c, r, t);
        }));
  add(after, grade(k_h_rodo, v.rodo));
  add(after, grade(k_h_lotacao, v.rodo_lotacao));
  add(after, grade(k_h_aereo, v.aereo));
  add(after, grade(k_h_aquav, v.aquav));
  add(after, fixed(altura_reservado(canvas, v, W),
                   [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_reservado(c, r, v); }));
  add(after, fixed(k_h_rodape, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_rodape(c, r, v); }));
  if (v.canhoto_rodape)
    add(after, fixed(k_h_canhoto_rodape,
                     [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_canhoto(c, r, v, false); }));

  // The documents block takes what page 1 leaves free; rows beyond it continue
  // on further pages under the repeated header.
  const int rows = static_cast<int>((v.documentos.size() + 1) / 2);
  // page1 is complete only once every other band is known; 0.5 unit is kept as slack. rows is
  // documents over two rounded up, so 5 documents make 3 rows.
  const double free = TReport::ContentHeight() - page1 - 0.5;
  // The block never gets less than 81 units, even when page 1 is already full.
  const double docs_h = std::max(k_h_documentos, free);
  // Rows that fit under the head: if docs_h - k_doc_head is 95, floor(9.5) gives 9 rows; never
  // negative.
  const int fit = std::max(0, static_cast<int>(std::floor((docs_h - k_doc_head) / k_doc_row)));
  const int first_rows = std::min(rows, fit);
  for (TBand& b : before) report.AddBody(std::move(b));
  report.AddBody(documentos(v, 0, first_rows, docs_h, false));
  for (TBand& b : after) report.AddBody(std::move(b));
  // Rows that did not fit go in a second band with no least height and break_before set, added
  // after every other body band.
  if (rows > first_rows) report.AddBody(documentos(v, first_rows, rows - first_rows, 0, true));

  TPdf out;
  // Finish comes after Render because it closes the PDF and frees the drawing handles.
  out.paginas = report.Render(canvas);
  out.bytes = canvas.Finish();
  return out;
}

} // namespace reports
