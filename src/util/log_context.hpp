#pragma once
// Fields that describe the work a thread is doing (who asked, what, with what
// outcome), for log lines written while it does it. A front end opens a
// TLogScope per request or command; lower layers add what they learn. Each
// thread has its own fields, so concurrent requests never see each other's.

#include <string>
#include <string_view>
#include <vector>

namespace util {

struct TLogField {
  std::string name;
  std::string value;
  bool number = false; // `value` is a number's text, written without quotes
};
using TLogFields = std::vector<TLogField>;

// Sets `name` to the text `value` for the current thread (replacing an
// earlier value of that name).
void SetLogField(std::string_view name, std::string value);
// Sets `name` to the number `value` (three decimals at most).
void SetLogNumber(std::string_view name, double value);
// The current thread's fields, in the order first set.
const TLogFields& LogFields();

// Clears the current thread's fields when created and again when destroyed,
// so nothing of one request is attached to the lines of the next.
class TLogScope {
public:
  TLogScope();
  ~TLogScope();
  TLogScope(const TLogScope&) = delete;
  TLogScope& operator=(const TLogScope&) = delete;
};

} // namespace util
