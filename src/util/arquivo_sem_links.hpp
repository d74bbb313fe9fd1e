#pragma once
// Opening a file chosen from outside input below a folder of ours: every
// step from the folder down is taken without following a symbolic link, and
// only a regular file is read (a FIFO or a device never blocks or floods the
// reader).

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// Which separators a plain name must not hold.
enum class Separadores {
  posix,    // "/" only: any name this system can open inside a folder
  portavel, // "/", "\\" and ":" too: a name that stays one name on Windows
};

// Whether `nome` names one entry inside a folder: not empty, not "." or "..",
// no NUL byte and none of the separators of `regra`.
bool nome_simples(std::string_view nome, Separadores regra);

// Why a file was not opened.
enum class TRecusaArquivo {
  nenhuma,
  nao_existe,   // a step is missing
  nao_comum,    // a step is a symbolic link, or the file is not a regular file
  muito_grande, // larger than the limit
  falha,        // any other system error (`erro` holds errno)
};

struct TArquivoAberto {
  TRecusaArquivo recusa = TRecusaArquivo::nenhuma;
  int erro = 0;
  // The open file, positioned at its start; null when refused.
  std::unique_ptr<std::istream> fluxo;
  std::uint64_t tamanho = 0;
};

// Opens `componentes` (each one plain name: no "/", not "." or "..", not
// empty) below the folder `raiz`, which itself may be reached any way. A
// regular file of at most `tamanho_maximo` bytes is opened; anything else is
// refused with the reason. Never throws for what it finds on disk.
TArquivoAberto AbrirSemLinks(const std::string& raiz, const std::vector<std::string>& componentes,
                             std::uint64_t tamanho_maximo);

// The whole content of a file opened by AbrirSemLinks, reading at most
// `tamanho_maximo` bytes (a file that grows past it is refused as muito_grande).
TRecusaArquivo LerSemLinks(const std::string& raiz, const std::vector<std::string>& componentes,
                           std::uint64_t tamanho_maximo, std::string& conteudo, int& erro);

} // namespace util
