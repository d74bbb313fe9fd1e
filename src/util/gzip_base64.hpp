#pragma once
// GZip (RFC 1952) followed by Base64: the form in which the synchronous
// receptions take their message as the text of the SOAP body element.

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// The largest text gzip_base64_decode gives back unless told otherwise.
inline constexpr std::size_t k_gzip_limite_padrao = 16u * 1024u * 1024u;

// `bytes` compressed as one GZip member (zlib, default level), then Base64
// (standard alphabet, "=" padding, no line breaks). Throws
// std::runtime_error when zlib fails (out of memory).
std::string gzip_base64_encode(std::string_view bytes);

// The reverse of gzip_base64_encode: Base64 (blanks and line breaks ignored),
// then one complete GZip member with nothing after it. Throws
// std::invalid_argument when `text` is not Base64, not GZip, truncated,
// corrupt (CRC or length check included), followed by other bytes, or
// inflates to more than `limite` bytes.
std::string gzip_base64_decode(std::string_view text, std::size_t limite = k_gzip_limite_padrao);

} // namespace util
