#pragma once
// The authorisers' controls of misuse ("consumo indevido", cStat 678): a
// client that loops on a service is refused on that service, for every
// request, for a while. The thresholds are the published preferred ones and
// the limits SVRS states for the CT-e services.

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct UsageLimitsConfig {
  bool enabled = false;
  // How long a client stays refused on a service once blocked.
  int block_s = 3600;
  // Submissions of one key answered with the same rejection, more than this: blocked.
  int identical_rejections = 30;
  // Events of one key, type and sequence answered with the same rejection.
  int event_identical_rejections = 20;
  // Situation queries of one key within an hour.
  int key_queries_per_hour = 10;
  // Situation queries of a client within a second.
  int situation_per_second = 1;
  // Status queries of a client within a minute.
  int status_per_minute = 12;
  // Rejected cancellations of a client within a minute.
  int cancellation_errors_per_minute = 6;
  // The same request repeated within five minutes, on the other services.
  int repeated_per_5_minutes = 60;
};

// Sets one threshold named as on the command line ("block-s",
// "identical-rejections", "event-identical-rejections", "key-queries-per-hour",
// "situation-per-second", "status-per-minute", "cancellation-errors-per-minute",
// "repeated-per-5-minutes") from "NAME=N". Throws std::invalid_argument.
void set_usage_limit(UsageLimitsConfig& config, std::string_view assignment);

// What the limits look at in one request.
enum class UsageKind { status, situation, submission, event, other };

struct UsageRequest {
  UsageKind kind = UsageKind::other;
  std::string client;  // CNPJ of the client certificate ("" when none)
  std::string service; // the service and the section it was sent to: one block each
  std::string key;     // access key of the document (situation, submission, event)
  std::string event;   // tpEvento and nSeqEvento of an event
  std::string body;    // the message, for the repetition control of the other services
};

class UsageLimits {
public:
  using Clock = std::chrono::steady_clock;

  explicit UsageLimits(UsageLimitsConfig config) : m_config(config) {}

  // Whether the client is refused on the service at `now` (678); counts the
  // request where the limit counts requests, and blocks the client once it is
  // past one.
  bool refuse(const UsageRequest& request, Clock::time_point now);
  // Counts the answer a request got, where the limit counts answers.
  void answered(const UsageRequest& request, int cStat, Clock::time_point now);

private:
  using Times = std::deque<Clock::time_point>;
  // Adds `now` to `times`, drops what is older than `window`; true when more
  // than `limit` are left.
  static bool past(Times& times, Clock::time_point now, std::chrono::seconds window, int limit);
  void block(const UsageRequest& request, Clock::time_point now);

  UsageLimitsConfig m_config;
  std::mutex m_mutex;
  std::map<std::string, Clock::time_point> m_blocked_until; // client + service
  std::map<std::string, Times> m_windows;                   // control + client + ...
};

} // namespace sim
