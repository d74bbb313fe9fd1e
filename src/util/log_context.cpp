/*
 * Keeps each thread's log fields in a thread-local vector. SetLogField and SetLogNumber insert or
 * replace a field by name through set, LogFields reads the vector, and TLogScope empties it when a
 * request begins and again when it ends.
 */
#include "util/log_context.hpp"

#include <cmath>
#include <cstdio>

namespace util {

namespace {

thread_local TLogFields t_fields;

// Searches linearly by name, so a name that is set again keeps its first position and LogFields
// keeps the order in which names were first set.
void set(std::string_view name, std::string value, bool number) {
  for (auto& f : t_fields) {
    if (f.name == name) {
      f.value = std::move(value);
      f.number = number;
      return;
    }
  }
  t_fields.push_back({std::string(name), std::move(value), number});
}

} // namespace

void SetLogField(std::string_view name, std::string value) {
  set(name, std::move(value), false);
}

void SetLogNumber(std::string_view name, double value) {
  if (!std::isfinite(value))
    return set(name, "null", true);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", value);
  std::string text = buf;
  // "12.500" reads "12.5", "3.000" reads "3".
  while (text.back() == '0')
    text.pop_back();
  // The zero loop stops at the '.', so the zeros of a whole part survive: "100.000" becomes
  // "100.", then "100".
  if (text.back() == '.')
    text.pop_back();
  set(name, std::move(text), true);
}

const TLogFields& LogFields() {
  return t_fields;
}

TLogScope::TLogScope() {
  t_fields.clear();
}

TLogScope::~TLogScope() {
  t_fields.clear();
}

} // namespace util
