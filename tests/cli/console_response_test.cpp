/*
 * Checks TConsoleResponse, which collects named fields and, on Send, writes each one as a "name:
 * value" line to the default spdlog logger. CapturedLog installs a logger that writes the message
 * alone into a string and restores the previous logger on destruction, so the captured text holds
 * nothing but the field lines.
 */
#include "cli/console_response.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

using cli::TConsoleResponse;

namespace {

// Routes the default logger to a string for the test's lifetime, message only.
class CapturedLog {
public:
  CapturedLog() : m_previous(spdlog::default_logger()) {
    auto logger = std::make_shared<spdlog::logger>(
        "test", std::make_shared<spdlog::sinks::ostream_sink_st>(m_out));
    logger->set_pattern("%v");
    spdlog::set_default_logger(logger);
  }
  ~CapturedLog() { spdlog::set_default_logger(m_previous); }
  std::string text() const { return m_out.str(); }

private:
  std::ostringstream m_out;
  std::shared_ptr<spdlog::logger> m_previous;
};

} // namespace

// Field names ignore case and keep the place of their first setting but take the last value. An
// empty value removes a field or adds nothing, and Send keeps the fields, so a second Send writes
// them again.
TEST(ConsoleResponse, SendLogsFieldsInFirstSetOrderWithLastValue) {
  CapturedLog log;
  TConsoleResponse r;
  r.SetValue("cStat", "100");
  r.SetValue("xMotivo", "Autorizado");
  r.SetValue("Error", "x");
  r.SetInteger("CSTAT", -1);          // same field whatever the case: place kept
  r.SetValue("Error", "");            // empty removes
  r.SetValue("Nunca", "");            // empty adds nothing
  r.SetValue("Texto", "Ação válida"); // UTF-8 passes unchanged
  r.Send();
  EXPECT_EQ(log.text(), "cStat: -1\nxMotivo: Autorizado\nTexto: Ação válida\n");
  r.Send();  // the fields stay after Send
  EXPECT_EQ(log.text().size(), 2 * std::string("cStat: -1\nxMotivo: Autorizado\nTexto: Ação válida\n").size());
}

TEST(ConsoleResponse, DateTimeIsBrazilianShortDateAndLongTime) {
  const struct {
    const char* why;
    util::DateTimeParts parts;
    const char* shown;
  } k_cases[] = {
      {"date and time", {2024, 12, 14, 15, 38, 2, 0}, "14/12/2024 15:38:02"},
      {"midnight shows the date alone", {2024, 1, 5, 0, 0, 0, 0}, "05/01/2024"},
      {"zero is the empty date: an empty field, shown as no line", {1899, 12, 30, 0, 0, 0, 0}, nullptr},
  };
  // The date is shown as day/month/year, with the time added only when it is not midnight. 30
  // December 1899 encodes as zero, which counts as no date, so that field writes no line.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    CapturedLog log;
    TConsoleResponse r;
    r.SetDateTime("Quando", util::EncodeDateTime(c.parts));
    r.Send();
    EXPECT_EQ(log.text(), c.shown ? std::string("Quando: ") + c.shown + "\n" : std::string());
  }
}
