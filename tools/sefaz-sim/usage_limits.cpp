/*
 * Enforces per-client rate limits for the simulator's services, with thresholds set from "NAME=N"
 * assignments. Each counter is a deque of timestamps kept in m_windows, under a key built by join
 * from a control name and request fields. refuse is called before a request is served and counts
 * status, situation and repeated-request traffic. answered is called with the result code and
 * counts rejections of submissions and events. Passing any limit writes a client+service expiry
 * into m_blocked_until, and refuse then turns away every request to that service until the expiry.
 */
#include "usage_limits.hpp"

#include <charconv>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

using std::chrono::seconds;

// clang-format off
constexpr std::pair<std::string_view, int UsageLimitsConfig::*> k_limits[] = {
  {"block-s",                        &UsageLimitsConfig::block_s},
  {"identical-rejections",           &UsageLimitsConfig::identical_rejections},
  {"event-identical-rejections",     &UsageLimitsConfig::event_identical_rejections},
  {"key-queries-per-hour",           &UsageLimitsConfig::key_queries_per_hour},
  {"situation-per-second",           &UsageLimitsConfig::situation_per_second},
  {"status-per-minute",              &UsageLimitsConfig::status_per_minute},
  {"cancellation-errors-per-minute", &UsageLimitsConfig::cancellation_errors_per_minute},
  {"repeated-per-5-minutes",         &UsageLimitsConfig::repeated_per_5_minutes},
};
// clang-format on

// Answers that are not rejections of the request sent.
bool accepted(int cStat) {
  // Returns true only for the listed codes. answered skips counting for them, so only other
  // results add to the rejection windows.
  return cStat == 100 || cStat == 101 || cStat == 102 || cStat == 103 || cStat == 104 || cStat == 105 ||
         cStat == 128 || cStat == 134 || cStat == 135 || cStat == 136 || cStat == 150 || cStat == 151 ||
         cStat == 155 || cStat == 678;
}

// Puts the 0x1F separator after each part so that different splits give different keys. For
// example, {"ab","c"} gives "ab\x1fc\x1f" and {"a","bc"} gives "a\x1fbc\x1f". Empty parts, such as
// an empty client, still keep their place in the key.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const auto part : parts) {
    out += part;
    out += '\x1f';
  }
  return out;
}

} // namespace

void set_usage_limit(UsageLimitsConfig& config, std::string_view assignment) {
  const auto equals = assignment.find('=');
  // A value that is itself missing "=" is rejected before any name lookup.
  if (equals == std::string_view::npos) throw std::invalid_argument("expected NAME=N: " + std::string(assignment));
  const std::string_view name = assignment.substr(0, equals);
  const std::string_view value = assignment.substr(equals + 1);
  int n = 0;
  // from_chars accepts no sign "+", no spaces and no trailing text. The end check turns "10x" into
  // an error instead of reading 10. Values below 1 are refused, so a limit cannot be 0.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc() || end != value.data() + value.size() || n < 1)
    throw std::invalid_argument("invalid value of " + std::string(name) + ": " + std::string(value));
  // The value is checked before the name, so a bad value under an unknown name reports the value.
  // A later assignment to the same name overwrites an earlier one.
  for (const auto& [known, member] : k_limits) {
    if (known != name) continue;
    config.*member = n;
    // Setting any single limit turns the whole control on, with the defaults for the others.
    config.enabled = true;
    return;
  }
  throw std::invalid_argument("unknown limit: " + std::string(name));
}

// The current call is counted before the comparison, and entries exactly `window` old are dropped.
// With a limit of 12 in 60 s, the 13th call within the minute returns true.
bool UsageLimits::past(Times& times, Clock::time_point now, seconds window, int limit) {
  times.push_back(now);
  while (!times.empty() && times.front() <= now - window) times.pop_front();
  return static_cast<int>(times.size()) > limit;
}

void UsageLimits::block(const UsageRequest& request, Clock::time_point now) {
  // Overwrites any earlier expiry, so each further block restarts the full block_s period.
  m_blocked_until[join({request.client, request.service})] = now + seconds(m_config.block_s);
}

// The enabled check reads m_config without the lock; m_config is only set in the constructor.
bool UsageLimits::refuse(const UsageRequest& request, Clock::time_point now) {
  if (!m_config.enabled) return false;
  std::lock_guard lock(m_mutex);
  const auto blocked = m_blocked_until.find(join({request.client, request.service}));
  if (blocked != m_blocked_until.end()) {
    // A blocked request is not counted in any window. An expired block is erased, and the request
    // is then counted as usual.
    if (now < blocked->second) return true;
    m_blocked_until.erase(blocked);
  }
  bool over = false;
  switch (request.kind) {
  case UsageKind::status:
    over = past(m_windows[join({"status", request.client, request.service})], now, seconds(60),
                m_config.status_per_minute);
    break;
  case UsageKind::situation: {
    // Both windows are evaluated before being combined, so each situation query advances the
    // per-second and per-key counters alike.
    const bool rate = past(m_windows[join({"situation", request.client, request.service})], now, seconds(1),
                           m_config.situation_per_second);
    const bool key = past(m_windows[join({"key", request.client, request.service, request.key})], now,
                          seconds(3600), m_config.key_queries_per_hour);
    over = rate || key;
    break;
  }
  case UsageKind::other:
    over = past(m_windows[join({"repeated", request.client, request.service, request.body})], now, seconds(300),
                m_config.repeated_per_5_minutes);
    break;
  case UsageKind::submission:
  case UsageKind::event: break; // counted by their answers
  }
  if (!over) return false;
  block(request, now);
  return true;
}

// Does not look at m_blocked_until. A rejection received while blocked still counts and can extend
// the block.
void UsageLimits::answered(const UsageRequest& request, int cStat, Clock::time_point now) {
  if (!m_config.enabled || accepted(cStat)) return;
  std::lock_guard lock(m_mutex);
  // The code is part of the key, so each distinct rejection code has its own hourly counter.
  const std::string code = std::to_string(cStat);
  bool over = false;
  if (request.kind == UsageKind::submission) {
    over = past(m_windows[join({"rejection", request.client, request.service, request.key, code})], now,
                seconds(3600), m_config.identical_rejections);
  } else if (request.kind == UsageKind::event) {
    over = past(m_windows[join({"event", request.client, request.service, request.key, request.event, code})], now,
                seconds(3600), m_config.event_identical_rejections);
    // Events whose event field starts with 110111 also count in a per-client, per-minute window.
    // Calling past first keeps that count advancing even when the identical-rejection check has
    // already passed.
    if (request.event.rfind("110111", 0) == 0)
      over = past(m_windows[join({"cancellation", request.client, request.service})], now, seconds(60),
                  m_config.cancellation_errors_per_minute) ||
             over;
  }
  if (over) block(request, now);
}

} // namespace sim
