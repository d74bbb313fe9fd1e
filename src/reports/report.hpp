#pragma once
// A banded report: header bands at the top of the pages they belong to, body
// bands stacked below them top to bottom with page breaks, and a summary band
// at the foot of the last page. Layout runs before drawing, so every band
// knows the page count ("FOLHA n/m").

#include "reports/canvas.hpp"

#include <functional>
#include <string>
#include <vector>

namespace reports {

struct TPageInfo {
  int number = 1;  // from 1
  int count = 1;
};

using TDrawBand = std::function<void(TCanvas&, const TRect&, const TPageInfo&)>;
using TDrawRows = std::function<void(TCanvas&, const TRect&, int first, int count, const TPageInfo&)>;

struct TBand {
  double height = 0;            // fixed height, or minimum height of a rows band; 0 hides a plain band
  TDrawBand draw;
  bool break_before = false;    // start on a fresh page (when the page already has body bands)
  // A rows band: a heading of `head_height` followed by `rows` rows of
  // `row_height`; split between pages at a row boundary, heading repeated.
  int rows = 0;
  double row_height = 0;
  double head_height = 0;
  TDrawRows draw_rows;

  bool is_rows() const { return static_cast<bool>(draw_rows); }
};

enum class PageRule { every_page, first_page };

class TReport {
public:
  void AddHeader(TBand band, PageRule rule);
  void AddBody(TBand band);
  void SetSummary(TBand band);

  // Lays the bands out on A4 pages inside the 7 mm margins and draws them on
  // `canvas`. Returns the page count.
  int Render(TCanvas& canvas) const;

  static double ContentWidth() { return k_page_width - 2 * k_margin; }
  static double ContentHeight() { return k_page_height - 2 * k_margin; }

private:
  struct Header {
    TBand band;
    PageRule rule;
  };
  std::vector<Header> m_headers;
  std::vector<TBand> m_body;
  TBand m_summary;
};

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename, creating the folder when missing. Throws std::runtime_error with the
// file system's message (path and reason) when it cannot.
void SalvarArquivo(const std::string& path, const std::string& bytes);

} // namespace reports
