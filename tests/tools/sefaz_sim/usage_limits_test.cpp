// The controls of misuse (678) on their own, with the clock given by the test.

#include "usage_limits.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using sim::UsageKind;
using sim::UsageLimits;
using sim::UsageLimitsConfig;
using sim::UsageRequest;
using namespace std::chrono_literals;

const UsageLimits::Clock::time_point t0{};

UsageLimitsConfig enabled() {
  UsageLimitsConfig config;
  config.enabled = true;
  return config;
}

UsageRequest request(UsageKind kind, std::string key = "35261211222333000181570010000000011000000010",
                     std::string client = "11222333000181") {
  UsageRequest r;
  r.kind = kind;
  r.client = std::move(client);
  r.service = "/cte/service?SVRS";
  r.key = std::move(key);
  return r;
}

// How many of `count` requests made `step` apart from t0 get through before
// the first refusal (count when none is refused).
int admitted(UsageLimits& limits, const UsageRequest& r, int count, std::chrono::milliseconds step) {
  for (int i = 0; i < count; ++i)
    if (limits.refuse(r, t0 + i * step)) return i;
  return count;
}

TEST(UsageLimits, RequestRatesOfTheQueryServices) {
  const struct {
    const char* what;
    UsageKind kind;
    std::chrono::milliseconds step;
    int admitted;
  } cases[] = {
      {"status: 12 a minute", UsageKind::status, 1000ms, 12},
      {"status every 5 s stays under 12 a minute", UsageKind::status, 5001ms, 100},
      {"situation: one a second", UsageKind::situation, 100ms, 1},
      {"situation of one key: 10 an hour", UsageKind::situation, 2000ms, 10},
      {"other services: the same request 60 times in 5 minutes", UsageKind::other, 1000ms, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    UsageLimits limits(enabled());
    EXPECT_EQ(admitted(limits, request(c.kind), 100, c.step), c.admitted);
  }
}

TEST(UsageLimits, ABlockCoversTheWholeServiceOfThatClientForItsDuration) {
  UsageLimits limits(enabled());
  const auto key_a = request(UsageKind::situation, "A");
  for (int i = 0; i < 10; ++i) ASSERT_FALSE(limits.refuse(key_a, t0 + i * 2s));
  EXPECT_TRUE(limits.refuse(key_a, t0 + 20s));
  // Another key of the same client, the next minute: still refused.
  EXPECT_TRUE(limits.refuse(request(UsageKind::situation, "B"), t0 + 80s));
  // Another client is not.
  EXPECT_FALSE(limits.refuse(request(UsageKind::situation, "B", "99888777000166"), t0 + 80s));
  // An hour after the block the client may query again.
  EXPECT_FALSE(limits.refuse(request(UsageKind::situation, "B"), t0 + 20s + 3600s));
}

TEST(UsageLimits, IdenticalRejectionsOfSubmissionsAndEvents) {
  // 30 identical rejections of one key pass; the 31st blocks the service.
  UsageLimits limits(enabled());
  const auto submission = request(UsageKind::submission);
  for (int i = 0; i < 30; ++i) {
    ASSERT_FALSE(limits.refuse(submission, t0 + i * 1s)) << i;
    limits.answered(submission, 539, t0 + i * 1s);
  }
  EXPECT_FALSE(limits.refuse(submission, t0 + 31s));
  limits.answered(submission, 539, t0 + 31s);
  EXPECT_TRUE(limits.refuse(request(UsageKind::submission, "other key"), t0 + 32s));

  // Authorisations and other rejections do not add up to it.
  UsageLimits mixed(enabled());
  for (int i = 0; i < 40; ++i) mixed.answered(submission, i % 2 ? 100 : 200 + i, t0 + i * 1s);
  EXPECT_FALSE(mixed.refuse(submission, t0 + 41s));

  // Rejected cancellations: six a minute.
  UsageLimits events(enabled());
  auto cancellation = request(UsageKind::event);
  cancellation.event = "110111-1";
  for (int i = 0; i < 6; ++i) events.answered(cancellation, 220 + i, t0 + i * 1s);
  EXPECT_FALSE(events.refuse(cancellation, t0 + 7s));
  events.answered(cancellation, 230, t0 + 8s);
  EXPECT_TRUE(events.refuse(cancellation, t0 + 9s));
}

TEST(UsageLimits, OffUnlessEnabledAndThresholdsByName) {
  UsageLimits off{UsageLimitsConfig{}};
  EXPECT_EQ(admitted(off, request(UsageKind::situation), 50, 1ms), 50);

  UsageLimitsConfig config;
  sim::set_usage_limit(config, "status-per-minute=2");
  EXPECT_TRUE(config.enabled);
  UsageLimits limits(config);
  EXPECT_EQ(admitted(limits, request(UsageKind::status), 10, 1s), 2);

  for (const char* bad : {"status-per-minute", "status-per-minute=0", "status-per-minute=x", "no-such-limit=3"})
    EXPECT_THROW(sim::set_usage_limit(config, bad), std::invalid_argument) << bad;
}

} // namespace
