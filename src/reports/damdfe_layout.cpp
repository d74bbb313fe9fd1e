/*
 * Draws the DAMDFE PDF from a ready TDamdfeView. Every band's height is worked out from the view
 * before drawing, and the bands are handed to TReport: the header box and document-list captions
 * repeat on every page, while the totals, road or waterway blocks appear on the first page only.
 * The body is a list of document rows that TReport splits across pages, and the observations box
 * is the closing summary. Render must run before Finish, because the canvas collects every page
 * before it emits the bytes.
 */
#include "reports/damdfe_layout.hpp"

#include "reports/layout_kit.hpp"
#include "reports/messages.hpp"
#include "reports/report.hpp"

#include <algorithm>

namespace reports {
namespace {

using kit::Cell;
using kit::Column;
using kit::k_caption;
using kit::k_line;
using kit::k_row_height;
using kit::k_title_height;
using kit::k_value;
using kit::TitleBar;

// k_h_cabecalho covers draw_cabecalho: the emitter box (94) and a gap to the title bar at 96 (24
// high), then the data row at 122 (22 high), ending at 144. In draw_totais the stacked parts add
// up to 2+12+22+56+22+22 = 136, plus the consultation line at +2 that is 10 high, for 148, inside
// the 150.
constexpr double k_h_cabecalho = 144, k_h_totais = 150, k_h_titulos = 19, k_doc_row = 10;
constexpr double k_qr_side = 88;
const TFont k_doc_font{6.3, Weight::regular, Family::mono};

void draw_cabecalho(TCanvas& c, const TRect& r, const TDamdfeView& v, const TPageInfo& page) {
  const bool qr = !v.qrcode.empty();
  // With a QR code, the emitter box gives up k_qr_side plus 8 points of padding, i.e. 96, to the
  // QR box on the right.
  const double emit_w = qr ? r.w - k_qr_side - 8 : r.w;
  const TRect emit{r.x, r.y, emit_w, 94};
  c.Frame(emit, k_line);
  c.Text({emit.x + 6, emit.y + 4, emit.w - 12, 14}, v.emit_nome, {TFont{9.5, Weight::bold}, Align::left, VAlign::top, false});
  double y = emit.y + 18;
  for (const std::string& line : v.emit_linhas) {
    // Lines that would pass the box bottom are dropped. From y+18, 9-point lines fit up to 18+8*9
    // = 90 of the 94 points, so at most 8 lines print.
    if (y + 9 > emit.bottom()) break;
    c.Text({emit.x + 6, y, emit.w - 12, 9}, line, {TFont{6.5}, Align::left, VAlign::top, false});
    y += 9;
  }
  if (qr) {
    const TRect box{r.right() - k_qr_side - 8, r.y, k_qr_side + 8, 94};
    c.Frame(box, k_line);
    c.QrCode(box.x + 4, box.y + 3, k_qr_side, v.qrcode);
  }
  const TRect title{r.x, r.y + 96, r.w, 24};
  c.Frame(title, k_line);
  c.Text({title.x + 6, title.y, 110, title.h}, msg::k_damdfe, {TFont{14, Weight::bold}, Align::left, VAlign::middle, false});
  c.Text({title.x + 116, title.y, title.w - 122, title.h}, msg::k_damdfe_subtitulo,
         {TFont{8.5}, Align::left, VAlign::middle, false});
  const TRect row{r.x, r.y + 122, r.w, 22};
  // The weights add up to 1.00, so the seven cells fill the row exactly.
  const std::vector<double> w{0.09, 0.08, 0.17, 0.09, 0.27, 0.15, 0.15};
  Cell(c, Column(row, w, 0), msg::k_modelo, v.modelo, k_value, Align::center);
  Cell(c, Column(row, w, 1), msg::k_serie, v.serie, k_value, Align::center);
  Cell(c, Column(row, w, 2), msg::k_numero, v.numero, k_value, Align::center);
  // The page number is shown as "number/count", e.g. "2/3".
  Cell(c, Column(row, w, 3), msg::k_folha, std::to_string(page.number) + "/" + std::to_string(page.count), k_value,
       Align::center);
  Cell(c, Column(row, w, 4), msg::k_data_hora_emissao, v.emissao, k_value, Align::center);
  Cell(c, Column(row, w, 5), msg::k_uf_carrega, v.uf_carrega, k_value, Align::center);
  Cell(c, Column(row, w, 6), msg::k_uf_descarga, v.uf_descarga, k_value, Align::center);
}

void draw_totais(TCanvas& c, const TRect& r, const TDamdfeView& v) {
  double y = r.y + 2;
  TitleBar(c, {r.x, y, r.w, 12}, v.modal_titulo);
  y += 12;
  const TRect row{r.x, y, r.w, 22};
  // The weights add up to 1.0; the fourth cell is drawn as an empty frame.
  const std::vector<double> w{0.15, 0.15, 0.2, 0.5};
  Cell(c, Column(row, w, 0), msg::k_qtde_cte, v.qtde_cte, k_value, Align::center);
  Cell(c, Column(row, w, 1), v.qtde_nfe_titulo, v.qtde_nfe, k_value, Align::center);
  Cell(c, Column(row, w, 2), v.peso_titulo, v.peso, k_value, Align::center);
  c.Frame(Column(row, w, 3), k_line);
  y += 22;
  const TRect bars{r.x, y, r.w, 56};
  c.Frame(bars, k_line);
  c.Text({bars.x + 2, bars.y + 1, bars.w - 4, 8}, msg::k_controle_fisco, {k_caption, Align::center});
  // The barcode is inset 90 points on each side of the 56-point strip, below the 9-point caption.
  c.Barcode({bars.x + 90, bars.y + 9, bars.w - 180, 44}, v.chave);
  y += 56;
  Cell(c, {r.x, y, r.w, 22}, msg::k_chave_acesso, v.chave_formatada, kit::k_value_bold, Align::center);
  y += 22;
  const TRect prot{r.x, y, r.w, 22};
  // When a contingency warning is present, it takes the place of the protocol value, and the
  // caption is drawn by hand over the filled box.
  if (!v.aviso_contingencia.empty()) {
    c.Fill(prot, 0);
    c.Text({prot.x + 2, prot.y + 1, prot.w - 4, 8}, msg::k_protocolo_mdfe, {k_caption, Align::left, VAlign::top, false, 1});
    c.Text({prot.x + 2, prot.y + 8, prot.w - 4, 13}, v.aviso_contingencia,
           {TFont{6.8, Weight::bold}, Align::center, VAlign::middle, false, 1});
  } else {
    Cell(c, prot, msg::k_protocolo_mdfe, v.protocolo, kit::k_value_bold, Align::center);
  }
  y += 22;
  c.Text({r.x + 2, y + 2, r.w - 4, 10}, v.consulta, {TFont{6.5}, Align::center, VAlign::top, false});
}

// A titled table of fixed columns under a small caption bar.
double table_height(std::size_t rows) { return 10 + 9 + static_cast<double>(std::max<std::size_t>(rows, 1)) * k_row_height; }

template <std::size_t N>
void small_table(TCanvas& c, const TRect& r, const std::string& title, const std::vector<std::string>& cols,
                 const std::vector<std::array<std::string, N>>& rows) {
  TTabela t;
  t.titulo = title;
  t.colunas = cols;
  // All columns get the same weight, so they share the width equally.
  t.pesos.assign(cols.size(), 1);
  for (const auto& row : rows) t.linhas.emplace_back(row.begin(), row.end());
  kit::Tabela(c, r, t);
}

struct RodoHeights {
  double left, right, seguro;
};

RodoHeights rodo_heights(const TDamdfeView& v) {
  // The left column stacks vehicles over toll vouchers, the right column holds the drivers, and
  // the insurers span the full width below both.
  return {table_height(v.veiculos.size()) + table_height(v.vale_pedagio.size()), table_height(v.condutores.size()),
          table_height(v.seguradoras.size())};
}

void draw_rodo(TCanvas& c, const TRect& r, const TDamdfeView& v) {
  const RodoHeights h = rodo_heights(v);
  const double top = r.y + 2;
  // `main` is the taller column. The toll-voucher table is stretched to main - vh, so both columns
  // end at the same line before the insurers table.
  const double main = std::max(h.left, h.right);
  const double half = r.w * 0.55;
  const double vh = table_height(v.veiculos.size());
  small_table(c, {r.x, top, half, vh}, msg::k_veiculo, {msg::k_placa_mdfe, msg::k_rntrc}, v.veiculos);
  small_table(c, {r.x, top + vh, half, main - vh}, msg::k_vale_pedagio_mdfe,
              {msg::k_resp_cnpj, msg::k_forn_cnpj, msg::k_n_comprovante}, v.vale_pedagio);
  small_table(c, {r.x + half, top, r.w - half, main}, msg::k_condutor, {msg::k_cpf, msg::k_nome_mdfe}, v.condutores);
  small_table(c, {r.x, top + main, r.w, h.seguro}, std::string(msg::k_resp_seguro) + v.seguro_responsavel,
              {msg::k_nome_seguradora_mdfe, msg::k_numero_apolice_mdfe}, v.seguradoras);
}

double aquav_height(const TDamdfeView& v) {
  // The 22-point vessel row, the taller of the two terminal tables, and the 2-point top margin
  // used by draw_aquav.
  return 22 + table_height(std::max(v.terminais_carregamento.size(), v.terminais_descarregamento.size())) + 2;
}

void draw_aquav(TCanvas& c, const TRect& r, const TDamdfeView& v) {
  const TRect row{r.x, r.y + 2, r.w, 22};
  const std::vector<double> w{0.3, 0.7};
  Cell(c, Column(row, w, 0), msg::k_cod_embarcacao, v.embarcacao_codigo);
  Cell(c, Column(row, w, 1), msg::k_nome_embarcacao, v.embarcacao_nome);
  // The terminal tables fill whatever the band leaves below the vessel row.
  const double th = r.bottom() - row.bottom();
  small_table(c, {r.x, row.bottom(), r.w / 2, th}, "", {msg::k_codigo_mdfe, msg::k_terminal_carregamento},
              v.terminais_carregamento);
  small_table(c, {r.x + r.w / 2, row.bottom(), r.w / 2, th}, "", {msg::k_codigo_mdfe, msg::k_terminal_descarregamento},
              v.terminais_descarregamento);
}

// Relative widths of the type, CNPJ/CPF and series-number captions within each half of the page.
const std::vector<double> k_doc_cols{0.22, 0.40, 0.38};

void draw_titulos(TCanvas& c, const TRect& r) {
  TitleBar(c, {r.x, r.y + 2, r.w, k_title_height}, msg::k_relacao_docs);
  const double half = r.w / 2;
  // The captions are drawn once per half because each body row holds up to two documents side by
  // side.
  for (int side = 0; side < 2; ++side) {
    const TRect head{r.x + side * half + 2, r.y + 2 + k_title_height, half - 4, 7};
    c.Text(Column(head, k_doc_cols, 0), msg::k_tp_doc_mdfe, {k_caption});
    c.Text(Column(head, k_doc_cols, 1), msg::k_cnpj_cpf_emitente_mdfe, {k_caption});
    c.Text(Column(head, k_doc_cols, 2), msg::k_serie_nro_mdfe, {k_caption});
  }
  c.Line(r.x, r.bottom(), r.right(), r.bottom(), k_line);
}

// One printed row: a municipality line or up to two documents.
struct DocRow {
  std::string municipio;
  std::string left, right;
};

// A group adds a municipality line only when it has a name, then its documents two per row. An odd
// count leaves the right slot empty, e.g. 3 documents give (d0,d1) and (d2,"").
std::vector<DocRow> doc_rows(const TDamdfeView& v) {
  std::vector<DocRow> rows;
  for (const TGrupoDocsView& g : v.grupos) {
    if (!g.municipio.empty()) rows.push_back({g.municipio, "", ""});
    for (std::size_t i = 0; i < g.docs.size(); i += 2)
      rows.push_back({"", g.docs[i], i + 1 < g.docs.size() ? g.docs[i + 1] : ""});
  }
  return rows;
}

double observacao_height(TCanvas& c, const TDamdfeView& v, double width) {
  // The text is measured at width - 8, the same width draw_observacao gives it, so the measured
  // height matches the drawn text.
  const double text = c.TextHeight(v.observacao, TFont{6.5}, width - 8);
  double status = 0;
  if (!v.status1.empty()) status += 16;
  if (!v.status2.empty()) status += 16;
  // 12 points for the caption, the measured text, 16 per status line and 30 for the footer and
  // margins, with a floor of 96 points.
  return std::max(96.0, 12 + text + status + 30);
}

void draw_observacao(TCanvas& c, const TRect& r, const TDamdfeView& v) {
  const TRect box{r.x, r.y + 2, r.w, r.h - 20};
  c.Frame(box, k_line);
  c.Text({box.x + 3, box.y + 1, box.w - 6, 9}, msg::k_observacao_mdfe, {TFont{6, Weight::bold}});
  c.Text({box.x + 4, box.y + 11, box.w - 8, box.h - 12}, v.observacao, {TFont{6.5}});
  // The status texts stack upward from the box bottom, with status2 lowest and status1 above it.
  double y = box.bottom() - 4;
  const TTextStyle st{TFont{11, Weight::bold}, Align::center, VAlign::top, false, 0.25};
  if (!v.status2.empty()) {
    y -= 16;
    c.Text({box.x, y, box.w, 16}, v.status2, st);
  }
  if (!v.status1.empty()) {
    y -= 16;
    c.Text({box.x, y, box.w, 16}, v.status1, st);
  }
  const TFont f{5.5, Weight::regular, Family::sans, true};
  // The print time and system texts go in the 20 points that lie below the frame.
  c.Text({r.x, r.bottom() - 14, r.w / 2, 10}, v.impressao, {f, Align::left, VAlign::top, false});
  c.Text({r.x + r.w / 2, r.bottom() - 14, r.w / 2, 10}, v.sistema, {f, Align::right, VAlign::top, false});
}

TBand fixed(double h, TDrawBand draw) {
  TBand b;
  b.height = h;
  b.draw = std::move(draw);
  return b;
}

} // namespace

TPdf DesenharDamdfe(const TDamdfeView& v) {
  TCanvas canvas;
  canvas.SetMetadata(v.titulo_pdf, v.palavras_chave, v.sistema);
  const double W = TReport::ContentWidth();
  TReport report;
  // The header box repeats on every page, while the totals and modal blocks print only on the
  // first page.
  report.AddHeader(fixed(k_h_cabecalho, [&v](TCanvas& c, const TRect& r, const TPageInfo& p) { draw_cabecalho(c, r, v, p); }),
                   PageRule::every_page);
  report.AddHeader(fixed(k_h_totais, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_totais(c, r, v); }),
                   PageRule::first_page);
  if (v.rodo) {
    const RodoHeights h = rodo_heights(v);
    // The extra 2 points match the top offset that draw_rodo starts from.
    report.AddHeader(fixed(std::max(h.left, h.right) + h.seguro + 2,
                           [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_rodo(c, r, v); }),
                     PageRule::first_page);
  }
  if (v.aquav)
    report.AddHeader(fixed(aquav_height(v), [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_aquav(c, r, v); }),
                     PageRule::first_page);
  report.AddHeader(fixed(k_h_titulos, [](TCanvas& c, const TRect& r, const TPageInfo&) { draw_titulos(c, r); }),
                   PageRule::every_page);

  // The rows are held by a shared_ptr so that the copy captured by draw_rows keeps them alive for
  // as long as the band exists.
  const auto rows = std::make_shared<std::vector<DocRow>>(doc_rows(v));
  TBand list;
  list.rows = static_cast<int>(rows->size());
  list.row_height = k_doc_row;
  // TReport passes the index of the first row and the count that fit on the current page. Drawing
  // starts at the band top for each page, so `i` runs from zero.
  list.draw_rows = [rows](TCanvas& c, const TRect& r, int first, int count, const TPageInfo&) {
    const double half = r.w / 2;
    for (int i = 0; i < count; ++i) {
      const DocRow& row = (*rows)[static_cast<std::size_t>(first + i)];
      const double y = r.y + i * k_doc_row;
      // Municipality rows span the full width in bold and skip both document slots.
      if (!row.municipio.empty()) {
        c.Text({r.x + 2, y, r.w - 4, k_doc_row}, row.municipio, {TFont{6.5, Weight::bold}, Align::left, VAlign::middle, false});
        continue;
      }
      c.Text({r.x + 2, y, half - 4, k_doc_row}, row.left, {k_doc_font, Align::left, VAlign::middle, false});
      c.Text({r.x + half + 2, y, half - 4, k_doc_row}, row.right, {k_doc_font, Align::left, VAlign::middle, false});
    }
  };
  report.AddBody(std::move(list));
  // The summary height is measured with the same canvas, before rendering starts.
  report.SetSummary(fixed(observacao_height(canvas, v, W),
                          [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_observacao(c, r, v); }));
  TPdf out;
  // Render must come before Finish, since Finish turns the pages collected on the canvas into the
  // PDF bytes.
  out.paginas = report.Render(canvas);
  out.bytes = canvas.Finish();
  return out;
}

} // namespace reports
