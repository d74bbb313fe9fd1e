/*
 * Shortens absolute paths inside error text. A word counts as a path when its "/" starts the text
 * or follows a blank, quote, opening bracket, "=", "," or ";". The word runs to the next blank,
 * quote, bracket, "," or ";", and trailing ".,:;" are trimmed. A word with two or more slashes
 * goes through shown(); other text is copied unchanged.
 */
#include "http/error_text.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace http {

namespace {

constexpr std::string_view k_before_path = " \t\r\n\"'([{<=,;";
constexpr std::string_view k_after_path = " \t\r\n\"'()[]{}<>,;";
constexpr std::string_view k_trailing = ".,:;";

bool path_starts_at(std::string_view text, std::size_t at) {
  return text[at] == '/' && (at == 0 || k_before_path.find(text[at - 1]) != std::string_view::npos);
}

std::string shown(std::string_view path, std::string_view folder) {
  // With folder "/srv/app", "/srv/app/xml/1/x.xml" gives "xml/1/x.xml". "/srv/app/" fails the
  // length test and falls to the last name; "/etc/k/x.pfx/" gives "x.pfx".
  if (!folder.empty() && path.size() > folder.size() + 1 && path.substr(0, folder.size()) == folder &&
      path[folder.size()] == '/')
    return std::string(path.substr(folder.size() + 1));
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  return std::string(path.substr(path.rfind('/') + 1));
}

} // namespace

std::string hide_server_paths(std::string_view text, std::string_view working_folder) {
  // Trailing slashes are removed from the folder, but a lone "/" is kept.
  while (working_folder.size() > 1 && working_folder.back() == '/')
    working_folder.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (!path_starts_at(text, at)) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && k_after_path.find(text[end]) == std::string_view::npos)
      ++end;
    while (end > at + 1 && k_trailing.find(text[end - 1]) != std::string_view::npos)
      --end;
    const std::string_view word = text.substr(at, end - at);
    if (std::count(word.begin(), word.end(), '/') >= 2)
      out += shown(word, working_folder);
    else
      out += word;
    at = end;
  }
  return out;
}

std::string hide_server_paths(std::string_view text) {
  std::error_code ec;
  const std::string folder = std::filesystem::current_path(ec).string();
  // When the working folder cannot be read, the folder is empty and every path shrinks to its last
  // name.
  return hide_server_paths(text, ec ? std::string_view() : std::string_view(folder));
}

} // namespace http
