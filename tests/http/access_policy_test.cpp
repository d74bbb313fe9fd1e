/*
 * Tests the HTTP access checks. TAccessPolicy::Check decides from Host, Origin, Authorization and
 * the connected local address whether a request passes (status 0), is forbidden (403) or must
 * authenticate (401). TMonitoringAccess::Allows decides from the client address alone. A default
 * policy accepts only local host names and no foreign Origin, while a configured one adds the
 * listed hosts and origins and requires a Basic credential. Network entries that fail to parse are
 * reported back to the caller.
 */
#include "http/access_policy.hpp"

#include "util/base64.hpp"

#include <gtest/gtest.h>

namespace http {
namespace {

// Builds an Authorization value: "Basic " followed by the "user:password" pair in Base64.
std::string basic(const std::string& pair) { return "Basic " + util::base64_encode(pair); }

TEST(AccessPolicy, HostOriginAndCredential) {
  const TAccessPolicy open_policy;
  // The password contains a colon, and "erp:s3nh@:x" passes, so the pair is split at its first
  // colon. The listed host and origin are mixed case, one with a trailing slash, yet they match
  // their lowercase forms.
  const TAccessPolicy configured({.allowed_hosts = {"Monitor.Interno"},
                                  .allowed_origins = {"https://ERP.example.com/"},
                                  .user = "erp",
                                  .password = "s3nh@:x"});
  const struct {
    const char* why;
    const TAccessPolicy& policy;
    const char* host;
    const char* origin;
    std::string authorization;
    int status;
  } k_cases[] = {
      {"an integrator's server: no Origin, address host", open_policy, "127.0.0.1:8080", "", "", 0},
      {"localhost in any case, trailing dot", open_policy, "LocalHost.:8080", "", "", 0},
      {"no Host at all (HTTP/1.0)", open_policy, "", "", "", 0},
      {"DNS rebinding: a foreign name for our address", open_policy, "evil.example:8080", "", "", 403},
      {"another address of the machine", open_policy, "10.0.0.5:8080", "", "", 403},
      {"a page of another site", open_policy, "localhost:8080", "http://evil.example", "", 403},
      {"the opaque origin of a sandboxed page", open_policy, "localhost", "null", "", 403},
      {"an allowed name behind a proxy", configured, "monitor.interno", "", basic("erp:s3nh@:x"), 0},
      {"an allowed origin, any case", configured, "localhost", "https://erp.example.com",
       basic("erp:s3nh@:x"), 0},
      {"the origin's port matters", configured, "localhost", "https://erp.example.com:8443",
       basic("erp:s3nh@:x"), 403},
      {"no credential", configured, "localhost", "", "", 401},
      {"wrong password", configured, "localhost", "", basic("erp:s3nh@"), 401},
      {"wrong user", configured, "localhost", "", basic("erpx:s3nh@:x"), 401},
      {"not Base64", configured, "localhost", "", "Basic !!!", 401},
      {"another scheme", configured, "localhost", "", "Bearer erp:s3nh@:x", 401},
      {"Host is checked before the credential", configured, "evil.example", "",
       basic("erp:s3nh@:x"), 403},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // The last argument is the address the client connected to; a Host that names this address
    // passes.
    const auto verdict = c.policy.Check(c.host, c.origin, c.authorization, "127.0.0.1");
    EXPECT_EQ(verdict.status, c.status);
    // Only a 401 asks for a credential; a 403 never prompts for one.
    EXPECT_EQ(verdict.ask_credential, c.status == 401);
  }
  EXPECT_EQ(open_policy.Check("192.168.0.9:8080", "", "", "192.168.0.9").status, 0)
      << "the address the client connected to, when bound to every interface";
  EXPECT_EQ(open_policy.Check("[::1]:8080", "", "", "::1").status, 0) << "IPv6 in brackets";
  EXPECT_EQ(open_policy.Check("[::1]:8080", "", "", "127.0.0.1").status, 403);
  EXPECT_FALSE(open_policy.RequiresCredential());
  EXPECT_TRUE(configured.RequiresCredential());
}

} // namespace
} // namespace http

namespace http {
namespace {

TEST(MonitoringAccess, LoopbackAlwaysOthersOnlyWhenListed) {
  const TMonitoringAccess none;
  std::vector<std::string> rejected;
  // Entries are trimmed, and a bare address stands for that one host. The empty entry is dropped
  // without a report, while "rede" and the /33 prefix (past IPv4's 32 bits) are put into rejected
  // in input order.
  const TMonitoringAccess listed({"10.0.0.0/8", " 192.0.2.7 ", "fd00::/8", "rede", "10.0.0.0/33", ""},
                                 &rejected);
  const TMonitoringAccess any({"*"});
  const struct {
    const char* why;
    const TMonitoringAccess& access;
    const char* client;
    bool allowed;
  } k_cases[] = {
      {"loopback, nothing set", none, "127.0.0.1", true},
      {"the rest of 127/8 is loopback too", none, "127.0.0.2", true},
      {"IPv6 loopback", none, "::1", true},
      {"another machine, nothing set", none, "192.0.2.7", false},
      {"no address", none, "", false},
      {"inside a listed network", listed, "10.200.3.4", true},
      {"a listed address", listed, "192.0.2.7", true},
      {"the address next to it", listed, "192.0.2.8", false},
      {"IPv4 mapped into IPv6", listed, "::ffff:10.1.1.1", true},
      {"a listed IPv6 network", listed, "fd00::7", true},
      {"outside every listed network", listed, "172.16.0.1", false},
      {"anyone with \"*\"", any, "203.0.113.9", true},
  };
  // With nothing set, only loopback passes (all of 127/8 and ::1). An IPv4-mapped IPv6 address is
  // checked against the IPv4 networks.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.access.Allows(c.client), c.allowed);
  }
  EXPECT_EQ(rejected, (std::vector<std::string>{"rede", "10.0.0.0/33"}));
}

} // namespace
} // namespace http
