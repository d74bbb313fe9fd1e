#pragma once
// What the service counts of the requests it answers, in the process's
// metrics registry (util::metrics::Registry).

#include <string>

namespace http {

// Names of the metric families.
inline constexpr const char* k_metric_requests = "sefaz_monitor_http_requests_total";
inline constexpr const char* k_metric_duration = "sefaz_monitor_http_request_duration_seconds";

// The route label of a request whose path matched the route template
// `pattern`: the template itself ("/xml/:arquivo"), never the path with its
// ids; for the catch-all "*", the command named by `path` when the dispatcher
// knows it ("status-sefaz-cte"), else "*". So the label takes a bounded set of
// values whatever the clients send.
std::string RouteLabel(const std::string& pattern, const std::string& path);

// Counts one answer: `route` (RouteLabel, or "-" for an answer given before
// routing: a refusal, busy, too large) with `status`; `seconds`, when not
// negative, goes into the latency histogram of the route.
void RecordRequest(const std::string& route, int status, double seconds);

// Registers the request families (empty until something is recorded).
void DeclareRequestMetrics();

} // namespace http
