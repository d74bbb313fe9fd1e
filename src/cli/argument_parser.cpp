/*
 * Implements the parser. Declared options are kept as TArgument entries, and ParseArguments walks
 * the entries once, filing each into a TParseResult as positional, switch or value by looking up
 * declarations by exact name. Stored keys are the names without leading dashes and are matched
 * without regard to case. The first value stored for a key wins, and an empty value is never
 * stored.
 */
#include "cli/argument_parser.hpp"

#include "cli/messages.hpp"
#include "util/text.hpp"

#include <algorithm>

namespace cli {

namespace {

std::string format_name(std::string_view format, std::string_view name) {
  return util::replace_all(std::string(format), "%s", name);
}

// "--x" → "x", "-x" → "x", "x" → "x".
std::string dest_of(std::string_view name) {
  // Only one prefix is stripped: "---x" becomes "-x".
  if (name.starts_with("--")) name.remove_prefix(2);
  else if (name.starts_with("-")) name.remove_prefix(1);
  return std::string(name);
}

} // namespace

EInvalidArgument::EInvalidArgument(std::string_view name)
    : std::runtime_error(format_name(messages::k_invalid_argument, name)) {}
EParameterMissing::EParameterMissing(std::string_view name)
    : std::runtime_error(format_name(messages::k_missing_value, name)) {}
ENoMatchArgument::ENoMatchArgument(std::string_view name)
    : std::runtime_error(format_name(messages::k_no_match_argument, name)) {}
ENoSuchArgument::ENoSuchArgument(std::string_view key)
    : std::runtime_error(format_name(messages::k_no_such_argument, key)) {}

// --- TStringListContainer ---

std::string TStringListContainer::GetValue(std::string_view name) const {
  for (const auto& [n, v] : m_items)
    if (util::iequals(n, name)) return v;
  return {};
}

void TStringListContainer::AddValue(const std::string& name, const std::string& value) {
  auto it = std::find_if(m_items.begin(), m_items.end(),
                         [&](const auto& item) { return util::iequals(item.first, name); });
  // An empty value erases the name instead of being stored, which is why HasValue can test for an
  // empty result.
  if (value.empty()) {
    if (it != m_items.end()) m_items.erase(it);
  } else if (it != m_items.end()) {
    it->second = value;
  } else {
    m_items.emplace_back(name, value);
  }
}

bool TStringListContainer::HasValue(std::string_view name) const {
  return !GetValue(name).empty();
}

// --- TParseResult ---

bool TParseResult::Has(std::string_view key) const {
  // Switches are also matched without regard to case, so "DEBUG" finds a switch stored as "debug".
  return Values.HasValue(key) ||
         std::any_of(Switches.begin(), Switches.end(),
                     [&](const std::string& s) { return util::iequals(s, key); });
}

std::string TParseResult::GetValue(std::string_view key) const {
  // A switch passes the Has check but has no entry in Values, so its value comes back empty.
  if (!Has(key)) throw ENoSuchArgument(key);
  return Values.GetValue(key);
}

void TParseResult::AddSwitch(const std::string& key) {
  if (!Has(key)) Switches.push_back(key);
}

void TParseResult::AddValue(const std::string& key, const std::string& value) {
  // An empty value leaves Has false, so "--port=" stores nothing and a default added afterwards
  // still applies.
  if (!Has(key)) Values.AddValue(key, value);
}

// --- TArgumentParser ---

TArgumentParser::TArgumentParser(std::string description)
    : m_description(std::move(description)) {}

void TArgumentParser::AddArgument(const std::string& name, TakesValue kind) {
  m_arguments.push_back({name, dest_of(name), kind == TakesValue::yes});
}

bool TArgumentParser::FindArgument(std::string_view name, TakesValue kind) const {
  return std::any_of(m_arguments.begin(), m_arguments.end(), [&](const TArgument& a) {
    return a.Name == name && a.HasValue == (kind == TakesValue::yes);
  });
}

const TArgument& TArgumentParser::GetArgument(std::string_view name) const {
  for (const auto& a : m_arguments)
    if (a.Name == name) return a;
  throw ENoMatchArgument(name);
}

TParseResult TArgumentParser::ParseArguments(const std::vector<std::string>& entries) const {
  TParseResult result;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& s = entries[i];
    // Anything not starting with a dash, the empty entry included, is positional.
    if (!s.starts_with('-')) {
      result.Args.push_back(s);
      continue;
    }
    // "--name=value": only value options may be written this way.
    if (auto eq = s.find('='); eq != std::string::npos) {
      // The key keeps its dashes and is compared case-sensitively: "--port=80" gives key "--port"
      // and value "80", while a switch such as "--debug=1" fails the value-kind lookup.
      std::string key = s.substr(0, eq);
      if (!FindArgument(key, TakesValue::yes)) throw EInvalidArgument(key);
      // Only the first '=' splits the entry, so "--bind=a=b" stores "a=b".
      result.AddValue(GetArgument(key).Dest, s.substr(eq + 1));
      continue;
    }
    if (FindArgument(s, TakesValue::no)) {
      result.AddSwitch(GetArgument(s).Dest);
      continue;
    }
    // A lone "-" or an undeclared name ends up here and throws.
    if (!FindArgument(s, TakesValue::yes)) throw EInvalidArgument(s);
    // "--name value": the next entry is the value, whatever it looks like.
    if (++i == entries.size()) throw EParameterMissing(s);
    // The increment above consumed the value, so the loop skips it; "--port --debug" stores
    // "--debug" as the port.
    result.AddValue(GetArgument(s).Dest, entries[i]);
  }
  return result;
}

TParseResult TArgumentParser::ParseCommandLine(int argc, const char* const* argv) const {
  return ParseArguments(ProcessArguments(argc, argv, WithProgramPath::no));
}

std::vector<std::string> TArgumentParser::ProcessArguments(int argc, const char* const* argv,
                                                           WithProgramPath with_path) {
  std::vector<std::string> list;
  // argv[0] is the program path; starting at 1 leaves it out.
  for (int i = with_path == WithProgramPath::yes ? 0 : 1; i < argc; ++i) list.emplace_back(argv[i]);
  return list;
}

} // namespace cli
