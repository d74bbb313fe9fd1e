#pragma once
// Drawing pieces shared by the DACTE, the DAMDFE and the event print:
// captioned cells, title bars, grids and tables in the style of the manuals'
// layout drawings (thin frames, small bold captions, values below them).

#include "reports/canvas.hpp"
#include "reports/dacte_view.hpp"

#include <string_view>

namespace reports::kit {

inline constexpr double k_line = 0.6;          // frame line width
inline constexpr double k_title_height = 10;   // title bar
inline constexpr double k_row_height = 9;      // table row
inline constexpr double k_cell_height = 20;    // captioned cell

inline const TFont k_caption{4.8, Weight::bold};
inline const TFont k_value{6.8, Weight::regular};
inline const TFont k_value_bold{7.5, Weight::bold};
inline const TFont k_small{5.8, Weight::regular};
inline const TFont k_title{5.8, Weight::bold};

// A framed gray bar with `text` centred in bold.
void TitleBar(TCanvas& c, const TRect& r, std::string_view text);
// A framed cell with `caption` at its top-left and `value` below it.
void Cell(TCanvas& c, const TRect& r, std::string_view caption, std::string_view value, const TFont& value_font = k_value,
          Align align = Align::left);
// Only the caption and value, no frame.
void CellText(TCanvas& c, const TRect& r, std::string_view caption, std::string_view value,
              const TFont& value_font = k_value, Align align = Align::left);
// The title bar (when any) and one row of cells per grid line; rows share the
// height left below the title. Framed as a whole.
void Grade(TCanvas& c, const TRect& r, const TGrade& g);
// The title bar (when any), the column captions and as many rows as fit.
void Tabela(TCanvas& c, const TRect& r, const TTabela& t);
// Splits `r` horizontally by `weights`, returning the rectangle of column `i`.
TRect Column(const TRect& r, const std::vector<double>& weights, std::size_t i);

} // namespace reports::kit
