/*
 * A TDateTime is a count of days since 1899-12-30, with the time of day as the fraction.
 * EncodeDateTime and DecodeDateTime convert it to and from calendar parts through day counts
 * relative to 1970-01-01. The local-time functions go through std::tm and the C library's time
 * zone, in whole seconds. The zone functions use the date/tz database and pair a wall-clock value
 * with its offset in minutes.
 */
#include "util/datetime.hpp"

#include <date/tz.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace util {

namespace {
// days_from_civil(1899, 12, 30) is -25569, so adding this constant makes 1899-12-30 day 0 of a
// TDateTime.
constexpr int k_days_1899_12_30_to_1970 = 25569;
constexpr double k_ms_per_day = 86400000.0;

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
long long days_from_civil(int y, int m, int d) {
  // Counting years from March puts the leap day last. Tracing 1970-01-01: y becomes 1969, era 4,
  // yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d) {
  // Reverses days_from_civil, working on 400-year eras of 146097 days with years that start in
  // March; the era is rounded down for negative counts.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
} // namespace

TDateTime EncodeDateTime(const DateTimeParts& p) {
  double days = static_cast<double>(days_from_civil(p.year, p.month, p.day) + k_days_1899_12_30_to_1970);
  // 1970-01-01 12:00 gives 25569 + 43200000 / 86400000 = 25569.5.
  double ms = ((p.hour * 60.0 + p.minute) * 60.0 + p.second) * 1000.0 + p.millisecond;
  return days + ms / k_ms_per_day;
}

DateTimeParts DecodeDateTime(TDateTime value) {
  // Work in whole milliseconds to avoid 23:59:59.999 artefacts.
  long long total_ms = std::llround(value * k_ms_per_day);
  long long days = total_ms / 86400000LL;
  long long ms = total_ms % 86400000LL;
  // % truncates toward zero, so a negative remainder is moved into the previous day: -0.25 gives
  // -21600000 ms, day 0 and ms -21600000, corrected to day -1 at 18:00, which is 1899-12-29.
  if (ms < 0) {
    ms += 86400000LL;
    --days;
  }
  DateTimeParts p;
  civil_from_days(days - k_days_1899_12_30_to_1970, p.year, p.month, p.day);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

TDateTime from_time_t_local(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  // Milliseconds are 0 here; Now adds them back.
  return EncodeDateTime({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0});
}

std::time_t to_time_t_local(TDateTime value) {
  DateTimeParts p = DecodeDateTime(value);
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // -1 lets mktime decide whether daylight saving applies; the milliseconds of value are dropped.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TDateTime Now() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return from_time_t_local(t) + static_cast<double>(ms) / k_ms_per_day;
}

std::string format_br_datetime(TDateTime value) {
  // 0 is taken as no date and prints as empty text; an exact midnight prints the date alone.
  if (value == 0) return {};
  DateTimeParts p = DecodeDateTime(value);
  char buf[32];
  if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.millisecond == 0)
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p.day, p.month, p.year);
  else
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour,
                  p.minute, p.second);
  return buf;
}

// --- Offsets and time zones ---------------------------------------------------

namespace {
using Milliseconds = std::chrono::milliseconds;

// Milliseconds of a wall-clock value counted from 1970-01-01T00:00 of its own clock.
long long local_ms(TDateTime value) {
  return std::llround((value - k_days_1899_12_30_to_1970) * k_ms_per_day);
}
TDateTime from_local_ms(long long ms) {
  return static_cast<double>(ms) / k_ms_per_day + k_days_1899_12_30_to_1970;
}

const date::time_zone* zona_ou_erro(std::string_view zona) {
  try {
    return date::locate_zone(zona);
  } catch (const std::exception& e) {
    throw std::runtime_error("Fuso horário desconhecido: " + std::string(zona) + " (" + e.what() + ")");
  }
}
} // namespace

std::string FormatarFuso(int minutos) {
  const char sign = minutos < 0 ? '-' : '+';
  const int m = minutos < 0 ? -minutos : minutos;
  char buf[16];
  // -180 gives "-03:00" and 330 gives "+05:30".
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, m / 60, m % 60);
  return buf;
}

bool LerFuso(std::string_view t, int& minutos) {
  if (t == "Z") {
    minutos = 0;
    return true;
  }
  auto digit = [&](std::size_t i) { return t[i] >= '0' && t[i] <= '9'; };
  if (t.size() != 6 || (t[0] != '+' && t[0] != '-') || t[3] != ':' || !digit(1) || !digit(2) || !digit(4) ||
      !digit(5))
    return false;
  const int h = (t[1] - '0') * 10 + (t[2] - '0');
  const int m = (t[4] - '0') * 10 + (t[5] - '0');
  // minutos is written only on success: "-03:00" gives -180, and an hour above 14 is refused.
  if (h > 14 || m > 59) return false;
  minutos = (t[0] == '-' ? -1 : 1) * (h * 60 + m);
  return true;
}

std::chrono::system_clock::time_point Instante(TDateTime local, int fuso_minutos) {
  // The offset is subtracted to reach UTC: 12:00 at -180 minutes is 15:00 UTC.
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          Milliseconds(local_ms(local) - static_cast<long long>(fuso_minutos) * 60000)));
}

std::chrono::system_clock::time_point InstanteLocal(TDateTime local) {
  const long long ms = local_ms(local);
  // mktime works in whole seconds, so the millisecond remainder, made non-negative, is split off
  // and added back: -1500 ms splits into -2000 and 500.
  const std::time_t t = to_time_t_local(from_local_ms(ms - ((ms % 1000) + 1000) % 1000));
  return std::chrono::system_clock::from_time_t(t) + Milliseconds(((ms % 1000) + 1000) % 1000);
}

TDataHora NaZona(std::chrono::system_clock::time_point t, std::string_view zona) {
  const date::time_zone* tz = zona_ou_erro(zona);
  const auto instante = std::chrono::time_point_cast<Milliseconds>(t);
  const date::sys_info info = tz->get_info(instante);
  // The offset in force at that instant, rounded to minutes, is added back to get the zone's wall
  // clock.
  const int fuso = static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(info.offset).count());
  const long long ms = instante.time_since_epoch().count() + static_cast<long long>(fuso) * 60000;
  return TDataHora(from_local_ms(ms), fuso);
}

TDataHora AgoraNaZona(std::string_view zona) { return NaZona(std::chrono::system_clock::now(), zona); }

int FusoDaHoraLocal(TDateTime local, std::string_view zona) {
  const date::time_zone* tz = zona_ou_erro(zona);
  const date::local_time<Milliseconds> lt{Milliseconds(local_ms(local))};
  const date::local_info info = tz->get_info(lt);
  // unique: the one offset; ambiguous (clocks set back): the earlier reading;
  // nonexistent (clocks set forward): the offset in force before the gap.
  return static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(info.first.offset).count());
}

} // namespace util
