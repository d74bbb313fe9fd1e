/*
 * Counts answered requests by route and status and times them by route in the util::metrics
 * registry. Each metric is created once, on first use, by a function-local static.
 * DeclareRequestMetrics calls both so they exist before the first request.
 */
#include "http/request_metrics.hpp"

#include "dispatcher/commands.hpp"
#include "util/metrics.hpp"

namespace http {

namespace {

// From a quick answer to a slow authority's (the transport waits up to a
// minute or more).
const std::vector<double> k_latency_bounds = {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5,
                                              1,     2.5,  5,     10,   30,  60,   120};

util::metrics::TCounter& requests() {
  static auto& c = util::metrics::Registry().Counter(
      k_metric_requests, "HTTP requests answered, by route and status.", {"route", "status"});
  return c;
}

util::metrics::THistogram& durations() {
  static auto& h = util::metrics::Registry().Histogram(
      k_metric_duration, "Time from a request's arrival at its handler to its answer, by route.",
      {"route"}, k_latency_bounds);
  return h;
}

} // namespace

std::string RouteLabel(const std::string& pattern, const std::string& path) {
  // A named pattern is its own label, and an empty one becomes "-".
  if (pattern != "*")
    return pattern.empty() ? "-" : pattern;
  // For the catch-all "*", the path after its first character is the label only when it names a
  // known command; an unknown "/foo" counts as "*".
  const std::string command = path.empty() ? std::string() : path.substr(1);
  const bool known = dispatcher::BuscarComando(dispatcher::ComandosLinha(), command) ||
                     dispatcher::BuscarComando(dispatcher::ComandosDocumento(), command);
  return known ? command : "*";
}

void RecordRequest(const std::string& route, int status, double seconds) {
  requests().Add({route, std::to_string(status)});
  // A negative duration still counts the request but skips the histogram.
  if (seconds >= 0)
    durations().Observe({route}, seconds);
}

void DeclareRequestMetrics() {
  requests();
  durations();
}

} // namespace http
