/*
 * Turns text into code geometry with the C encoders. Code128 checks its input, encodes with zint
 * and reads the bars from zint's vector output, scaled to fractions of the symbol width. QrCode
 * puts a UTF-8 byte-order mark before the text, encodes it with libqrencode and copies the modules
 * into a grid with a one-module border. Each encoder handle is freed by its owning pointer whether
 * the function returns or throws.
 */
#include "reports/codes.hpp"

#include "reports/cairo_ptr.hpp"
#include "reports/messages.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace reports {

TBarcode Code128(std::string_view digits) {
  const bool so_digitos = digits.find_first_not_of("0123456789") == std::string_view::npos;
  // Rejects empty input, an odd count made only of digits, and any character other than 0-9 or
  // A-Z: "123" throws, while "1234" and "A12" pass.
  if (digits.empty() || (so_digitos && digits.size() % 2 != 0) ||
      digits.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos)
    throw std::runtime_error(msg::k_codigo_barras_invalido + std::string(digits));
  ZintSymbolPtr symbol{ZBarcode_Create()};
  if (!symbol) throw std::runtime_error("ZBarcode_Create");
  // Digits only, even count: zint's Code 128 encoder starts in set C and stays
  // there. With letters it switches between sets B and C as the text needs.
  symbol->symbology = BARCODE_CODE128;
  symbol->input_mode = DATA_MODE;
  symbol->show_hrt = 0;
  symbol->whitespace_width = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(digits.data());
  const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), data, static_cast<int>(digits.size()), 0);
  // Results at ZINT_ERROR or above, or a missing vector, become a runtime_error with zint's
  // message; lower codes are warnings and encoding goes on.
  if (rc >= ZINT_ERROR || !symbol->vector)
    throw std::runtime_error(std::string("ZBarcode_Encode_and_Buffer_Vector: ") + symbol->errtxt);
  TBarcode out;
  const double total = symbol->vector->width;
  // Each zint rectangle is a dark bar; its x and width divided by the symbol's total width give
  // fractions from 0 to 1.
  for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
    out.bars.push_back({r->x / total, r->width / total});
  return out;
}

TQrCode QrCode(std::string_view text) {
  std::string data = "\xEF\xBB\xBF";
  data.append(text);
  // errno is cleared so the message reflects the encoder's own failure.
  errno = 0;
  QRcodePtr code{QRcode_encodeData(static_cast<int>(data.size()),
                                   reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_L)};
  if (!code) throw std::runtime_error(std::string("QRcode_encodeData: ") + std::strerror(errno));
  TQrCode out;
  const int width = code->width;
  // One blank module is added on each side: a 21-module version 1 symbol gives size 23, with its
  // module (x, y) stored at (x + 1, y + 1).
  out.size = width + 2;
  out.dark.assign(static_cast<std::size_t>(out.size) * out.size, false);
  for (int y = 0; y < width; ++y)
    for (int x = 0; x < width; ++x)
      out.dark[static_cast<std::size_t>(y + 1) * out.size + (x + 1)] = (code->data[y * width + x] & 1) != 0;
  return out;
}

} // namespace reports
