// The API description the server serves against the server itself: every
// route it lists answers as a route of the program (the other direction, every
// route of the program described, is tests/http/openapi_test.cpp).

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

namespace fs = std::filesystem;

namespace {

// The answer of the catch-all for a command the program does not have.
bool unknown_command(const e2e::HttpRun& run) {
  static const std::regex k_inexistente("Comando .* inexistente!");
  // A 404 of the job API names what it did not find: the route answered.
  const bool route_404 = run.status == 404 && run.json.is_object() && run.json.contains("erro");
  return (run.status == 404 && !route_404) || (run.json.is_object() && run.json.contains("error") &&
                               std::regex_match(run.json["error"].get<std::string>(), k_inexistente));
}

// A path of the description with each {parameter} filled in.
std::string concrete(const std::string& path) {
  return std::regex_replace(path, std::regex(R"(\{[^}]+\})"), "x.xml");
}

TEST(OpenApiE2E, EveryDescribedRouteAndMethodIsARouteOfTheServer) {
  test::TempDir tmp;
  fs::create_directories(tmp.path() / "work");
  const simtest::Pki pki{tmp.path() / "pki"};
  simtest::SimProcess sim(pki, tmp.path() / "state", {});
  e2e::Workspace ws(tmp.path() / "work", pki, sim.port());

  const e2e::HttpRun served = ws.get("/openapi.json");
  ASSERT_EQ(served.status, 200) << served.body.substr(0, 300);
  ASSERT_TRUE(served.json.is_object()) << served.body.substr(0, 300);
  EXPECT_EQ(served.json.value("openapi", ""), "3.1.0");
  const nlohmann::json& paths = served.json["paths"];
  ASSERT_TRUE(paths.is_object());
  ASSERT_TRUE(paths.contains("/stop"));

  // What the check below tells apart: a path no route takes.
  const e2e::HttpRun unknown = ws.get("/comando-que-nao-existe");
  EXPECT_EQ(unknown.status, 500);
  EXPECT_EQ(unknown.field("error"), "Comando comando-que-nao-existe inexistente!");
  ASSERT_TRUE(unknown_command(unknown));

  // Bodies and arguments are left out: a route that refuses the missing
  // input is still a route. "/stop" goes last.
  std::vector<std::string> order;
  for (const auto& [path, item] : paths.items())
    if (path != "/stop") order.push_back(path);
  order.push_back("/stop");
  for (const std::string& path : order) {
    for (const auto& [method, operation] : paths[path].items()) {
      if (!operation.is_object() || !operation.contains("responses"))
        continue; // "parameters" and the like
      SCOPED_TRACE(method + " " + path);
      e2e::HttpRun run;
      if (method == "get")
        run = ws.get(concrete(path));
      else if (method == "post")
        run = ws.post(concrete(path), "{}", {"X-Versao-Protocolo: 2"});
      else {
        ADD_FAILURE() << "no request of this method here: add it";
        continue;
      }
      EXPECT_NE(run.status, 0) << "no answer";
      EXPECT_FALSE(unknown_command(run)) << run.status << " " << run.body;
      EXPECT_TRUE(operation["responses"].contains(std::to_string(run.status)))
          << "answered " << run.status << ", not among the described answers: " << run.body.substr(0, 300);
    }
  }
}

} // namespace
