#pragma once
// Reading of INI settings files the way the Windows profile functions read
// them: sections and keys compared without regard to case, a missing file,
// section or key gives the caller's default, nothing ever fails.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace config {

// The contents of one INI file at the moment it was read.
class IniValues {
public:
  // Parses `text` (UTF-8 or Windows-1252, with or without a byte-order mark).
  static IniValues parse(std::string_view text);

  // The value of [section] key, `def` when absent. A value enclosed in a
  // matching pair of quotes loses them.
  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& def) const;
  // The value read as a decimal or 0x-hexadecimal integer; `def` when absent
  // or when the value is not an integer.
  long long ReadInteger(std::string_view section, std::string_view key, long long def) const;

private:
  // Key: folded section, a NUL, folded key. The first occurrence wins.
  std::map<std::string, std::string> m_values;
};

// An INI file read anew at every call, so that a change on disk is seen at once.
class IniFile {
public:
  explicit IniFile(std::filesystem::path path);

  // Reads the file now. A missing or unreadable file reads as empty; only the
  // first k_max_size bytes of a larger file are read.
  IniValues Read() const;
  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& def) const;
  long long ReadInteger(std::string_view section, std::string_view key, long long def) const;

  const std::filesystem::path& path() const { return m_path; }

  static constexpr std::uintmax_t k_max_size = 1 << 20;

private:
  std::filesystem::path m_path;
};

} // namespace config
