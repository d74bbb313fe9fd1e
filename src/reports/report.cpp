/*
 * Lays out a report's bands on pages and draws them, and saves finished report bytes to disk.
 * Render gathers the header bands, then drives Layout through start_page, body for each body band
 * in order, and summary. Layout keeps a vertical cursor and a flag for whether the current page
 * holds body content. Each new page gets the headers again. Drawing starts only once every page is
 * laid out, so each band receives the final page count.
 */
#include "reports/report.hpp"

#include "reports/limites.hpp"
#include "reports/messages.hpp"
#include "util/arquivo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace reports {
namespace {

// Tolerance that lets a band ending up to 0.01 past the bottom still fit, so rounding does not
// force a page break.
constexpr double k_eps = 0.01;

// One band's position on a page. first and count are the slice of rows drawn there, and both are
// zero for plain bands.
struct Placed {
  const TBand* band;
  double y;
  double h;
  int first;
  int count;
};

class Layout {
public:
  Layout(const std::vector<std::pair<const TBand*, PageRule>>& headers) : m_headers(headers) {}

  void start_page() {
    // Throws before adding the page, so there are never more than k_max_paginas pages.
    if (pages.size() >= k_max_paginas) throw std::runtime_error(fmt::format(msg::k_paginas_demais, k_max_paginas));
    pages.emplace_back();
    m_y = k_margin;
    m_body_on_page = false;
    const bool first = pages.size() == 1;
    for (const auto& [band, rule] : m_headers) {
      if (band->height <= 0 || (rule == PageRule::first_page && !first)) continue;
      place(band, band->height, 0, 0);
    }
  }

  void body(const TBand& band) {
    if (band.is_rows()) return rows(band);
    if (band.height <= 0) return;
    if (band.break_before && m_body_on_page) start_page();
    // Overflow only breaks when the page already holds body content. A band taller than an empty
    // page is placed anyway instead of opening blank pages forever.
    if (m_y + band.height > bottom() + k_eps && m_body_on_page) start_page();
    place(&band, band.height, 0, 0);
    m_body_on_page = true;
  }

  void summary(const TBand& band) {
    if (band.height <= 0) return;
    if (m_y + band.height > bottom() + k_eps && m_body_on_page) start_page();
    // Pins the summary to the page foot. The max keeps it below content already placed.
    pages.back().push_back({&band, std::max(m_y, bottom() - band.height), band.height, 0, 0});
  }

  std::vector<std::vector<Placed>> pages;

private:
  static double bottom() { return k_page_height - k_margin; }

  void place(const TBand* band, double h, int first, int count) {
    pages.back().push_back({band, m_y, h, first, count});
    m_y += h;
  }

  void rows(const TBand& band) {
    if (band.break_before && m_body_on_page) start_page();
    int first = 0;
    int remaining = band.rows;
    bool fresh_retry = false;
    for (;;) {
      // Heading plus all remaining rows, but at least band.height. With head 10 and 3 rows of 5
      // this is 25; with height 30 it is 30.
      const double full = std::max(band.height, band.head_height + remaining * band.row_height);
      const double room = bottom() - m_y;
      if (full <= room + k_eps || (remaining == 0 && !m_body_on_page)) {
        place(&band, full, first, remaining);
        m_body_on_page = true;
        return;
      }
      // Rows that fit under the heading. With room 40, head 10 and row 5, floor(30.01/5) gives 6.
      // Zero row_height counts every row as fitting.
      const int fit = band.row_height > 0
                          ? static_cast<int>(std::floor((room - band.head_height + k_eps) / band.row_height))
                          : remaining;
      // Splits at a row boundary only when some, but not all, rows fit. The next page redraws the
      // heading starting at row first.
      if (fit >= 1 && fit < remaining) {
        place(&band, band.head_height + fit * band.row_height, first, fit);
        first += fit;
        remaining -= fit;
        start_page();
        continue;
      }
      // Retries once on a fresh page. The flag stops this from looping when even an empty page is
      // too short.
      if (m_body_on_page && !fresh_retry) {
        start_page();
        fresh_retry = true;
        continue;
      }
      // Not even one row fits on an empty page: print what there is.
      place(&band, std::min(full, std::max(room, 0.0)), first, remaining);
      m_body_on_page = true;
      return;
    }
  }

  // Refers to Render's local vector, so a Layout must not outlive that call.
  const std::vector<std::pair<const TBand*, PageRule>>& m_headers;
  double m_y = 0;
  bool m_body_on_page = false;
};

} // namespace

void TReport::AddHeader(TBand band, PageRule rule) { m_headers.push_back({std::move(band), rule}); }
void TReport::AddBody(TBand band) { m_body.push_back(std::move(band)); }
void TReport::SetSummary(TBand band) { m_summary = std::move(band); }

int TReport::Render(TCanvas& canvas) const {
  std::vector<std::pair<const TBand*, PageRule>> headers;
  for (const auto& h : m_headers) headers.emplace_back(&h.band, h.rule);
  Layout layout(headers);
  layout.start_page();
  for (const TBand& band : m_body) layout.body(band);
  layout.summary(m_summary);

  const int count = static_cast<int>(layout.pages.size());
  const double width = ContentWidth();
  for (int i = 0; i < count; ++i) {
    canvas.NewPage();
    const TPageInfo info{i + 1, count};
    for (const Placed& p : layout.pages[static_cast<std::size_t>(i)]) {
      const TRect r{k_margin, p.y, width, p.h};
      // A rows band draws only its slice; a plain band without a draw function is skipped.
      if (p.band->is_rows()) p.band->draw_rows(canvas, r, p.first, p.count, info);
      else if (p.band->draw) p.band->draw(canvas, r, info);
    }
  }
  return count;
}

void SalvarArquivo(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error(target.parent_path().string() + ": " + ec.message());
  }
  try {
    util::write_file_atomic(target, bytes);
  } catch (const util::FileError& e) {
    // Rethrown with the path prefixed, matching the message format used for folder failures.
    throw std::runtime_error(path + ": " + e.code().message());
  }
}

} // namespace reports
