#include "dfe/gravar_arquivo.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "dfe/xml/leitor.hpp"
#include "util/text.hpp"

#include "dfe/messages.hpp"

namespace dfe {
namespace {

[[noreturn]] void falha(const std::string& o_que, const std::filesystem::path& p) {
  throw std::system_error(errno, std::generic_category(), o_que + " " + p.string());
}

// Owns an open file descriptor.
class Descritor {
public:
  explicit Descritor(int fd) : m_fd(fd) {}
  ~Descritor() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  int get() const { return m_fd; }
  // Closes now, reporting the result (a delayed write error shows up here).
  int fechar() {
    const int r = ::close(m_fd);
    m_fd = -1;
    return r;
  }

private:
  int m_fd;
};

// Removes the temporary file unless the rename took it.
class Temporario {
public:
  explicit Temporario(std::filesystem::path p) : m_path(std::move(p)) {}
  ~Temporario() {
    if (!m_path.empty())
      ::unlink(m_path.c_str());
  }
  Temporario(const Temporario&) = delete;
  Temporario& operator=(const Temporario&) = delete;
  void entregue() { m_path.clear(); }

private:
  std::filesystem::path m_path;
};

std::atomic<unsigned> g_sequencia{0};

// Beyond this many files of one name something is wrong: stop looking.
constexpr int k_maximo_numerados = 100000;

} // namespace

namespace {

// Writes `conteudo` to a new temporary file beside `destino`, flushed to disk
// and closed; the caller owns it from then on.
std::filesystem::path gravar_temporario(const std::filesystem::path& destino, std::string_view conteudo) {
  std::filesystem::path temp;
  int fd = -1;
  // Exclusive creation, so concurrent writers never share a temporary file.
  for (int tentativa = 0; fd < 0; ++tentativa) {
    temp = destino;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_sequencia++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || tentativa > 100))
      falha(msg::k_nao_foi_possivel_criar, temp);
  }
  Descritor arquivo(fd);
  Temporario guarda(temp);
  const char* p = conteudo.data();
  std::size_t resta = conteudo.size();
  while (resta > 0) {
    const ssize_t n = ::write(arquivo.get(), p, resta);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      falha(msg::k_nao_foi_possivel_gravar, temp);
    }
    p += n;
    resta -= static_cast<std::size_t>(n);
  }
  if (::fsync(arquivo.get()) != 0)
    falha(msg::k_nao_foi_possivel_gravar, temp);
  if (arquivo.fechar() != 0)
    falha(msg::k_nao_foi_possivel_gravar, temp);
  guarda.entregue();
  return temp;
}

} // namespace

void GravarArquivoAtomico(const std::filesystem::path& destino, std::string_view conteudo) {
  const std::filesystem::path temp = gravar_temporario(destino, conteudo);
  Temporario guarda(temp);
  if (std::rename(temp.c_str(), destino.c_str()) != 0)
    falha(msg::k_nao_foi_possivel_substituir, destino);
  guarda.entregue();
}

namespace {

// clang-format off
constexpr std::string_view k_processados[] = {"cteProc", "cteOSProc", "GTVeProc", "cteSimpProc", "mdfeProc"};
// clang-format on

std::string ler(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The processed wrapper `texto` is, when it is one and complete (its closing
// tag ends it and it is well formed); empty otherwise.
std::string_view processado_completo(const std::string& texto) {
  const std::string_view t = util::trim_view(texto);
  for (const std::string_view w : k_processados) {
    const std::string fecha = "</" + std::string(w) + ">";
    if (t.size() < fecha.size() || t.substr(t.size() - fecha.size()) != fecha)
      continue;
    try {
      const xml::TLeitor leitor(t);
      return leitor.Procurar(w) ? w : std::string_view();
    } catch (const std::exception&) {
      return {};
    }
  }
  return {};
}

bool processo_ativo(long pid) {
  if (pid <= 0 || pid == static_cast<long>(::getpid()))
    return pid > 0;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

TTemporariosRecuperados RecuperarTemporarios(const std::filesystem::path& pasta) {
  namespace fs = std::filesystem;
  static const std::regex k_nome(R"((.+)\.tmp([0-9]{1,9})-[0-9]+)");
  TTemporariosRecuperados r;
  std::error_code ec;
  fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec);
  std::vector<fs::path> orfaos;
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::smatch m;
    const std::string nome = it->path().filename().string();
    if (nome.find(".tmp") == std::string::npos || !it->is_regular_file(ec) ||
        !std::regex_match(nome, m, k_nome))
      continue;
    if (!processo_ativo(std::stol(m[2].str())))
      orfaos.push_back(it->path());
  }
  for (const fs::path& orfao : orfaos) {
    std::smatch m;
    const std::string nome = orfao.filename().string();
    std::regex_match(nome, m, k_nome);
    const fs::path destino = orfao.parent_path() / m[1].str();
    const std::string_view wrapper = processado_completo(ler(orfao));
    const bool destino_processado =
        !wrapper.empty() && fs::exists(destino, ec) &&
        ler(destino).find("<" + std::string(wrapper)) != std::string::npos;
    if (!wrapper.empty() && !destino_processado && std::rename(orfao.c_str(), destino.c_str()) == 0) {
      ++r.completados;
      continue;
    }
    if (fs::remove(orfao, ec))
      ++r.removidos;
  }
  return r;
}

std::filesystem::path NomeNumerado(const std::filesystem::path& destino, int numero) {
  if (numero <= 1)
    return destino;
  std::filesystem::path nome = destino.parent_path() / destino.stem();
  nome += "-" + std::to_string(numero);
  nome += destino.extension();
  return nome;
}

int GravarArquivoNovo(const std::filesystem::path& destino, std::string_view conteudo, int primeiro) {
  const std::filesystem::path temp = gravar_temporario(destino, conteudo);
  Temporario guarda(temp);
  // link() creates the name only when it does not exist: the test and the
  // creation are one step, so no other writer can take the name in between.
  for (int numero = std::max(primeiro, 1);; ++numero) {
    const std::filesystem::path nome = NomeNumerado(destino, numero);
    if (::link(temp.c_str(), nome.c_str()) == 0)
      return numero;
    if (errno != EEXIST || numero >= k_maximo_numerados)
      falha(msg::k_nao_foi_possivel_criar, nome);
  }
}

} // namespace dfe
