/*
 * Opens a file below a root folder by walking its path one plain name at a time with openat. It
 * holds only the current folder's descriptor and never follows a symbolic link. The shared abrir
 * checks every name, opens the folders, then uses fstat to confirm that the last step is a regular
 * file within the size limit. AbrirSemLinks hands the descriptor to a buffered istream;
 * LerSemLinks reads it whole into a string. recusa_de turns errno values into TRecusaArquivo
 * reasons, and errno is kept alongside.
 */
#include "util/arquivo_sem_links.hpp"

#include <cerrno>
#include <fcntl.h>
#include <streambuf>
#include <sys/stat.h>
#include <unistd.h>

namespace util {
namespace {

// An owned file descriptor.
class TDescritor {
public:
  explicit TDescritor(int fd = -1) : m_fd(fd) {}
  ~TDescritor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // The moved-from object holds -1, so only one of the two closes the descriptor; move assignment
  // first closes whatever this object held.
  TDescritor(TDescritor&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
  TDescritor& operator=(TDescritor&& o) noexcept {
    if (this != &o) {
      if (m_fd >= 0) ::close(m_fd);
      m_fd = o.m_fd;
      o.m_fd = -1;
    }
    return *this;
  }
  int get() const { return m_fd; }

private:
  int m_fd;
};

// Reads a descriptor through a small buffer; owns the descriptor.
class TFdStreambuf : public std::streambuf {
public:
  explicit TFdStreambuf(TDescritor fd) : m_fd(std::move(fd)) {}

protected:
  // Reads only when the get area is used up; any read result of zero or less, an error included,
  // ends the stream as end of file.
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n;
    do
      n = ::read(m_fd.get(), m_buffer, sizeof m_buffer);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(m_buffer, m_buffer, m_buffer + n);
    return traits_type::to_int_type(*gptr());
  }

private:
  TDescritor m_fd;
  char m_buffer[64 * 1024];
};

// An istream that owns its TFdStreambuf.
class TFdStream : public std::istream {
public:
  // The istream base is built before m_buf exists, so it starts with no buffer and is pointed at
  // m_buf once the member is constructed.
  explicit TFdStream(TDescritor fd) : std::istream(nullptr), m_buf(std::move(fd)) { rdbuf(&m_buf); }

private:
  TFdStreambuf m_buf;
};

TRecusaArquivo recusa_de(int erro) {
  switch (erro) {
  case ENOENT: return TRecusaArquivo::nao_existe;
  case ELOOP:   // a symbolic link met with O_NOFOLLOW
  case ENOTDIR: // a file or a link where a folder is expected
  case ENXIO:   // a FIFO without a writer or a socket
    return TRecusaArquivo::nao_comum;
  default: return TRecusaArquivo::falha;
  }
}

struct TAberto {
  TRecusaArquivo recusa = TRecusaArquivo::nenhuma;
  int erro = 0;
  TDescritor fd;
  std::uint64_t tamanho = 0;
};

TAberto abrir(const std::string& raiz, const std::vector<std::string>& componentes, std::uint64_t tamanho_maximo) {
  TAberto r;
  if (componentes.empty()) {
    r.recusa = TRecusaArquivo::nao_comum;
    return r;
  }
  // Every name is checked before any open, so ".", ".." and names holding "/" never reach openat.
  for (const std::string& c : componentes)
    if (!nome_simples(c, Separadores::posix)) {
      r.recusa = TRecusaArquivo::nao_comum;
      return r;
    }
  // The root itself is opened without O_NOFOLLOW, so it may be reached through a link; only the
  // steps below it are guarded.
  TDescritor pasta(::open(raiz.empty() ? "." : raiz.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (pasta.get() < 0) {
    r.erro = errno;
    r.recusa = recusa_de(r.erro);
    return r;
  }
  // Every component but the last must be a folder: for {"a","b","x.xml"} this opens a, then b
  // inside a, and the move assignment closes each folder once the next one is open.
  for (std::size_t i = 0; i + 1 < componentes.size(); ++i) {
    TDescritor proxima(
        ::openat(pasta.get(), componentes[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (proxima.get() < 0) {
      r.erro = errno;
      r.recusa = recusa_de(r.erro);
      return r;
    }
    pasta = std::move(proxima);
  }
  // O_NONBLOCK: opening a FIFO or a device must not wait; the file is checked next.
  TDescritor arquivo(::openat(pasta.get(), componentes.back().c_str(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (arquivo.get() < 0) {
    r.erro = errno;
    r.recusa = recusa_de(r.erro);
    return r;
  }
  // fstat on the open descriptor inspects the very file that was opened, so nothing can swap it
  // between the check and the reads.
  struct stat st {};
  if (::fstat(arquivo.get(), &st) != 0) {
    r.erro = errno;
    r.recusa = TRecusaArquivo::falha;
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.recusa = TRecusaArquivo::nao_comum;
    return r;
  }
  if (static_cast<std::uint64_t>(st.st_size) > tamanho_maximo) {
    r.recusa = TRecusaArquivo::muito_grande;
    return r;
  }
  // Back to blocking reads for a regular file.
  const int flags = ::fcntl(arquivo.get(), F_GETFL);
  if (flags >= 0) ::fcntl(arquivo.get(), F_SETFL, flags & ~O_NONBLOCK);
  r.tamanho = static_cast<std::uint64_t>(st.st_size);
  r.fd = std::move(arquivo);
  return r;
}

} // namespace

bool nome_simples(std::string_view nome, Separadores regra) {
  // The NUL is given through an explicit length because a plain literal would end before it; "a:b"
  // passes posix but fails portavel.
  const std::string_view proibidos =
      regra == Separadores::posix ? std::string_view("/\0", 2) : std::string_view("/\\:\0", 4);
  return !nome.empty() && nome != "." && nome != ".." &&
         nome.find_first_of(proibidos) == std::string_view::npos;
}

TArquivoAberto AbrirSemLinks(const std::string& raiz, const std::vector<std::string>& componentes,
                             std::uint64_t tamanho_maximo) {
  TAberto a = abrir(raiz, componentes, tamanho_maximo);
  TArquivoAberto r;
  r.recusa = a.recusa;
  r.erro = a.erro;
  r.tamanho = a.tamanho;
  if (a.recusa == TRecusaArquivo::nenhuma) r.fluxo = std::make_unique<TFdStream>(std::move(a.fd));
  return r;
}

TRecusaArquivo LerSemLinks(const std::string& raiz, const std::vector<std::string>& componentes,
                           std::uint64_t tamanho_maximo, std::string& conteudo, int& erro) {
  TAberto a = abrir(raiz, componentes, tamanho_maximo);
  erro = a.erro;
  // On a refusal conteudo is left untouched, while erro is already copied so the caller still sees
  // errno.
  if (a.recusa != TRecusaArquivo::nenhuma) return a.recusa;
  conteudo.clear();
  conteudo.reserve(a.tamanho);
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(a.fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      erro = errno;
      return TRecusaArquivo::falha;
    }
    if (n == 0) break;
    // The file may have grown since fstat, so the limit is checked again for each chunk; on
    // refusal conteudo keeps the bytes read before that chunk.
    if (conteudo.size() + static_cast<std::size_t>(n) > tamanho_maximo) return TRecusaArquivo::muito_grande;
    conteudo.append(buffer, static_cast<std::size_t>(n));
  }
  return TRecusaArquivo::nenhuma;
}

} // namespace util
