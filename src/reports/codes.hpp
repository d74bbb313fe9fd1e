#pragma once
// Geometry of the printed codes: Code 128 (set C) bars through zint and QR
// Code modules through libqrencode. The canvas draws them as rectangles.

#include <string>
#include <string_view>
#include <vector>

namespace reports {

// One dark bar, as fractions of the symbol's width.
struct TBar {
  double x = 0;
  double width = 0;
};

struct TBarcode {
  std::vector<TBar> bars;
};

// Encodes `digits` (an even count of decimal digits, such as the 44-digit
// access key) as Code 128 in set C, without quiet zones or human-readable
// text. Throws std::runtime_error for other input or when zint refuses it.
TBarcode Code128C(std::string_view digits);

// A QR Code symbol with its quiet zone of one module included.
struct TQrCode {
  int size = 0;            // modules per side, quiet zone included
  std::vector<bool> dark;  // size * size, row by row
  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * size + x]; }
};

// Encodes the UTF-8 byte-order mark followed by `text` in byte mode, level L,
// smallest version that fits. Throws std::runtime_error when the text does
// not fit in a QR Code.
TQrCode QrCode(std::string_view text);

} // namespace reports
