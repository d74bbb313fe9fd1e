/*
 * Draws the CT-e event print as a sequence of report bands. A title header repeats on every page,
 * followed by body bands for the CT-e identification, the emitter, the service taker, the event
 * data and the description block. A row band for corrections, when there are any, and the footer
 * come last. Heights are fixed, except the description block, which is measured with the same
 * canvas before rendering. The correction table is a row band so it can be split across pages.
 * Each body band leaves a 4-point gap at its top.
 */
#include "reports/evento_layout.hpp"

#include "reports/layout_kit.hpp"
#include "reports/messages.hpp"
#include "reports/report.hpp"

#include <algorithm>

namespace reports {
namespace {

using kit::Cell;
using kit::Column;
using kit::k_line;
using kit::k_title_height;
using kit::k_value;
using kit::TitleBar;

const TFont k_desc_font{6.5, Weight::regular, Family::mono};

// Wraps a fixed-height band around a drawing callback.
TBand fixed(double h, TDrawBand draw) {
  TBand b;
  b.height = h;
  b.draw = std::move(draw);
  return b;
}

void draw_titulo(TCanvas& c, const TRect& r, const TEventoView& v) {
  // The frame stops 4 points short, leaving a gap before the first body band.
  c.Frame({r.x, r.y, r.w, r.h - 4}, k_line);
  c.Text({r.x + 4, r.y + 4, r.w - 8, 16}, v.titulo, {TFont{11, Weight::bold}, Align::center, VAlign::top, false});
  c.Text({r.x + 4, r.y + 21, r.w - 8, 10}, msg::k_ev_sem_valor, {TFont{7}, Align::center, VAlign::top, false});
  c.Text({r.x + 4, r.y + 31, r.w - 8, 10}, msg::k_ev_consulte, {TFont{7, Weight::bold}, Align::center, VAlign::top, false});
}

void draw_documento(TCanvas& c, const TRect& r, const TEventoView& v) {
  TitleBar(c, {r.x, r.y, r.w, k_title_height}, msg::k_ev_cte);
  const double left = r.w * 0.5;
  // The left half holds one 22-point row of four cells. The key cell below fills the remaining
  // height, which is 44 points in a band of title plus 66.
  const TRect row{r.x, r.y + k_title_height, left, 22};
  const std::vector<double> w{0.15, 0.12, 0.28, 0.45};
  Cell(c, Column(row, w, 0), msg::k_modelo, v.modelo, k_value, Align::center);
  Cell(c, Column(row, w, 1), msg::k_serie, v.serie, k_value, Align::center);
  Cell(c, Column(row, w, 2), msg::k_numero, v.numero, k_value, Align::center);
  Cell(c, Column(row, w, 3), msg::k_data_hora_emissao, v.emissao, k_value, Align::center);
  Cell(c, {r.x, row.bottom(), left, r.bottom() - row.bottom()}, msg::k_chave_acesso, v.chave_formatada,
       kit::k_value_bold, Align::center);
  const TRect bars{r.x + left, r.y + k_title_height, r.w - left, r.h - k_title_height};
  c.Frame(bars, k_line);
  // The barcode is drawn only for a 44-character key. Otherwise the frame stays empty.
  if (v.chave.size() == 44) c.Barcode({bars.x + 18, bars.y + 5, bars.w - 36, bars.h - 10}, v.chave);
}

// Three 22-point rows under the title, 66 points in all, which is why these bands are title + 70
// with the 4-point gap.
void draw_parte(TCanvas& c, const TRect& r, const char* title, const TEventoView::TParte& p, const char* doc_caption) {
  TitleBar(c, {r.x, r.y, r.w, k_title_height}, title);
  const TRect row1{r.x, r.y + k_title_height, r.w, 22};
  const std::vector<double> w1{0.72, 0.28};
  Cell(c, Column(row1, w1, 0), msg::k_ev_nome, p.nome);
  Cell(c, Column(row1, w1, 1), doc_caption, p.documento);
  const TRect row2{r.x, row1.bottom(), r.w, 22};
  const std::vector<double> w2{0.5, 0.3, 0.2};
  Cell(c, Column(row2, w2, 0), msg::k_endereco, p.endereco);
  Cell(c, Column(row2, w2, 1), msg::k_ev_bairro, p.bairro);
  Cell(c, Column(row2, w2, 2), msg::k_cep, p.cep);
  const TRect row3{r.x, row2.bottom(), r.w, 22};
  const std::vector<double> w3{0.5, 0.25, 0.25};
  Cell(c, Column(row3, w3, 0), msg::k_municipio, p.municipio);
  Cell(c, Column(row3, w3, 1), msg::k_ev_fone, p.fone);
  Cell(c, Column(row3, w3, 2), msg::k_inscricao_estadual, p.ie);
}

// Two 22-point rows, so its band is title + 44 + 4 = title + 48.
void draw_evento(TCanvas& c, const TRect& r, const TEventoView& v) {
  TitleBar(c, {r.x, r.y, r.w, k_title_height}, v.titulo_evento);
  const TRect row1{r.x, r.y + k_title_height, r.w, 22};
  const std::vector<double> w1{0.12, 0.28, 0.30, 0.12, 0.18};
  Cell(c, Column(row1, w1, 0), msg::k_ev_orgao, v.orgao, k_value, Align::center);
  Cell(c, Column(row1, w1, 1), msg::k_ev_ambiente, v.ambiente);
  Cell(c, Column(row1, w1, 2), msg::k_ev_data, v.data_evento, k_value, Align::center);
  Cell(c, Column(row1, w1, 3), msg::k_ev_evento, v.codigo, k_value, Align::center);
  Cell(c, Column(row1, w1, 4), msg::k_ev_sequencia, v.sequencia, k_value, Align::center);
  const TRect row2{r.x, row1.bottom(), r.w, 22};
  const std::vector<double> w2{0.40, 0.35, 0.25};
  Cell(c, Column(row2, w2, 0), msg::k_ev_descricao, v.descricao);
  Cell(c, Column(row2, w2, 1), msg::k_ev_status, v.status);
  Cell(c, Column(row2, w2, 2), msg::k_ev_protocolo, v.protocolo);
}

// Must agree with draw_bloco6. It adds the title, 6 points of margin, each line's wrapped height
// at width − 8 with at least 10 points, and 22 for the homologation banner. It never returns less
// than 60. For example, two one-line texts outside homologation give title + 26, raised to 60.
double bloco6_height(TCanvas& c, const TEventoView& v, double width) {
  double h = k_title_height + 6;
  for (const std::string& line : v.bloco6_linhas) h += std::max(10.0, c.TextHeight(line, k_desc_font, width - 8));
  if (v.homologacao) h += 22;
  return std::max(h, 60.0);
}

void draw_bloco6(TCanvas& c, const TRect& r, const TEventoView& v) {
  TitleBar(c, {r.x, r.y, r.w, k_title_height}, v.bloco6_titulo);
  c.Frame({r.x, r.y + k_title_height, r.w, r.h - k_title_height}, k_line);
  double y = r.y + k_title_height + 3;
  // The homologation banner goes above the description lines and pushes them down by 22, which
  // bloco6_height also counts.
  if (v.homologacao) {
    c.Text({r.x + 4, y, r.w - 8, 20}, msg::k_ev_amb_homologacao,
           {TFont{12, Weight::bold}, Align::center, VAlign::middle, false, 0.3});
    y += 22;
  }
  for (const std::string& line : v.bloco6_linhas) {
    // Uses the same font, width and 10-point minimum as bloco6_height, so the lines fit the
    // measured band.
    const double h = std::max(10.0, c.TextHeight(line, k_desc_font, r.w - 8));
    c.Text({r.x + 4, y, r.w - 8, h}, line, {k_desc_font});
    y += h;
  }
}

void draw_rodape(TCanvas& c, const TRect& r, const TEventoView& v) {
  // The footer splits the width in half: print time on the left, system on the right.
  const TFont f{5.5, Weight::regular, Family::sans, true};
  c.Text({r.x, r.y + 2, r.w / 2, 10}, std::string(msg::k_data_hora_impressao) + v.impressao,
         {f, Align::left, VAlign::top, false});
  c.Text({r.x + r.w / 2, r.y + 2, r.w / 2, 10}, v.sistema, {f, Align::right, VAlign::top, false});
}

} // namespace

TPdf DesenharEvento(const TEventoView& v) {
  TCanvas canvas;
  canvas.SetMetadata(v.titulo_pdf, v.palavras_chave, v.sistema);
  const double W = TReport::ContentWidth();
  TReport report;
  report.AddHeader(fixed(50, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_titulo(c, r, v); }),
                   PageRule::every_page);
  report.AddBody(fixed(k_title_height + 66, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_documento(c, r, v); }));
  report.AddBody(fixed(k_title_height + 70, [&v](TCanvas& c, const TRect& r, const TPageInfo&) {
    draw_parte(c, {r.x, r.y + 4, r.w, r.h - 4}, msg::k_ev_emitente, v.emitente, msg::k_ev_cnpj);
  }));
  report.AddBody(fixed(k_title_height + 70, [&v](TCanvas& c, const TRect& r, const TPageInfo&) {
    draw_parte(c, {r.x, r.y + 4, r.w, r.h - 4}, msg::k_tomador_servico, v.tomador, msg::k_ev_cnpj_cpf);
  }));
  report.AddBody(fixed(k_title_height + 48, [&v](TCanvas& c, const TRect& r, const TPageInfo&) {
    draw_evento(c, {r.x, r.y + 4, r.w, r.h - 4}, v);
  }));
  // Measured at the full content width, the same width the band is later drawn at.
  report.AddBody(fixed(bloco6_height(canvas, v, W) + 4, [&v](TCanvas& c, const TRect& r, const TPageInfo&) {
    draw_bloco6(c, {r.x, r.y + 4, r.w, r.h - 4}, v);
  }));
  if (!v.correcoes.empty()) {
    TBand rows;
    rows.rows = static_cast<int>(v.correcoes.size());
    rows.row_height = 11;
    // The head is the 4-point gap, the title and a 9-point caption row, matching the offsets used
    // in draw_rows.
    rows.head_height = 4 + k_title_height + 9;
    // Called once per page slice with the first row and a count, so each slice redraws the title
    // and captions above its rows. Column shares sum to 1.
    rows.draw_rows = [&v](TCanvas& c, const TRect& r, int first, int count, const TPageInfo&) {
      const std::vector<double> w{0.18, 0.18, 0.54, 0.10};
      const double top = r.y + 4;
      TitleBar(c, {r.x, top, r.w, k_title_height}, msg::k_ev_correcao);
      c.Frame({r.x, top + k_title_height, r.w, r.bottom() - top - k_title_height}, k_line);
      const TRect head{r.x + 2, top + k_title_height + 1, r.w - 4, 8};
      const char* caps[] = {msg::k_ev_grupo, msg::k_ev_campo, msg::k_ev_valor, msg::k_ev_item};
      for (std::size_t i = 0; i < 4; ++i) c.Text(Column(head, w, i), caps[i], {kit::k_caption});
      for (int k = 0; k < count; ++k) {
        const auto& item = v.correcoes[static_cast<std::size_t>(first + k)];
        // Rows start below the 9-point caption row, 11 points apart, matching row_height.
        const TRect line{r.x + 2, top + k_title_height + 9 + k * 11, r.w - 4, 11};
        for (std::size_t i = 0; i < 4; ++i)
          c.Text(Column(line, w, i), item[i], {kit::k_small, Align::left, VAlign::middle, false});
      }
    };
    report.AddBody(std::move(rows));
  }
  report.AddBody(fixed(16, [&v](TCanvas& c, const TRect& r, const TPageInfo&) { draw_rodape(c, r, v); }));
  TPdf out;
  // Rendering must finish before Finish produces the bytes.
  out.paginas = report.Render(canvas);
  out.bytes = canvas.Finish();
  return out;
}

} // namespace reports
