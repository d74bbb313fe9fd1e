#include "util/gzip_base64.hpp"

#include "util/base64.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <zlib.h>

namespace util {

namespace {

// windowBits 15 plus 16: a GZip wrapper instead of zlib's own.
constexpr int k_janela_gzip = 15 + 16;
constexpr std::size_t k_bloco = 16 * 1024;

// One z_stream set up for compressing or inflating, ended with it.
class ZStream {
public:
  enum class Modo { compactar, descompactar };

  explicit ZStream(Modo modo) : m_modo(modo) {
    const int r = modo == Modo::compactar ? deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                                                         k_janela_gzip, 8, Z_DEFAULT_STRATEGY)
                                          : inflateInit2(&z, k_janela_gzip);
    if (r != Z_OK)
      throw std::runtime_error(
          std::string(modo == Modo::compactar ? "deflateInit2" : "inflateInit2") + ": " +
          (z.msg ? z.msg : std::to_string(r)));
  }
  ~ZStream() {
    if (m_modo == Modo::compactar)
      deflateEnd(&z);
    else
      inflateEnd(&z);
  }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;

  z_stream z{};

private:
  Modo m_modo;
};

Bytef* entrada(std::string_view bytes) {
  // zlib never writes through next_in; its type is only not const.
  return reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
}

} // namespace

std::string gzip_base64_encode(std::string_view bytes) {
  // Setting up a compressor allocates some 270 KB (window and hash tables):
  // each thread keeps one and resets it, which gives the same bytes.
  thread_local ZStream s(ZStream::Modo::compactar);
  if (deflateReset(&s.z) != Z_OK)
    throw std::runtime_error("deflateReset");
  std::string gz;
  std::size_t restante = bytes.size();
  s.z.next_in = entrada(bytes);
  int r = Z_OK;
  do {
    // avail_in is 32 bits wide: feed a larger text in parts.
    if (s.z.avail_in == 0 && restante > 0) {
      const auto parte = static_cast<uInt>(std::min<std::size_t>(restante, 1u << 30));
      s.z.avail_in = parte;
      restante -= parte;
    }
    const std::size_t antes = gz.size();
    gz.resize(antes + k_bloco);
    s.z.next_out = reinterpret_cast<Bytef*>(gz.data() + antes);
    s.z.avail_out = static_cast<uInt>(k_bloco);
    r = deflate(&s.z, restante == 0 ? Z_FINISH : Z_NO_FLUSH);
    gz.resize(antes + k_bloco - s.z.avail_out);
    if (r == Z_STREAM_ERROR)
      throw std::runtime_error("deflate: " + std::to_string(r));
  } while (r != Z_STREAM_END);
  return base64_encode(gz);
}

std::string gzip_base64_decode(std::string_view text, std::size_t limite) {
  const std::string gz = base64_decode(text);
  if (gz.empty())
    throw std::invalid_argument("GZip: empty message");
  if (gz.size() > UINT32_MAX)
    throw std::invalid_argument("GZip: message too large");
  ZStream s(ZStream::Modo::descompactar);
  s.z.next_in = entrada(gz);
  s.z.avail_in = static_cast<uInt>(gz.size());
  std::string saida;
  int r = Z_OK;
  while (r != Z_STREAM_END) {
    const std::size_t antes = saida.size();
    saida.resize(antes + k_bloco);
    s.z.next_out = reinterpret_cast<Bytef*>(saida.data() + antes);
    s.z.avail_out = static_cast<uInt>(k_bloco);
    r = inflate(&s.z, Z_NO_FLUSH);
    saida.resize(antes + k_bloco - s.z.avail_out);
    if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_STREAM_ERROR)
      throw std::invalid_argument(std::string("GZip: ") + (s.z.msg ? s.z.msg : "invalid data"));
    // No progress with all input used: the stream ends early.
    if (r == Z_BUF_ERROR || (r == Z_OK && s.z.avail_in == 0 && s.z.avail_out != 0))
      throw std::invalid_argument("GZip: truncated stream");
    if (saida.size() > limite)
      throw std::invalid_argument("GZip: content larger than the limit of " +
                                  std::to_string(limite) + " bytes");
  }
  if (s.z.avail_in != 0)
    throw std::invalid_argument("GZip: data after the end of the stream");
  return saida;
}

} // namespace util
