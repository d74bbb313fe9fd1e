#include "config/ini_file.hpp"

#include "util/codepage.hpp"
#include "util/text.hpp"

#include <ini.h>

#include <algorithm>
#include <fstream>

namespace config {

namespace {

std::string map_key(std::string_view section, std::string_view key) {
  std::string k = util::fold_case(util::trim_view(section));
  k.push_back('\0');
  k += util::fold_case(util::trim_view(key));
  return k;
}

int on_entry(void* user, const char* section, const char* name, const char* value) {
  auto& values = *static_cast<std::map<std::string, std::string>*>(user);
  values.emplace(map_key(section, name), value);  // keeps the first occurrence
  return 1;
}

// "abc" and 'abc' read as abc, as the Windows profile functions do.
std::string unquote(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// inih reads an indented line as the continuation of the previous value;
// for the Windows profile functions indentation means nothing, and an
// indented "Senha=x" under "NumSerie=y" must stay a key of its own.
std::string unindent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool line_start = true;
  for (char ch : text) {
    if (line_start && (ch == ' ' || ch == '\t')) continue;
    line_start = ch == '\n';
    out.push_back(ch);
  }
  return out;
}

} // namespace

IniValues IniValues::parse(std::string_view text) {
  IniValues result;
  std::string utf8 = unindent(util::to_utf8(util::strip_bom(text)));
  // Lines inih cannot parse are skipped; the entries around them still count.
  ini_parse_string(utf8.c_str(), on_entry, &result.m_values);
  return result;
}

std::string IniValues::ReadString(std::string_view section, std::string_view key,
                                  const std::string& def) const {
  auto it = m_values.find(map_key(section, key));
  return it == m_values.end() ? def : unquote(it->second);
}

long long IniValues::ReadInteger(std::string_view section, std::string_view key,
                                 long long def) const {
  long long value = 0;
  return util::parse_int(ReadString(section, key, {}), value) ? value : def;
}

IniFile::IniFile(std::filesystem::path path) : m_path(std::move(path)) {}

IniValues IniFile::Read() const {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(m_path, ec);
  if (ec) return {};
  std::ifstream in(m_path, std::ios::binary);
  if (!in) return {};
  std::string text(std::min(size, k_max_size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return IniValues::parse(text);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                const std::string& def) const {
  return Read().ReadString(section, key, def);
}

long long IniFile::ReadInteger(std::string_view section, std::string_view key,
                               long long def) const {
  return Read().ReadInteger(section, key, def);
}

} // namespace config
