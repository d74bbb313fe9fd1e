#pragma once
// Kinds of the certificate facade's three providers (crypto, HTTPS transport,
// XML signer) and the shorthand `TSSLLib` that selects all three at once.

#include <optional>

namespace dfe {

enum class TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomPacote, libWinCrypt, libCustom };
enum class TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
// httpPacote: an HTTP client of a component pack (not used by this system).
enum class TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpPacote };
enum class TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
// TLS protocol version of the transport.
enum class TSSLType {
  LT_all,
  LT_SSLv2,
  LT_SSLv3,
  LT_TLSv1,
  LT_TLSv1_1,
  LT_TLSv1_2,
  LT_TLSv1_3,
  LT_SSHv2
};

struct TProvedoresSSL {
  TSSLCryptLib crypt = TSSLCryptLib::cryNone;
  TSSLHttpLib http = TSSLHttpLib::httpNone;
  TSSLXmlSignLib xmlSign = TSSLXmlSignLib::xsNone;
  bool operator==(const TProvedoresSSL&) const = default;
};

// The three provider kinds that `lib` selects; none for libCustom, which
// leaves them as they are.
std::optional<TProvedoresSSL> ProvedoresDe(TSSLLib lib);
// The shorthand that selects exactly `p`; libCustom when no row matches.
TSSLLib SSLLibDe(const TProvedoresSSL& p);

} // namespace dfe
