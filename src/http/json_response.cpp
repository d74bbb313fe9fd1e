/*
 * Serializes the dispatcher's field list to a flat, ASCII-only JSON object and sends it through
 * TResponse. SetValue records, for each case-folded name, the spelling last set with a non-empty
 * value. Send renames each field to that spelling, hides server paths in failure texts, sets
 * status 500 when an Error field exists, and writes BuildJson's text as the body.
 */
#include "http/json_response.hpp"

#include "http/error_text.hpp"
#include "util/codepage.hpp"
#include "util/text.hpp"

#include <fmt/format.h>

namespace http {

namespace {

void append_unicode_escape(std::string& out, char32_t cp) {
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
  } else {
    out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
  }
}

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t pos = 0; pos < text.size();) {
    // Decoding goes by code point, so a multibyte character becomes one escape rather than one per
    // byte.
    const char32_t cp = util::next_code_point(text, pos);
    switch (cp) {
    case '\b':
      out += "\\b";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\r':
      out += "\\r";
      break;
    case '"':
      out += "\\\"";
      break;
    case '/':
      out += "\\/";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      if (cp < 32 || cp > 127)
        append_unicode_escape(out, cp);
      else
        out += static_cast<char>(cp);
    }
  }
  out += '"';
}

// Fields that carry failure texts, which may name the program's files.
bool failure_text(std::string_view name) {
  return util::iequals(name, "Error") || util::iequals(name, "xMotivo");
}

std::string json_key(std::string_view name) {
  std::string key = util::lower_ascii(util::remover_acentos(name, util::SemAcentos::ascii));
  for (auto& c : key)
    if (c == ' ')
      c = '_';
  return key;
}

} // namespace

std::string BuildJson(const std::vector<dispatcher::TFieldResponse::Field>& fields) {
  std::string json = "{";
  for (const auto& [name, value] : fields) {
    // The size exceeds 1 once a field is written, so a comma precedes each field but the first.
    if (json.size() > 1)
      json += ',';
    append_json_string(json, json_key(name));
    json += ':';
    append_json_string(json, value);
  }
  json += '}';
  return json;
}

TJsonResponse::TJsonResponse(TResponse& response) : m_response(response) {}

void TJsonResponse::SetValue(const std::string& name, const std::string& value) {
  TFieldResponse::SetValue(name, value);
  // An empty value leaves the remembered spelling unchanged.
  if (!value.empty())
    m_last_names[util::fold_case(name)] = name;
}

void TJsonResponse::Send() {
  m_response.SetContentType("application/json");
  if (Has("Error"))
    m_response.SetStatus(500);
  // auto copies the fields, so the renaming and path hiding leave the stored ones untouched.
  auto fields = Fields();
  for (auto& field : fields) {
    const auto last = m_last_names.find(util::fold_case(field.first));
    if (last != m_last_names.end())
      field.first = last->second;
    if (failure_text(field.first))
      field.second = hide_server_paths(field.second);
  }
  m_response.SetText(BuildJson(fields));
}

} // namespace http
