/*
 * Formats log lines and configures the root logger. ConfigureLogging validates the format option,
 * reuses or creates the stdout logger, installs the text pattern or JsonLineFormatter, and makes
 * that logger spdlog's default. JsonLineFormatter builds each line from the message time (through
 * iso_time), its level, the calling thread's log fields and the payload.
 */
#include "app/logging.hpp"

#include "app/messages.hpp"
#include "util/log_context.hpp"
#include "util/text.hpp"

#include <nlohmann/json.hpp>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace app {

namespace {
constexpr const char* k_root_logger = "ROOT";
// Day/month and the time in local time, a blank, the message; no level.
constexpr const char* k_line_pattern = "%d/%m %H:%M:%S %v";

// "2026-12-16T08:10:00.123-03:00": the host's local time and its offset.
std::string iso_time(spdlog::log_clock::time_point time) {
  // Whole seconds go to localtime_r and the remainder becomes the milliseconds: 1.123 s since the
  // epoch gives seconds 1 and millis 123.
  const auto since_epoch = time.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds).count();
  const std::time_t t = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is seconds east of UTC. At -10800 it becomes -180 minutes, printed as '-', then
  // 180/60=3 and 180%60=0, giving "-03:00".
  const long offset = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec, static_cast<int>(millis), offset < 0 ? '-' : '+',
                std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

} // namespace

void JsonLineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
  // ordered_json keeps insertion order, so keys come out as time, level, the fields, then message.
  nlohmann::ordered_json line;
  line["time"] = iso_time(msg.time);
  const auto level = spdlog::level::to_string_view(msg.level);
  line["level"] = std::string(level.data(), level.size());
  for (const auto& field : util::LogFields()) {
    // Numeric fields are parsed so they appear as JSON numbers; with exceptions off, text that
    // does not parse raises nothing.
    if (field.number)
      line[field.name] = nlohmann::ordered_json::parse(field.value, nullptr, false);
    else
      line[field.name] = field.value;
  }
  line["message"] = std::string(msg.payload.data(), msg.payload.size());
  // Output is compact (indent -1), non-ASCII is left unescaped, and invalid UTF-8 is replaced
  // instead of throwing.
  const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  dest.append(text.data(), text.data() + text.size());
  dest.push_back('\n');
}

std::unique_ptr<spdlog::formatter> JsonLineFormatter::clone() const {
  return std::make_unique<JsonLineFormatter>();
}

void ConfigureLogging(const cli::TParseResult& args) {
  const std::string format = args.Has("log-format") ? args.GetValue("log-format") : "text";
  if (format != "text" && format != "json")
    throw std::invalid_argument(
        util::replace_all(std::string(messages::k_formato_log_invalido), "%s", format));
  // The _mt sink writes each line under a lock, so lines of concurrent
  // requests never interleave.
  auto logger = spdlog::get(k_root_logger);
  // A logger already registered under the name is reused, so a second call reconfigures it instead
  // of creating another.
  if (!logger) logger = spdlog::stdout_logger_mt(k_root_logger);
  if (format == "json")
    logger->set_formatter(std::make_unique<JsonLineFormatter>());
  else
    logger->set_pattern(k_line_pattern, spdlog::pattern_time_type::local);
  logger->set_level(args.Has("debug") ? spdlog::level::debug : spdlog::level::info);
  // Trace is the lowest level, so every line is flushed as soon as it is written.
  logger->flush_on(spdlog::level::trace);
  spdlog::set_default_logger(logger);
}

void ShutdownLogging() { spdlog::shutdown(); }

} // namespace app
