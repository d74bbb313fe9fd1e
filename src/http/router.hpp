#pragma once
// The route table: path templates with ":name" segments, the "*" catch-all,
// and the handler chosen for each request.

#include "http/request.hpp"
#include "http/response.hpp"

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace http {

// Handles one request; reports failure by throwing.
using TRouteHandler = std::function<void(TRequest&, TResponse&)>;

struct TRoute {
  std::string pattern; // a path template, or "*"
  TRouteHandler handler;
};

class THTTPRouter {
public:
  // Appends a route; no check for duplicates. The template is compiled here,
  // once. Call before the server starts: the table is read without a lock.
  void AddRoute(const std::string& pattern, TRouteHandler handler);

  // The handler of the first route (in registration order, "*" skipped) whose
  // template matches the request path, storing its captured parameters in the
  // request; else the first "*" route's handler; else `fallback`.
  const TRouteHandler& FindHandler(TRequest& request, const TRouteHandler& fallback) const;
  // The same, storing in `pattern` the template of the route chosen ("*" for
  // the catch-all; empty for `fallback`).
  const TRouteHandler& FindHandler(TRequest& request, const TRouteHandler& fallback,
                                   std::string& pattern) const;

  // The regular expression of `template_text`: "^" followed by the template
  // with each ":name" replaced by a capture group; appends the names (colon
  // included) to `names`. A template matches every path that begins with it.
  static std::string CompileTemplate(const std::string& template_text,
                                     std::vector<std::string>& names);

  std::size_t Count() const { return m_routes.size(); }
  // The templates, in registration order ("*" included).
  std::vector<std::string> Patterns() const;

private:
  struct TCompiledRoute {
    TRoute route;
    bool catch_all = false;
    std::regex expression;
    std::vector<std::string> names;
  };

  // True when `route` matches `path`; appends the non-empty captures to `params`.
  static bool MatchRoute(const TCompiledRoute& route, const std::string& path,
                         TNameValueList& params);

  std::vector<TCompiledRoute> m_routes;
};

// The process's router, created on first use.
THTTPRouter& GlobalRouter();

} // namespace http
