#pragma once
// Draws a DACTE (or DACTE OS) from its view: A4 portrait, the blocks in the
// order and heights of the layout, the originating documents continuing on
// further pages under the repeated header.

#include "reports/dacte_view.hpp"

#include <string>

namespace reports {

struct TPdf {
  std::string bytes;
  int paginas = 0;
};

// Renders `v` and returns the PDF bytes with its title and keywords.
TPdf DesenharDacte(const TDacteView& v);

} // namespace reports
