/*
 * Implements TCanvas on a cairo PDF surface that streams its bytes into a string held by Impl,
 * with one pango context and one reused layout for every text call. The constructor scales the
 * cairo context so callers draw in report units. NewPage and Finish emit pages with
 * cairo_show_page, and drawing calls write to the page that is open. Text, TextHeight and
 * TextWidth all go through Impl::prepare, so a measurement uses exactly the settings a draw would.
 * Finish releases the handles in dependency order and hands back the accumulated bytes.
 */
#include "reports/canvas.hpp"

#include "reports/cairo_ptr.hpp"
#include "reports/codes.hpp"

#include <map>
#include <stdexcept>
#include <tuple>

namespace reports {
namespace {

// Report units are 1/96 inch and PDF points are 1/72 inch, so one unit is 0.75 pt; the A4 width of
// about 793.7 units becomes about 595.3 pt.
constexpr double k_points_per_unit = 72.0 / 96.0;

// Cairo's write callback: each chunk of PDF output is appended to the std::string passed as
// closure, and success is always reported.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Turns a cairo status into a std::runtime_error carrying the failing call's name and cairo's
// description of the status.
[[noreturn]] void throw_cairo(const char* call, cairo_status_t status) {
  throw std::runtime_error(std::string(call) + ": " + cairo_status_to_string(status));
}

} // namespace

// Members are destroyed in reverse order, so fonts, layout and pango context go before cr and the
// surface, and the pdf string goes after the surface that writes into it.
struct TCanvas::Impl {
  std::string pdf;
  CairoSurfacePtr surface;
  CairoPtr cr;
  PangoContextPtr pango;
  PangoLayoutPtr layout;
  // Font descriptions cached by size in hundredths of a point, weight, family and italic: 6.5 pt
  // bold sans is keyed (650, 1, 0, false), and sizes that differ by less than 0.01 pt share an
  // entry.
  std::map<std::tuple<int, int, int, bool>, FontDescriptionPtr> fonts;
  // Set by NewPage and cleared by Finish; the first NewPage shows nothing because no page was open
  // yet.
  bool page_open = false;

  // Returns the cached description, creating it on first use; the pointer stays valid because no
  // entry of the map is erased while the canvas lives.
  const PangoFontDescription* font(const TFont& f) {
    const auto key = std::make_tuple(static_cast<int>(f.size * 100), static_cast<int>(f.weight),
                                     static_cast<int>(f.family), f.italic);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second.get();
    FontDescriptionPtr desc{pango_font_description_new()};
    pango_font_description_set_family(desc.get(), f.family == Family::mono ? "Liberation Mono" : "Liberation Sans");
    pango_font_description_set_weight(desc.get(), f.weight == Weight::bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc.get(), f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // Pango sizes are in 1/1024 units (PANGO_SCALE), so 6.5 pt becomes 6656.
    pango_font_description_set_size(desc.get(), static_cast<int>(f.size * PANGO_SCALE));
    return fonts.emplace(key, std::move(desc)).first->second.get();
  }

  // Prepares the shared layout for `text`; `width` <= 0 means no width limit.
  void prepare(std::string_view text, const TFont& f, double width, bool wrap, double height, Align align) {
    // No box of a page shows more than this; laying out (and ellipsizing)
    // a longer text costs pango time that grows with its square.
    constexpr std::size_t k_maximo_texto = 8 * 1024;
    if (text.size() > k_maximo_texto) {
      // Starting at byte 8192, which exists because the text is longer, this steps back over UTF-8
      // continuation bytes (10xxxxxx) so the cut lands on the first byte of a character.
      std::size_t fim = k_maximo_texto;
      while (fim > 0 && (static_cast<unsigned char>(text[fim]) & 0xC0) == 0x80) --fim; // whole characters
      text = text.substr(0, fim);
    }
    PangoLayout* l = layout.get();
    pango_layout_set_font_description(l, font(f));
    // Width in Pango units, or -1 for no limit; TextWidth passes 0 to measure a single line at its
    // natural width.
    pango_layout_set_width(l, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
    if (wrap) {
      pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
      // Wrapped text with a height limit is ellipsized at the end; the limit is the box height
      // plus one unit, so a 12-unit box gives 13 * 1024.
      pango_layout_set_ellipsize(l, height > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
      pango_layout_set_height(l, height > 0 ? static_cast<int>((height + 1) * PANGO_SCALE) : -1);
    } else {
      // Unwrapped text stays on one line and is ellipsized only when a width is set.
      pango_layout_set_ellipsize(l, width > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
      pango_layout_set_height(l, -1);
    }
    pango_layout_set_alignment(l, align == Align::center  ? PANGO_ALIGN_CENTER
                                  : align == Align::right ? PANGO_ALIGN_RIGHT
                                                          : PANGO_ALIGN_LEFT);
    // The length is passed explicitly because a string_view need not be NUL-terminated.
    pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
  }

  void ensure_page() {
    if (!page_open) throw std::logic_error("TCanvas: no page");
  }
};

TCanvas::TCanvas() : m(std::make_unique<Impl>()) {
  // The surface is the A4 page in points; the scale below then lets every later coordinate be
  // given in report units.
  m->surface.reset(cairo_pdf_surface_create_for_stream(append_to_string, &m->pdf, k_page_width * k_points_per_unit,
                                                       k_page_height * k_points_per_unit));
  // Cairo reports a failed creation through the surface's status, which is checked here.
  if (auto st = cairo_surface_status(m->surface.get()); st != CAIRO_STATUS_SUCCESS)
    throw_cairo("cairo_pdf_surface_create_for_stream", st);
  m->cr.reset(cairo_create(m->surface.get()));
  cairo_scale(m->cr.get(), k_points_per_unit, k_points_per_unit);
  m->pango.reset(pango_cairo_create_context(m->cr.get()));
  // At 96 dpi a size in points maps onto the page's 1/96-inch units, so a 6 pt font is 8 units
  // high.
  pango_cairo_context_set_resolution(m->pango.get(), 96.0);
  CairoFontOptionsPtr options{cairo_font_options_create()};
  // Metric and outline hinting are off so text metrics are not rounded to a device grid and
  // measurements match the drawn text.
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(m->pango.get(), options.get());
  // One layout serves every text call; prepare overwrites its font, width, wrap, ellipsis, height,
  // alignment and text each time.
  m->layout.reset(pango_layout_new(m->pango.get()));
}

TCanvas::~TCanvas() = default;

void TCanvas::SetMetadata(const std::string& title, const std::string& keywords, const std::string& creator) {
  cairo_pdf_surface_set_metadata(m->surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(m->surface.get(), CAIRO_PDF_METADATA_KEYWORDS, keywords.c_str());
  // Title and keywords are always written; an empty creator is not written at all.
  if (!creator.empty()) cairo_pdf_surface_set_metadata(m->surface.get(), CAIRO_PDF_METADATA_CREATOR, creator.c_str());
}

void TCanvas::NewPage() {
  // Pages are shown lazily: a call shows only the page already open, so drawing done before the
  // first NewPage ends up on page 1.
  if (m->page_open) cairo_show_page(m->cr.get());
  m->page_open = true;
}

std::string TCanvas::Finish() {
  // Shows the last page, frees layout and pango context before cr, reads cr's status before
  // releasing it, and finishes the surface so the rest of the PDF is streamed into pdf. Errors are
  // thrown only after every handle is gone; the bytes are moved out.
  if (m->page_open) cairo_show_page(m->cr.get());
  m->page_open = false;
  m->layout.reset();
  m->pango.reset();
  const cairo_status_t st = cairo_status(m->cr.get());
  m->cr.reset();
  cairo_surface_finish(m->surface.get());
  const cairo_status_t sst = cairo_surface_status(m->surface.get());
  m->surface.reset();
  if (st != CAIRO_STATUS_SUCCESS) throw_cairo("cairo", st);
  if (sst != CAIRO_STATUS_SUCCESS) throw_cairo("cairo_surface_finish", sst);
  return std::move(m->pdf);
}

void TCanvas::Line(double x1, double y1, double x2, double y2, double width, bool dashed) {
  cairo_t* cr = m->cr.get();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, width);
  if (dashed) {
    // A 3-unit dash with a 2-unit gap; the dash is cleared after the stroke so later lines are
    // solid.
    const double dash[] = {3.0, 2.0};
    cairo_set_dash(cr, dash, 2, 0);
  }
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
  if (dashed) cairo_set_dash(cr, nullptr, 0, 0);
}

void TCanvas::Frame(const TRect& r, double width) {
  cairo_t* cr = m->cr.get();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, width);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_stroke(cr);
}

void TCanvas::Fill(const TRect& r, double gray) {
  cairo_t* cr = m->cr.get();
  cairo_set_source_rgb(cr, gray, gray, gray);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_fill(cr);
}

void TCanvas::Text(const TRect& r, std::string_view text, const TTextStyle& style) {
  // Empty text or a box with no width draws nothing; a width of zero would otherwise mean no limit
  // in prepare.
  if (text.empty() || r.w <= 0) return;
  m->prepare(text, style.font, r.w, style.wrap, r.h, style.align);
  int w = 0, h = 0;
  pango_layout_get_size(m->layout.get(), &w, &h);
  const double height = static_cast<double>(h) / PANGO_SCALE;
  double y = r.y;
  // Placement uses the laid-out height: with r.h 20 and an 8-unit layout, middle starts 6 units
  // down and bottom starts 12 units down.
  if (style.valign == VAlign::middle) y += (r.h - height) / 2;
  else if (style.valign == VAlign::bottom) y += r.h - height;
  cairo_t* cr = m->cr.get();
  cairo_set_source_rgb(cr, style.gray, style.gray, style.gray);
  cairo_move_to(cr, r.x, y);
  pango_cairo_show_layout(cr, m->layout.get());
}

double TCanvas::TextHeight(std::string_view text, const TFont& font, double width) {
  if (text.empty()) return 0;
  // Measured as wrapped text with no height limit and no ellipsis, so every line counts toward the
  // height.
  m->prepare(text, font, width, true, 0, Align::left);
  int w = 0, h = 0;
  pango_layout_get_size(m->layout.get(), &w, &h);
  return static_cast<double>(h) / PANGO_SCALE;
}

double TCanvas::TextWidth(std::string_view text, const TFont& font) {
  if (text.empty()) return 0;
  // No width limit and no wrapping, so the result is the width of one line.
  m->prepare(text, font, 0, false, 0, Align::left);
  int w = 0, h = 0;
  pango_layout_get_size(m->layout.get(), &w, &h);
  return static_cast<double>(w) / PANGO_SCALE;
}

void TCanvas::Barcode(const TRect& r, std::string_view digits) {
  const TBarcode code = Code128(digits);
  cairo_t* cr = m->cr.get();
  cairo_set_source_rgb(cr, 0, 0, 0);
  // Bar positions are fractions of the symbol width, scaled to r.w; all bars are filled with one
  // path.
  for (const TBar& bar : code.bars) cairo_rectangle(cr, r.x + bar.x * r.w, r.y, bar.width * r.w, r.h);
  cairo_fill(cr);
}

void TCanvas::QrCode(double x, double y, double side, std::string_view text) {
  // The whole square is painted white first so the quiet zone shows, then the dark runs are filled
  // in black.
  const TQrCode code = reports::QrCode(text);
  // Module size is the side over modules per side: a version 1 symbol has 23 modules with its
  // quiet zone, so a 100-unit side gives about 4.35 units.
  const double module = side / code.size;
  cairo_t* cr = m->cr.get();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, x, y, side, side);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // One rectangle per horizontal run of dark modules.
  for (int row = 0; row < code.size; ++row) {
    int col = 0;
    while (col < code.size) {
      if (!code.at(col, row)) {
        ++col;
        continue;
      }
      // Example: dark modules at columns 2, 3 and 4 of a row become one rectangle 3 modules wide,
      // starting at x + 2 * module.
      const int start = col;
      while (col < code.size && code.at(col, row)) ++col;
      cairo_rectangle(cr, x + start * module, y + row * module, (col - start) * module, module);
    }
  }
  // A single fill for every rectangle of the code.
  cairo_fill(cr);
}

} // namespace reports
