#pragma once
// A small command-line parser: the caller declares options by their dashed
// names, the parser sorts every entry into switches given, values of value
// options and positional arguments in their order.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// An entry that starts with "-" and is not a declared option of the right kind.
struct EInvalidArgument : std::runtime_error {
  explicit EInvalidArgument(std::string_view name);
};
// A value option given as the last entry, with no value after it.
struct EParameterMissing : std::runtime_error {
  explicit EParameterMissing(std::string_view name);
};
// TArgumentParser::GetArgument: no option declared with that name.
struct ENoMatchArgument : std::runtime_error {
  explicit ENoMatchArgument(std::string_view name);
};
// TParseResult::GetValue: the key is absent from the result.
struct ENoSuchArgument : std::runtime_error {
  explicit ENoSuchArgument(std::string_view key);
};

enum class TakesValue { no, yes };

// One declared option.
struct TArgument {
  std::string Name;  // as declared, dashes included: "--config-file"
  std::string Dest;  // the key it is stored under: Name without leading dashes
  bool HasValue = false;
};

// name=value pairs, names looked up without regard to case. An empty value
// counts as absent.
class TStringListContainer {
public:
  // The value stored for `name`, empty when absent.
  std::string GetValue(std::string_view name) const;
  // Stores name=value, replacing an earlier value; an empty value removes the name.
  void AddValue(const std::string& name, const std::string& value);
  bool HasValue(std::string_view name) const;

private:
  std::vector<std::pair<std::string, std::string>> m_items;
};

// Switches given, values of value options and positional arguments.
class TParseResult {
public:
  // True when `key` is a switch given or holds a non-empty value (any case).
  bool Has(std::string_view key) const;
  // The stored value (empty for a switch). Throws ENoSuchArgument when !Has(key).
  std::string GetValue(std::string_view key) const;
  // Records the switch unless Has(key).
  void AddSwitch(const std::string& key);
  // Stores key=value unless Has(key): the first value given wins, and a
  // default added afterwards never overrides it.
  void AddValue(const std::string& key, const std::string& value);

  TStringListContainer Values;
  std::vector<std::string> Switches;
  std::vector<std::string> Args;  // positional arguments, in order, duplicates kept
};

class TArgumentParser {
public:
  explicit TArgumentParser(std::string description = {});

  // Declares option `name` ("--x" or "-x"); no check for duplicates.
  void AddArgument(const std::string& name, TakesValue kind);
  // True when an option with exactly `name` (case-sensitive) and that kind is declared.
  bool FindArgument(std::string_view name, TakesValue kind) const;
  // The first option declared with `name`. Throws ENoMatchArgument.
  const TArgument& GetArgument(std::string_view name) const;

  // Sorts `entries` into a new result. Throws EInvalidArgument for an
  // undeclared option or a switch given "=value", EParameterMissing for a
  // value option with nothing after it.
  TParseResult ParseArguments(const std::vector<std::string>& entries) const;
  // ParseArguments over the process arguments without the program path.
  TParseResult ParseCommandLine(int argc, const char* const* argv) const;

  enum class WithProgramPath { no, yes };
  // The process arguments from index 1 (or 0, the program path, when asked).
  static std::vector<std::string> ProcessArguments(int argc, const char* const* argv,
                                                   WithProgramPath with_path);

  const std::string& Description() const { return m_description; }

private:
  std::string m_description;
  std::vector<TArgument> m_arguments;
};

} // namespace cli
