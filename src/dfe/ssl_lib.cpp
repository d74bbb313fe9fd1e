/*
 * Maps each TSSLLib shorthand to its three provider kinds through one table, which is read in both
 * directions.
 */
#include "dfe/ssl_lib.hpp"

#include <utility>

namespace dfe {
namespace {

using C = TSSLCryptLib;
using H = TSSLHttpLib;
using X = TSSLXmlSignLib;

// clang-format off
constexpr std::pair<TSSLLib, TProvedoresSSL> k_provedores[] = {
  {TSSLLib::libNone,          {C::cryNone,     H::httpNone,    X::xsNone}},
  {TSSLLib::libOpenSSL,       {C::cryOpenSSL,  H::httpOpenSSL, X::xsLibXml2}},
  {TSSLLib::libCapicom,       {C::cryCapicom,  H::httpWinINet, X::xsMsXmlCapicom}},
  {TSSLLib::libCapicomPacote, {C::cryCapicom,  H::httpPacote,  X::xsMsXmlCapicom}},
  {TSSLLib::libWinCrypt,      {C::cryWinCrypt, H::httpWinHttp, X::xsLibXml2}},
};
// clang-format on

} // namespace

std::optional<TProvedoresSSL> ProvedoresDe(TSSLLib lib) {
  // libCustom has no row, so it yields no providers.
  for (const auto& [l, p] : k_provedores)
    if (l == lib)
      return p;
  return std::nullopt;
}

TSSLLib SSLLibDe(const TProvedoresSSL& p) {
  // The first row whose three kinds all match gives the shorthand.
  for (const auto& [l, prov] : k_provedores)
    if (prov == p)
      return l;
  return TSSLLib::libCustom;
}

} // namespace dfe
