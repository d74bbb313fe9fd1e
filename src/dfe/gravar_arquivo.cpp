#include "dfe/gravar_arquivo.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "dfe/xml/leitor.hpp"
#include "util/arquivo.hpp"
#include "util/text.hpp"

#include "dfe/messages.hpp"

namespace dfe {
namespace {

[[noreturn]] void falha(const std::string& o_que, const std::filesystem::path& p) {
  throw std::system_error(errno, std::generic_category(), o_que + " " + p.string());
}

// The file layer's failure with this module's text for its step.
[[noreturn]] void falha(const util::FileError& e) {
  const std::string_view o_que = e.Step == util::FileStep::create  ? msg::k_nao_foi_possivel_criar
                                 : e.Step == util::FileStep::write ? msg::k_nao_foi_possivel_gravar
                                                                   : msg::k_nao_foi_possivel_substituir;
  throw std::system_error(e.code(), std::string(o_que) + " " + e.Path.string());
}

// Beyond this many files of one name something is wrong: stop looking.
constexpr int k_maximo_numerados = 100000;

} // namespace

void GravarArquivoAtomico(const std::filesystem::path& destino, std::string_view conteudo) {
  try {
    util::write_file_atomic(destino, conteudo);
  } catch (const util::FileError& e) {
    falha(e);
  }
}

namespace {

// clang-format off
constexpr std::string_view k_processados[] = {"cteProc", "cteOSProc", "GTVeProc", "cteSimpProc", "mdfeProc"};
// clang-format on

// Empty when it cannot be read: recovery never throws.
std::string ler(const std::filesystem::path& p) {
  try {
    return util::read_file(p);
  } catch (const util::FileError&) {
    return {};
  }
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

namespace {

// Gives the complete file `temp` the name `nome` unless a file has it:
// renameat2 without replacing, else (a file system that cannot) a hard link.
// False with errno EEXIST when the name is taken.
bool dar_nome(util::TempFile& temp, const std::filesystem::path& nome) {
  if (::renameat2(AT_FDCWD, temp.Path().c_str(), AT_FDCWD, nome.c_str(), RENAME_NOREPLACE) == 0) {
    temp.Release();
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    return false;
  return ::link(temp.Path().c_str(), nome.c_str()) == 0;
}

} // namespace

int GravarArquivoNovo(const std::filesystem::path& destino, std::string_view conteudo, int primeiro,
                      util::FileFlush descarga) {
  try {
    util::TempFile temp(destino, conteudo, util::FileAccess::usual, descarga);
    // Taking the name fails when it exists: the test and the creation are
    // one step, so no other writer can take the name in between.
    for (int numero = std::max(primeiro, 1);; ++numero) {
      const std::filesystem::path nome = NomeNumerado(destino, numero);
      if (dar_nome(temp, nome)) {
        if (descarga == util::FileFlush::to_disk)
          util::sync_folder(destino.has_parent_path() ? destino.parent_path() : ".");
        return numero;
      }
      if (errno != EEXIST || numero >= k_maximo_numerados)
        falha(msg::k_nao_foi_possivel_criar, nome);
    }
  } catch (const util::FileError& e) {
    falha(e);
  }
}

} // namespace dfe
