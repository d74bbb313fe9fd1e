#pragma once
// Date-time values as the engines keep them: days since 30 December 1899 with
// the time of day as the fraction; 0 counts as empty.

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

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

// A date-time as a document states it: the wall-clock time written and, when
// the text carried one, its UTC offset in minutes east of UTC. Read from a
// document and written again, it keeps both, so the instant never moves.
// Converts to and from a plain TDateTime (which drops the offset), so the
// wall-clock value reads everywhere a TDateTime does.
struct TDataHora {
  TDateTime valor = 0;
  std::optional<int> fuso;

  TDataHora() = default;
  TDataHora(TDateTime v) : valor(v) {} // NOLINT(google-explicit-constructor): a value without offset
  TDataHora(TDateTime v, int minutos) : valor(v), fuso(minutos) {}
  operator TDateTime() const { return valor; } // NOLINT(google-explicit-constructor)
};

// "-03:00" for -180, "+00:00" for 0.
std::string FormatarFuso(int minutos);
// Reads an offset "Z", "+hh:mm" or "-hh:mm" (hours up to 14); false for anything else.
bool LerFuso(std::string_view texto, int& minutos);

// The instant a date-time stands for: its wall clock minus its offset.
std::chrono::system_clock::time_point Instante(TDateTime local, int fuso_minutos);
// The instant of a wall-clock value of the computer's own zone (what Now()
// gives); a time skipped by daylight saving counts as the offset before it.
std::chrono::system_clock::time_point InstanteLocal(TDateTime local);

// Instant `t` as the wall clock and offset of IANA zone `zona`, from the
// system's time-zone data whatever zone the computer is in. Throws
// std::runtime_error for a zone the data does not hold.
TDataHora NaZona(std::chrono::system_clock::time_point t, std::string_view zona);
// The current date and time in `zona` (see NaZona).
TDataHora AgoraNaZona(std::string_view zona);
// The offset of zone `zona` for the wall-clock value `local` (the earlier of
// the two when daylight saving repeats it; the one before the change when it
// skips it). Throws as NaZona.
int FusoDaHoraLocal(TDateTime local, std::string_view zona);

// Brazilian short date and long time, "dd/mm/yyyy hh:nn:ss"; the date alone
// when the time of day is exactly midnight; "" for 0, the empty date.
std::string format_br_datetime(TDateTime value);

} // namespace util
