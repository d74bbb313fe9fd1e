#pragma once
// A drawing surface for the printed documents: an A4 portrait PDF kept in
// memory, measured in report units of 1/96 inch from the page's top-left
// corner. Text goes through pango (Liberation Sans for Arial, Liberation Mono
// for Courier New); lines, boxes, bars and QR modules are vector rectangles.

#include <memory>
#include <string>
#include <string_view>

namespace reports {

inline constexpr double k_units_per_mm = 96.0 / 25.4;
inline constexpr double k_page_width = 210.0 * k_units_per_mm;
inline constexpr double k_page_height = 297.0 * k_units_per_mm;
inline constexpr double k_margin = 7.0 * k_units_per_mm;

enum class Align { left, center, right };
enum class VAlign { top, middle, bottom };
enum class Weight { regular, bold };
enum class Family { sans, mono };

struct TFont {
  double size = 6;  // points
  Weight weight = Weight::regular;
  Family family = Family::sans;
  bool italic = false;
};

struct TRect {
  double x = 0, y = 0, w = 0, h = 0;
  double right() const { return x + w; }
  double bottom() const { return y + h; }
};

struct TTextStyle {
  TFont font;
  Align align = Align::left;
  VAlign valign = VAlign::top;
  bool wrap = true;        // break lines at the box width; false cuts with an ellipsis
  double gray = 0;         // 0 black .. 1 white
};

class TCanvas {
public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Document information of the PDF (title, keywords, creator).
  void SetMetadata(const std::string& title, const std::string& keywords, const std::string& creator);
  // Ends the current page (if any) and starts a new blank one.
  void NewPage();
  // Finishes the document and returns the PDF bytes. The canvas is unusable afterwards.
  std::string Finish();

  void Line(double x1, double y1, double x2, double y2, double width = 0.75, bool dashed = false);
  void Frame(const TRect& r, double width = 0.75);
  void Fill(const TRect& r, double gray);
  // Draws `text` inside `r`, wrapping (or cutting) at its width and clipping at its height.
  void Text(const TRect& r, std::string_view text, const TTextStyle& style);
  // Height taken by `text` wrapped at `width`.
  double TextHeight(std::string_view text, const TFont& font, double width);
  double TextWidth(std::string_view text, const TFont& font);
  // Code 128 set C bars of `digits` filling `r`.
  void Barcode(const TRect& r, std::string_view digits);
  // QR Code of `text` (UTF-8 BOM + text, byte mode, level L) in the square of
  // side `side` at (x, y), quiet zone of one module included.
  void QrCode(double x, double y, double side, std::string_view text);

private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

} // namespace reports
