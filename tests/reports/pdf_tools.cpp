/*
 * Runs poppler's pdfinfo and pdftotext and zbarimg as child processes through test::run_process,
 * then parses their standard output, so the tests judge a PDF by what independent readers find in
 * it. Exit codes and standard error are not looked at. A tool that fails just yields an empty
 * string or list.
 */
#include "pdf_tools.hpp"

#include "util/text.hpp"

#include <regex>
#include <sstream>

namespace reports::test_pdf {

std::string Info(const std::filesystem::path& pdf, const std::string& key) {
  const auto r = ::test::run_process("/usr/bin/pdfinfo", {pdf.string()});
  std::istringstream in(r.out);
  std::string line;
  // rfind at position 0 is a prefix test. The value is what follows "key:", trimmed, and the first
  // matching line wins.
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return util::trim(line.substr(key.size() + 1));
  return "";
}

std::string Text(const std::filesystem::path& pdf, int page) {
  std::vector<std::string> args{"-layout"};
  // A page of 0 or less leaves out -f/-l, so pdftotext reads every page. The final "-" sends the
  // text to standard output.
  if (page > 0) args.insert(args.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  args.insert(args.end(), {pdf.string(), "-"});
  return ::test::run_process("/usr/bin/pdftotext", args).out;
}

std::vector<Word> Words(const std::filesystem::path& pdf, int page) {
  const std::string html =
      ::test::run_process("/usr/bin/pdftotext",
                          {"-bbox", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"})
          .out;
  static const std::regex k_word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), k_word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return words;
}

std::vector<std::string> Codes(const std::filesystem::path& pdf, int page) {
  // The render goes beside the PDF as page.png (pdftoppm adds .png to the -singlefile root),
  // replacing any earlier render in that folder. At 200 dpi the 1654 by 1000 pixel crop from the
  // top left corner is about 21 cm wide and 12.7 cm tall.
  const auto png = pdf.parent_path() / "page";
  // The codes of every print sit in the upper part of the page.
  ::test::run_process("/usr/bin/pdftoppm", {"-png", "-r", "200", "-singlefile", "-x", "0", "-y", "0", "-W", "1654",
                                            "-H", "1000", "-f", std::to_string(page), "-l", std::to_string(page),
                                            pdf.string(), png.string()});
  // zbarimg -q prints one "TYPE:data" line per code found. Blank lines are skipped.
  const auto typed = ::test::run_process("/usr/bin/zbarimg", {"-q", png.string() + ".png"});
  std::vector<std::string> out;
  std::istringstream in(typed.out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) out.push_back(line);
  return out;
}

std::filesystem::path Save(const ::test::TempDir& dir, const std::string& name, const std::string& bytes) {
  return dir.write(name, bytes);
}

} // namespace reports::test_pdf
