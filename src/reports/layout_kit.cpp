/*
 * Drawing helpers built on TCanvas. TitleBar and Cell draw single boxes, Column splits a rectangle
 * by weights, and Grade and Tabela combine these into framed blocks under an optional title bar.
 * Texts are inset 2 units from the left and right edges and 1 from the top.
 */
#include "reports/layout_kit.hpp"

#include <numeric>

namespace reports::kit {

void TitleBar(TCanvas& c, const TRect& r, std::string_view text) {
  // The fill is drawn first so the frame and the text land on top of the gray.
  c.Fill(r, 0.88);
  c.Frame(r, k_line);
  c.Text({r.x + 2, r.y, r.w - 4, r.h}, text, {k_title, Align::center, VAlign::middle, false});
}

void CellText(TCanvas& c, const TRect& r, std::string_view caption, std::string_view value, const TFont& value_font,
              Align align) {
  double top = r.y + 1;
  if (!caption.empty()) {
    c.Text({r.x + 2, top, r.w - 4, 8}, caption, {k_caption, Align::left, VAlign::top, false});
    // The value starts 7.5 below the caption's top, overlapping the caption's 8-unit box by half a
    // unit.
    top += 7.5;
  }
  // In a captioned cell of k_cell_height 20 the value gets 20 - 1 - 7.5 - 1 = 10.5 units.
  const double h = r.bottom() - top - 1;
  c.Text({r.x + 2, top, r.w - 4, h}, value, {value_font, align, VAlign::top, true});
}

void Cell(TCanvas& c, const TRect& r, std::string_view caption, std::string_view value, const TFont& value_font,
          Align align) {
  c.Frame(r, k_line);
  CellText(c, r, caption, value, value_font, align);
}

TRect Column(const TRect& r, const std::vector<double>& weights, std::size_t i) {
  const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
  double before = 0;
  for (std::size_t k = 0; k < i; ++k) before += weights[k];
  // Example: weights {1, 2, 1} over a width of 200 place column 1 at x + 50 with a width of 100.
  return {r.x + r.w * before / total, r.y, r.w * weights[i] / total, r.h};
}

void Grade(TCanvas& c, const TRect& r, const TGrade& g) {
  double y = r.y;
  if (!g.titulo.empty()) {
    TitleBar(c, {r.x, y, r.w, k_title_height}, g.titulo);
    y += k_title_height;
  }
  c.Frame({r.x, y, r.w, r.bottom() - y}, k_line);
  if (g.linhas.empty()) return;
  // Rows share the height left but never exceed 24: 100 units for three lines gives 24-unit rows
  // and leaves blank space at the bottom of the frame.
  const double row = std::min(24.0, (r.bottom() - y) / static_cast<double>(g.linhas.size()));
  for (const TLinhaGrade& linha : g.linhas) {
    std::vector<double> weights;
    // Each grid line has its own weights, so cell borders need not line up between lines.
    for (const TCelula& cel : linha) weights.push_back(cel.peso);
    const TRect line{r.x, y, r.w, row};
    for (std::size_t i = 0; i < linha.size(); ++i) Cell(c, Column(line, weights, i), linha[i].titulo, linha[i].valor);
    y += row;
  }
}

void Tabela(TCanvas& c, const TRect& r, const TTabela& t) {
  double y = r.y;
  if (!t.titulo.empty()) {
    TitleBar(c, {r.x, y, r.w, k_title_height}, t.titulo);
    y += k_title_height;
  }
  c.Frame({r.x, y, r.w, r.bottom() - y}, k_line);
  for (std::size_t i = 0; i < t.colunas.size(); ++i) {
    const TRect col = Column({r.x, y, r.w, r.bottom() - y}, t.pesos, i);
    // Separators run from the caption row to the bottom; column positions depend only on the
    // width, so every row below uses the same ones.
    if (i > 0) c.Line(col.x, y, col.x, r.bottom(), k_line);
    c.Text({col.x + 2, y + 1, col.w - 4, 8}, t.colunas[i], {k_caption, Align::left, VAlign::top, false});
  }
  y += 8.5;
  for (const auto& linha : t.linhas) {
    // Rows that would cross the bottom are dropped without notice; the 0.01 keeps a row ending
    // exactly at the bottom despite rounding.
    if (y + k_row_height > r.bottom() + 0.01) break;
    // Cells beyond the column count are ignored and short rows leave columns empty; t.pesos needs
    // a weight for each column index.
    for (std::size_t i = 0; i < linha.size() && i < t.colunas.size(); ++i) {
      const TRect col = Column({r.x, y, r.w, k_row_height}, t.pesos, i);
      c.Text({col.x + 2, y, col.w - 4, k_row_height}, linha[i], {k_small, Align::left, VAlign::middle, false});
    }
    y += k_row_height;
  }
}

} // namespace reports::kit
