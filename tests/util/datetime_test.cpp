/*
 * Tests the serial date-time type: Brazilian formatting, encoding and decoding to day serials,
 * wall-clock times and offsets of named time zones, and reading and writing of offsets. NaZona,
 * Instante and FusoDaHoraLocal are checked as a loop: from an instant to wall time and offset,
 * back to the same instant, and from wall time to the same offset.
 */
#include "util/datetime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

using namespace util;

TEST(DateTime, FormatBrazilian) {
  const struct { const char* why; DateTimeParts parts; const char* text; } k_cases[] = {
      {"date and time", {2024, 12, 14, 15, 38, 2, 0}, "14/12/2024 15:38:02"},
      {"midnight prints the date alone", {2024, 1, 5, 0, 0, 0, 0}, "05/01/2024"},
      {"the zero of the scale is the empty date", {1899, 12, 30, 0, 0, 0, 0}, ""},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(format_br_datetime(EncodeDateTime(c.parts)), c.text);
  }
  // A raw serial of 0 is the zero of the scale too, and so it prints as the empty date.
  EXPECT_EQ(format_br_datetime(0), "");
}

// The legal time of a zone comes from the system's time-zone data, never from
// the computer's own zone: the same answers under TZ=UTC and TZ=Asia/Tokyo.
TEST(DateTime, InstantsInLegalZones) {
  using namespace std::chrono;
  // 2026-12-15T22:02:44Z, and 2012-01-06T19:25:56Z (summer time in the South).
  const sys_seconds dez2026{seconds{1797372164}};
  const sys_seconds jan2012{seconds{1325877956}};
  // `parede` is the expected wall-clock text and `fuso` the offset from UTC in minutes, negative
  // west of Greenwich.
  const struct { const char* why; sys_seconds t; const char* zona; const char* parede; int fuso; } k_cases[] = {
      {"Brasília time", dez2026, "America/Sao_Paulo", "15/12/2026 19:02:44", -180},
      {"Amazonas", dez2026, "America/Manaus", "15/12/2026 18:02:44", -240},
      {"Acre", dez2026, "America/Rio_Branco", "15/12/2026 17:02:44", -300},
      {"Fernando de Noronha", dez2026, "America/Noronha", "15/12/2026 20:02:44", -120},
      {"São Paulo still had summer time in 2012", jan2012, "America/Sao_Paulo", "06/01/2012 17:25:56", -120},
      {"the North-East had none that summer", jan2012, "America/Fortaleza", "06/01/2012 16:25:56", -180},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const TDataHora d = NaZona(c.t, c.zona);
    EXPECT_EQ(format_br_datetime(d.valor), c.parede);
    ASSERT_TRUE(d.fuso.has_value());
    EXPECT_EQ(*d.fuso, c.fuso);
    // Back from the wall clock and its offset to the same instant.
    EXPECT_EQ(time_point_cast<seconds>(Instante(d.valor, *d.fuso)), c.t);
    // The offset must be recoverable from the wall time and zone name alone, without the instant.
    EXPECT_EQ(FusoDaHoraLocal(d.valor, c.zona), c.fuso);
  }
  // An unknown zone name throws std::runtime_error instead of falling back to any default zone.
  EXPECT_THROW(NaZona(dez2026, "America/Atlantida"), std::runtime_error);
}

TEST(DateTime, Offsets) {
  const struct { const char* text; bool ok; int minutes; } k_cases[] = {
      {"-03:00", true, -180}, {"+09:00", true, 540}, {"Z", true, 0}, {"-02:30", true, -150},
      {"-0300", false, 0},    {"03:00", false, 0},   {"+15:00", false, 0}, {"", false, 0},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.text);
    // Seeded with a value no row expects, so a success that failed to write `m` would be caught.
    int m = 12345;
    EXPECT_EQ(LerFuso(c.text, m), c.ok);
    if (c.ok) {
      EXPECT_EQ(m, c.minutes);
      // Formatting always uses sign and colon, so "Z" comes back as "+00:00" and the other valid
      // inputs unchanged.
      EXPECT_EQ(c.text == std::string("Z") ? "+00:00" : c.text, FormatarFuso(m));
    }
  }
}

TEST(DateTime, KnownSerialNumbers) {
  // Whole days are counted from the zero of the scale, and noon adds half a day, giving .5.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1, 0, 0, 0, 0}), 2.0);
  EXPECT_DOUBLE_EQ(EncodeDateTime({2000, 1, 1, 12, 0, 0, 0}), 36526.5);
  DateTimeParts p = DecodeDateTime(EncodeDateTime({2023, 2, 28, 23, 59, 59, 0}));
  EXPECT_EQ(p.day, 28);
  EXPECT_EQ(p.second, 59);
}
