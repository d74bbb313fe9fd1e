/*
 * Keeps a command's output as an ordered list of name/value pairs, found by a linear
 * case-insensitive search. The integer and date setters go through SetValue, so they follow its
 * replace, append or remove rule.
 */
#include "dispatcher/response.hpp"

#include "util/text.hpp"

#include <algorithm>

namespace dispatcher {

void TFieldResponse::SetValue(const std::string& name, const std::string& value) {
  auto it = std::find_if(m_fields.begin(), m_fields.end(),
                         [&](const Field& f) { return util::iequals(f.first, name); });
  // An empty value deletes the field instead of storing it, so GetValue then returns empty and Has
  // returns false.
  if (value.empty()) {
    if (it != m_fields.end()) m_fields.erase(it);
    return;
  }
  if (it != m_fields.end())
    it->second = value;
  else
    m_fields.emplace_back(name, value);
}

void TFieldResponse::SetInteger(const std::string& name, std::int32_t value) {
  SetValue(name, std::to_string(value));
}

void TFieldResponse::SetDateTime(const std::string& name, util::TDateTime value) {
  SetValue(name, util::format_br_datetime(value));
}

std::string TFieldResponse::GetValue(const std::string& name) const {
  for (const auto& f : m_fields)
    if (util::iequals(f.first, name)) return f.second;
  return {};
}

bool TFieldResponse::Has(const std::string& name) const {
  return std::any_of(m_fields.begin(), m_fields.end(),
                     [&](const Field& f) { return util::iequals(f.first, name); });
}

} // namespace dispatcher
