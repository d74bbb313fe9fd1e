/*
 * Keeps the route table in registration order, each template compiled once into an anchored regex
 * plus its parameter names; FindHandler tries the templates first and the catch-all only after,
 * copying captures into the request's path parameters. AddRoute fills the table, which is only
 * read afterwards through GlobalRouter.
 */
#include "http/router.hpp"

#include "util/text.hpp"

namespace http {

namespace {
const std::regex k_parameter{R"(:[\w]+)"};
constexpr const char* k_capture_group = R"(([\.\w_-]+))";
} // namespace

std::string THTTPRouter::CompileTemplate(const std::string& template_text,
                                         std::vector<std::string>& names) {
  std::string expression = template_text;
  for (std::sregex_iterator it(template_text.begin(), template_text.end(), k_parameter), end;
       it != end; ++it) {
    const std::string name = it->str();
    // Example: "/xml/:arquivo" becomes "^/xml/([\.\w_-]+)" with names {":arquivo"}, so
    // "/xml/a.xml/x" matches and captures "a.xml".
    expression = util::replace_all(expression, name, k_capture_group);
    names.push_back(name);
  }
  return "^" + expression;
}

void THTTPRouter::AddRoute(const std::string& pattern, TRouteHandler handler) {
  // MatchRoute rejects "*" and empty patterns before touching the regex, so they keep a default
  // one.
  TCompiledRoute compiled{{pattern, std::move(handler)}, pattern == "*", {}, {}};
  if (!compiled.catch_all && !pattern.empty())
    compiled.expression =
        std::regex(CompileTemplate(pattern, compiled.names), std::regex::ECMAScript);
  m_routes.push_back(std::move(compiled));
}

bool THTTPRouter::MatchRoute(const TCompiledRoute& route, const std::string& path,
                             TNameValueList& params) {
  if (route.catch_all || route.route.pattern.empty())
    return false;
  std::smatch match;
  if (!std::regex_search(path, match, route.expression))
    return false;
  // Group 0 is the whole match, so name i pairs with group i + 1; an empty capture is not stored.
  for (std::size_t i = 0; i < route.names.size() && i + 1 < match.size(); ++i) {
    const std::string value = match[i + 1].str();
    if (!value.empty())
      params.emplace_back(route.names[i].substr(1), value);
  }
  return true;
}

const TRouteHandler& THTTPRouter::FindHandler(TRequest& request,
                                              const TRouteHandler& fallback) const {
  std::string pattern;
  return FindHandler(request, fallback, pattern);
}

const TRouteHandler& THTTPRouter::FindHandler(TRequest& request, const TRouteHandler& fallback,
                                              std::string& pattern) const {
  const std::string& path = request.GetPath();
  for (const auto& route : m_routes) {
    if (route.catch_all)
      continue;
    TNameValueList params;
    if (MatchRoute(route, path, params)) {
      // Appended to parameters already in the request, not replacing them.
      auto& stored = request.PathParams();
      stored.insert(stored.end(), params.begin(), params.end());
      pattern = route.route.pattern;
      return route.route.handler;
    }
  }
  // A second pass, so a "*" registered before other routes still loses to any of them.
  for (const auto& route : m_routes) {
    if (route.catch_all) {
      pattern = route.route.pattern;
      return route.route.handler;
    }
  }
  pattern.clear();
  return fallback;
}

std::vector<std::string> THTTPRouter::Patterns() const {
  std::vector<std::string> patterns;
  for (const auto& route : m_routes)
    patterns.push_back(route.route.pattern);
  return patterns;
}

THTTPRouter& GlobalRouter() {
  // Built on first call; static initialization is thread-safe.
  static THTTPRouter router;
  return router;
}

} // namespace http
