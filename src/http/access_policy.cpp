/*
 * Implements the request checks. TAccessPolicy normalizes the allowed hosts and origins once, in
 * its constructor; Check then tests Host, Origin and the Basic credential in that order,
 * normalizing each header the same way. TMonitoringAccess turns its entries into canonical
 * "address/prefix" text at construction. On each request it parses the client address and matches
 * it against each network with Boost.Asio.
 */
#include "http/access_policy.hpp"

#include "http/messages.hpp"
#include "util/base64.hpp"
#include "util/text.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace http {

namespace {

// "HTTPS://Erp.Example.com/" and "https://erp.example.com" name the same origin.
std::string normal_origin(std::string_view origin) {
  std::string text = util::lower_ascii(util::trim_view(origin));
  while (!text.empty() && text.back() == '/')
    text.pop_back();
  return text;
}

// Compares without stopping at the first difference, so that the time taken
// tells nothing about how much of a guessed credential was right.
bool same_secret(std::string_view a, std::string_view b) {
  // A length mismatch seeds a nonzero diff, yet the loop still covers all of a, XORing with 0
  // where b is shorter.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  return diff == 0;
}

namespace ip = boost::asio::ip;

// `text` as an address, an IPv4 address mapped into IPv6 read as IPv4.
std::optional<ip::address> parse_address(std::string_view text) {
  boost::system::error_code ec;
  auto address = ip::make_address(util::trim_view(text), ec);
  if (ec)
    return std::nullopt;
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = ip::make_address_v4(ip::v4_mapped, address.to_v6());
  return address;
}

// "address/prefix", or the address alone as a network of one.
std::optional<std::string> parse_network(std::string_view entry) {
  const std::string text(util::trim_view(entry));
  const auto slash = text.find('/');
  const auto address = parse_address(text.substr(0, slash));
  if (!address)
    return std::nullopt;
  const int bits = address->is_v4() ? 32 : 128;
  int prefix = bits;
  if (slash != std::string::npos) {
    const std::string digits = text.substr(slash + 1);
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    prefix = std::stoi(digits);
    if (prefix > bits)
      return std::nullopt;
  }
  // The address is stored in its canonical text; for example, "fd00::7" without a prefix becomes
  // "fd00::7/128".
  return address->to_string() + "/" + std::to_string(prefix);
}

bool in_network(const ip::address& client, const std::string& network) {
  boost::system::error_code ec;
  if (client.is_v4()) {
    const auto net = ip::make_network_v4(network, ec);
    return !ec && ip::network_v4(client.to_v4(), net.prefix_length()).canonical() == net.canonical();
  }
  // A client matches only entries of its own family: parsing the other family's text sets ec and
  // gives false.
  const auto net = ip::make_network_v6(network, ec);
  return !ec && ip::network_v6(client.to_v6(), net.prefix_length()).canonical() == net.canonical();
}

} // namespace

TMonitoringAccess::TMonitoringAccess(const std::vector<std::string>& entries,
                                     std::vector<std::string>* rejected) {
  for (const auto& entry : entries) {
    // Blank entries are skipped and never listed as rejected.
    if (util::trim_view(entry).empty())
      continue;
    if (util::trim_view(entry) == "*") {
      m_any = true;
    } else if (auto network = parse_network(entry)) {
      m_networks.push_back(std::move(*network));
    } else if (rejected) {
      rejected->push_back(entry);
    }
  }
}

bool TMonitoringAccess::Allows(std::string_view client) const {
  const auto address = parse_address(client);
  if (!address)
    return false;
  // An unparsable client is refused above; a loopback client passes even when the list is empty.
  if (address->is_loopback() || m_any)
    return true;
  return std::any_of(m_networks.begin(), m_networks.end(),
                     [&](const std::string& network) { return in_network(*address, network); });
}

TAccessPolicy::TAccessPolicy(TAccessSettings settings)
    : m_user(std::move(settings.user)), m_password(std::move(settings.password)) {
  for (const auto& host : settings.allowed_hosts)
    if (!util::trim_view(host).empty())
      m_hosts.push_back(HostName(host));
  for (const auto& origin : settings.allowed_origins)
    if (!util::trim_view(origin).empty())
      m_origins.push_back(normal_origin(origin));
}

std::string TAccessPolicy::HostName(std::string_view host) {
  host = util::trim_view(host);
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    // "[::1]:8080" gives "::1"; without a closing bracket, everything after the "[" is kept.
    host = host.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  } else if (const auto colon = host.find(':');
             colon != std::string_view::npos && host.find(':', colon + 1) == std::string_view::npos) {
    host = host.substr(0, colon); // a bare IPv6 address has several colons and no port
  }
  std::string name = util::lower_ascii(host);
  // Dropping the trailing dot makes "Localhost." equal to "localhost".
  if (!name.empty() && name.back() == '.')
    name.pop_back();
  return name;
}

bool TAccessPolicy::HostAllowed(std::string_view host, std::string_view local_address) const {
  const std::string name = HostName(host);
  // local_address is only lowered, not passed through HostName, so it is compared as given, for
  // example an IPv6 address without brackets.
  return name == "localhost" || name == util::lower_ascii(local_address) ||
         std::find(m_hosts.begin(), m_hosts.end(), name) != m_hosts.end();
}

bool TAccessPolicy::OriginAllowed(std::string_view origin) const {
  return std::find(m_origins.begin(), m_origins.end(), normal_origin(origin)) != m_origins.end();
}

bool TAccessPolicy::CredentialMatches(std::string_view authorization) const {
  authorization = util::trim_view(authorization);
  const auto blank = authorization.find(' ');
  // The scheme word matches in any case; any header other than "Basic <base64>" fails, as does
  // base64 that does not decode.
  if (blank == std::string_view::npos || !util::iequals(authorization.substr(0, blank), "Basic"))
    return false;
  std::string pair;
  try {
    pair = util::base64_decode(util::trim_view(authorization.substr(blank + 1)));
  } catch (const std::invalid_argument&) {
    return false;
  }
  // Only the first colon splits the pair, so the password may itself contain colons.
  const auto colon = pair.find(':');
  if (colon == std::string::npos)
    return false;
  // Both halves are compared whatever the first gives.
  const bool user = same_secret(std::string_view(pair).substr(0, colon), m_user);
  const bool password = same_secret(std::string_view(pair).substr(colon + 1), m_password);
  return user && password;
}

TAccessPolicy::TVerdict TAccessPolicy::Check(std::string_view host, std::string_view origin,
                                             std::string_view authorization,
                                             std::string_view local_address) const {
  if (!util::trim_view(host).empty() && !HostAllowed(host, local_address))
    return {403, messages::k_host_nao_permitido};
  // A blank Host or Origin skips its check here, whereas CheckPreflight refuses a blank Origin.
  if (!util::trim_view(origin).empty() && !OriginAllowed(origin))
    return {403, messages::k_origem_nao_permitida};
  if (RequiresCredential() && !CredentialMatches(authorization))
    return {401, messages::k_credencial_requerida, true};
  return {};
}

TAccessPolicy::TVerdict TAccessPolicy::CheckPreflight(std::string_view host, std::string_view origin,
                                                      std::string_view local_address) const {
  if (!util::trim_view(host).empty() && !HostAllowed(host, local_address))
    return {403, messages::k_host_nao_permitido};
  if (util::trim_view(origin).empty() || !OriginAllowed(origin))
    return {403, messages::k_origem_nao_permitida};
  return {};
}

} // namespace http
