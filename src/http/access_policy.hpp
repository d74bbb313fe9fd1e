#pragma once
// Who may use the service: checks of the "Host", "Origin" and "Authorization"
// headers made before a request reaches a handler. They keep a web page open
// in a browser on the same machine from reading answers or giving commands:
// a page of another site reaches the service with its own Origin, or through
// DNS rebinding with a Host naming that site.

#include <string>
#include <string_view>
#include <vector>

namespace http {

struct TAccessSettings {
  // Names a request's Host may carry besides "localhost" and the address the
  // client connected to (a reverse proxy's public name, say).
  std::vector<std::string> allowed_hosts{};
  // Origins ("https://erp.example.com", scheme, host and port) whose pages may
  // call the service; empty: no page may.
  std::vector<std::string> allowed_origins{};
  // HTTP Basic credential every request must carry; both empty: none asked.
  std::string user{};
  std::string password{};
};

class TAccessPolicy {
public:
  TAccessPolicy() = default;
  explicit TAccessPolicy(TAccessSettings settings);

  struct TVerdict {
    int status = 0;              // 0: allowed; else 403 or 401
    std::string_view text;       // the answer's text (messages.hpp)
    bool ask_credential = false; // 401: the answer carries WWW-Authenticate
  };

  // Checks one request: `host`, `origin` and `authorization` are the header
  // values (empty when absent); `local_address` is the address the client
  // connected to. In this order: a Host naming neither localhost, nor
  // `local_address`, nor an allowed name is refused 403; an Origin not in the
  // allow-list is refused 403; without the credential (when one is set) 401.
  // A request without Host or Origin passes those checks.
  TVerdict Check(std::string_view host, std::string_view origin, std::string_view authorization,
                 std::string_view local_address) const;
  // Checks a CORS preflight (OPTIONS), which browsers send without
  // credentials: the Host as Check does, and an Origin present and in the
  // allow-list, else 403.
  TVerdict CheckPreflight(std::string_view host, std::string_view origin, std::string_view local_address) const;
  // True when `origin` is in the allow-list (scheme and host in any case, a
  // trailing "/" ignored).
  bool OriginAllowed(std::string_view origin) const;
  bool RequiresCredential() const { return !m_user.empty() || !m_password.empty(); }

  // The host name of a Host header value: without the port, the brackets of
  // an IPv6 address and a trailing dot, in lower case.
  static std::string HostName(std::string_view host);

private:
  bool HostAllowed(std::string_view host, std::string_view local_address) const;
  bool CredentialMatches(std::string_view authorization) const;

  std::vector<std::string> m_hosts;
  std::vector<std::string> m_origins;
  std::string m_user;
  std::string m_password;
};

// Who may read "/health" and "/metrics": as for "/stop", clients on this
// machine (loopback addresses); besides them, the addresses and networks of
// the list it is made from.
class TMonitoringAccess {
public:
  TMonitoringAccess() = default;
  // `entries`: "*" (any client), an address ("10.0.0.5", "fd00::7") or a
  // network ("10.0.0.0/8", "fd00::/8"). Entries that are none of these are
  // left out and listed in `rejected` when given.
  explicit TMonitoringAccess(const std::vector<std::string>& entries,
                             std::vector<std::string>* rejected = nullptr);

  // True when the client address `client` ("127.0.0.1", "::ffff:10.0.0.5")
  // may read them.
  bool Allows(std::string_view client) const;

private:
  bool m_any = false;
  std::vector<std::string> m_networks; // "address/prefix", as written after checking
};

} // namespace http
