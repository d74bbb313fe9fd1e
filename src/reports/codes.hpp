#pragma once
// Geometry of the printed codes: Code 128 bars through zint and QR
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

// Encodes `chave` as Code 128, without quiet zones or human-readable text:
// an even count of decimal digits (a numeric access key) in set C alone; a
// text of digits and upper-case letters (a key whose CNPJ has letters) in
// the sets zint chooses for it. Throws std::runtime_error for other input or
// when zint refuses it.
TBarcode Code128(std::string_view chave);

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
