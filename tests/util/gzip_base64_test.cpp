/*
 * Tests gzip_base64_encode and gzip_base64_decode: round trips of varied content, output that is a
 * real GZip member inside single-line Base64, decoding of another writer's output, rejection of
 * malformed input, and the inflate size limit.
 */
#include "util/base64.hpp"
#include "util/gzip_base64.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace util;

TEST(GzipBase64, RoundTrip) {
  // A fixed-seed generator gives the same 300 KiB of hard-to-compress bytes on every run.
  std::string aleatorio(300 * 1024, '\0');
  std::mt19937 gerador(7);
  for (char& c : aleatorio)
    c = static_cast<char>(gerador());
  const struct {
    const char* why;
    std::string bytes;
  } k_cases[] = {
      {"empty text is still a complete GZip member", ""},
      {"a signed document, accents in UTF-8",
       "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><xNome>São Paulo</xNome></MDFe>"},
      {"NUL bytes pass through", std::string("a\0b\0", 4)},
      {"larger than one output block and badly compressible", aleatorio},
      {"a few MiB that compress well", std::string(3 * 1024 * 1024, 'x')},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const std::string codificado = gzip_base64_encode(c.bytes);
    // The encoded text must be one unbroken line: no CR, LF or space.
    EXPECT_EQ(codificado.find_first_of("\r\n "), std::string::npos);
    const std::string gz = base64_decode(codificado);
    ASSERT_GE(gz.size(), 2u);
    EXPECT_EQ(gz.substr(0, 2), "\x1f\x8b"); // GZip magic, not a bare zlib stream
    EXPECT_EQ(gzip_base64_decode(codificado), c.bytes);
  }
}

// A fixed encoded value from a different GZip writer, checked only by its decoded text.
TEST(GzipBase64, ReadsWhatOtherGzipWritersProduce) {
  // Python's gzip module (mtime 0) over "<MDFe>x</MDFe>".
  EXPECT_EQ(gzip_base64_decode("H4sIAAAAAAAC/7PxdXFLtauw0QfTAJUE+YkOAAAA"), "<MDFe>x</MDFe>");
}

TEST(GzipBase64, RefusesMalformedInput) {
  // A valid encoded member, decoded back to raw GZip bytes so single bytes can be altered.
  const std::string bom = base64_decode(gzip_base64_encode("<MDFe>conteudo do manifesto</MDFe>"));
  std::string crc_errado = bom;
  crc_errado[crc_errado.size() - 5] ^= 0x01; // CRC-32 of the trailer
  std::string corpo_errado = bom;
  // Flips bits in a byte of the compressed body, which the inflater must reject.
  corpo_errado[12] ^= 0x55;
  const struct {
    const char* why;
    std::string text;
  } k_cases[] = {
      {"empty", ""},
      {"not Base64", "H4sI*AAA"},
      {"Base64 of plain XML, not compressed", base64_encode("<MDFe/>")},
      {"a zlib stream is not GZip", "eJyz8XVxS7WrsNEH0wAeegQU"},
      {"truncated", base64_encode(bom.substr(0, bom.size() - 6))},
      {"CRC-32 does not match", base64_encode(crc_errado)},
      {"deflate data corrupted", base64_encode(corpo_errado)},
      {"bytes after the member", base64_encode(bom + "lixo")},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_THROW(gzip_base64_decode(c.text), std::invalid_argument);
  }
}

TEST(GzipBase64, StopsInflatingPastTheLimit) {
  // One MiB of zero bytes compresses to under 4096 Base64 characters, a high inflation ratio.
  const std::string bomba = gzip_base64_encode(std::string(1024 * 1024, '\0'));
  EXPECT_LT(bomba.size(), 4096u);
  EXPECT_THROW(gzip_base64_decode(bomba, 64 * 1024), std::invalid_argument);
  // A limit equal to the exact inflated size still succeeds, so reaching the limit is allowed and
  // only exceeding it throws.
  EXPECT_EQ(gzip_base64_decode(bomba, 1024 * 1024).size(), 1024u * 1024u);
}
