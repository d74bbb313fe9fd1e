#pragma once
// Independent checkers of the produced PDFs: poppler's pdfinfo / pdftotext /
// pdftoppm and zbarimg, run as separate processes.

#include "support/test_support.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace reports::test_pdf {

// pdfinfo's "Key: value" for `key` ("Title", "Keywords", "Pages").
std::string Info(const std::filesystem::path& pdf, const std::string& key);
// pdftotext -layout of the whole document (or of one page when page > 0).
std::string Text(const std::filesystem::path& pdf, int page = 0);
// A word as pdftotext -bbox places it: its text and its box in points from the
// top left of the page.
struct Word {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// The words of `page`, in pdftotext's reading order.
std::vector<Word> Words(const std::filesystem::path& pdf, int page = 1);
// Codes zbarimg finds in the upper 12.7 cm of `page` rendered at 200 dpi, each "TYPE:data".
std::vector<std::string> Codes(const std::filesystem::path& pdf, int page = 1);
// Writes `bytes` under `dir` as `name` and returns the path.
std::filesystem::path Save(const ::test::TempDir& dir, const std::string& name, const std::string& bytes);

} // namespace reports::test_pdf
