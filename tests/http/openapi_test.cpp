#include "http/api.hpp"
#include "http/openapi.hpp"

#include "dispatcher/commands.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>
#include <string>

namespace http {
namespace {

// The description lists exactly the routes of the program: the fixed routes of
// the route table and each command the catch-all runs. A route added to either
// table fails here until docs/openapi.yaml describes it.
TEST(OpenApi, DescribesEveryRouteOfTheProgramAndNoOther) {
  const auto description = nlohmann::json::parse(OpenApiJson());
  ASSERT_TRUE(description.contains("paths"));

  std::set<std::string> program;
  THTTPRouter router;
  RegisterRoutes(router);
  for (const std::string& pattern : router.Patterns())
    if (pattern != "*")
      program.insert(std::regex_replace(pattern, std::regex(R"(:(\w+))"), "{$1}"));
  for (const auto& comando : dispatcher::ComandosLinha())
    program.insert("/" + std::string(comando.nome));
  for (const auto& comando : dispatcher::ComandosDocumento())
    if (IsDocumentCommand(comando.nome))
      program.insert("/" + std::string(comando.nome));

  std::set<std::string> described;
  for (const auto& [path, item] : description["paths"].items())
    described.insert(path);

  for (const auto& path : program)
    EXPECT_TRUE(described.count(path)) << path << " is a route of the program missing from docs/openapi.yaml";
  for (const auto& path : described)
    EXPECT_TRUE(program.count(path)) << path << " is described but the program has no such route";
}

} // namespace
} // namespace http
