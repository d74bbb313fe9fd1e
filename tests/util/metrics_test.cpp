/*
 * Tests the metrics registry: exact Prometheus-style text output, reuse of a family by name,
 * refusal of a second kind under the same name, and counts that stay exact under concurrent
 * updates and renders. Families are looked up by name in the registry, updated through the
 * references it returns, and rendered together by Render.
 */
#include "util/metrics.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace util::metrics {
namespace {

TEST(Metrics, RendersTheTextExpositionFormat) {
  TRegistry registry;
  auto& requests =
      registry.Counter("app_requests_total", "Requests.\nBy route.", {"route", "status"});
  requests.Add({"/xml/:arquivo", "200"});
  // The same label values add up in one series: 1 plus 2 gives 3.
  requests.Add({"/xml/:arquivo", "200"}, 2);
  requests.Add({"say \"hi\"\\now\n", "500"});
  auto& latency = registry.Histogram("app_seconds", "Latency.", {"route"}, {0.1, 1});
  latency.Observe({"/test"}, 0.0625);
  latency.Observe({"/test"}, 1); // on a bound: counted in it
  latency.Observe({"/test"}, 30);
  // The function runs at render time; its samples come out sorted by label value, A1 before B2,
  // whatever order it returns them in.
  registry.GaugeFunction("app_days", "Days left.", {"serial"}, [] {
    return std::vector<TSample>{{{"B2"}, -1.5}, {{"A1"}, 10}};
  });
  // Families render sorted by name; histogram buckets are cumulative: 0.0625 falls in 0.1, adding
  // the 1 gives 2 at le 1, and +Inf counts all 3 with sum 31.0625.
  EXPECT_EQ(registry.Render(),
            "# HELP app_days Days left.\n"
            "# TYPE app_days gauge\n"
            "app_days{serial=\"A1\"} 10\n"
            "app_days{serial=\"B2\"} -1.5\n"
            "# HELP app_requests_total Requests.\\nBy route.\n"
            "# TYPE app_requests_total counter\n"
            "app_requests_total{route=\"/xml/:arquivo\",status=\"200\"} 3\n"
            "app_requests_total{route=\"say \\\"hi\\\"\\\\now\\n\",status=\"500\"} 1\n"
            "# HELP app_seconds Latency.\n"
            "# TYPE app_seconds histogram\n"
            "app_seconds_bucket{route=\"/test\",le=\"0.1\"} 1\n"
            "app_seconds_bucket{route=\"/test\",le=\"1\"} 2\n"
            "app_seconds_bucket{route=\"/test\",le=\"+Inf\"} 3\n"
            "app_seconds_sum{route=\"/test\"} 31.0625\n"
            "app_seconds_count{route=\"/test\"} 3\n");
}

TEST(Metrics, SameNameGivesTheSameFamilyAndAnotherKindIsRefused) {
  TRegistry registry;
  auto& a = registry.Counter("x_total", "X.", {"k"});
  // A second registration with the same name returns the same family object.
  EXPECT_EQ(&registry.Counter("x_total", "X.", {"k"}), &a);
  EXPECT_THROW(registry.Histogram("x_total", "X.", {"k"}, {1}), std::logic_error);
}

TEST(Metrics, ConcurrentUpdatesAreAllCounted) {
  TRegistry registry;
  auto& counter = registry.Counter("c_total", "C.", {"route"});
  auto& histogram = registry.Histogram("h_seconds", "H.", {"route"}, {1});
  std::vector<std::thread> threads;
  // 8 threads of 5000 iterations: half of them add to "a" and half to "b", giving 20000 each, and
  // 40000 histogram observations.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        counter.Add({i % 2 ? "a" : "b"});
        histogram.Observe({"r"}, 0.5);
        // Renders now and then while other threads are updating, to check that a scrape mid-update
        // works.
        if (i % 1000 == 0)
          (void)registry.Render(); // a scrape in the middle of it
      }
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(counter.Value({"a"}), 20000);
  EXPECT_EQ(counter.Value({"b"}), 20000);
  EXPECT_NE(registry.Render().find("h_seconds_count{route=\"r\"} 40000\n"), std::string::npos);
}

} // namespace
} // namespace util::metrics
