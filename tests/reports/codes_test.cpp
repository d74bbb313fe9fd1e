/*
 * Tests Code 128 and QR generation: set C packing of digit pairs, extra symbols for keys with
 * letters, refusal of inputs a key cannot hold, and the QR code's one-module quiet zone.
 */
#include "reports/canvas.hpp"
#include "reports/codes.hpp"

#include <gtest/gtest.h>

namespace reports {

TEST(Codes, Code128SetCHasOneSymbolPerDigitPair) {
  // 44 digits make 22 pairs, so 24 symbols of 3 bars plus a stop of 4 give 76 bars.
  const TBarcode code = Code128("41181028796029000140570260000000081486169211");
  // Start C + 22 pairs + check symbol = 24 symbols of 3 bars, stop of 4 bars.
  // Set B would need 46 symbols.
  EXPECT_EQ(code.bars.size(), 24u * 3 + 4);
  EXPECT_NEAR(code.bars.front().x, 0.0, 1e-9);
}

TEST(Codes, Code128KeyWithLettersNeedsMoreSymbolsThanSetC) {
  const TBarcode numerica = Code128("41181028796029000140570260000000081486169211");
  // Letters force symbols outside set C, so this key needs more bars than the all-digit one.
  const TBarcode alfanumerica = Code128("43261212ABC34501DE35570010000012341123456784");
  EXPECT_GT(alfanumerica.bars.size(), numerica.bars.size());
  EXPECT_NEAR(alfanumerica.bars.front().x, 0.0, 1e-9);
}

TEST(Codes, Code128RefusesWhatAKeyCannotHold) {
  // Odd digit counts, letters, punctuation and an empty string all throw.
  EXPECT_THROW(Code128("123"), std::runtime_error);
  EXPECT_THROW(Code128("12a4"), std::runtime_error);
  EXPECT_THROW(Code128("12-4"), std::runtime_error);
  EXPECT_THROW(Code128(""), std::runtime_error);
}

TEST(Codes, QrCodeHasQuietZoneOfOneModule) {
  const TQrCode qr = QrCode("https://example.com/?chCTe=1");
  ASSERT_GT(qr.size, 21);
  // Every module of the outer row and column on all four sides must be light.
  for (int i = 0; i < qr.size; ++i) {
    EXPECT_FALSE(qr.at(i, 0));
    EXPECT_FALSE(qr.at(0, i));
    EXPECT_FALSE(qr.at(i, qr.size - 1));
    EXPECT_FALSE(qr.at(qr.size - 1, i));
  }
  // Finder pattern corner right inside the quiet zone.
  EXPECT_TRUE(qr.at(1, 1));
}

} // namespace reports
