#pragma once
// Date-time values as the engines keep them: days since 30 December 1899 with
// the time of day as the fraction; 0 counts as empty.

#include <ctime>
#include <string>

namespace util {

using TDateTime = double;

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

TDateTime EncodeDateTime(const DateTimeParts& p);
DateTimeParts DecodeDateTime(TDateTime value);

// The current local date and time.
TDateTime Now();
TDateTime from_time_t_local(std::time_t t);
std::time_t to_time_t_local(TDateTime value);

// Brazilian short date and long time, "dd/mm/yyyy hh:nn:ss"; the date alone
// when the time of day is exactly midnight (so 0 prints as "30/12/1899").
std::string format_br_datetime(TDateTime value);

} // namespace util
