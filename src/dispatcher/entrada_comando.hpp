#pragma once
// What a command handler receives: the positional list (command-line table)
// or the request body (document table).

#include <cstdint>
#include <string>
#include <vector>

namespace dispatcher {

// Which files the file arguments of a command may name.
struct TAcessoArquivos {
  // Empty: any path, as given (the console). Otherwise the emitter's folder
  // ("xml/<token>", from the working folder `raiz`): only a regular file
  // inside it, reached without symbolic links, of at most `tamanho_maximo`
  // bytes (HTTP).
  std::string pasta_emissor;
  std::string raiz;
  std::uint64_t tamanho_maximo = 0;
};

class TEntradaComando {
public:
  static TEntradaComando DeLista(const std::vector<std::string>& argumentos, TAcessoArquivos acesso = {});
  static TEntradaComando DeCorpo(const std::string& corpo);

  // Position `i` of the list (the command name at 0). Throws EListIndexError
  // "List index out of bounds (i)" when the list is shorter.
  const std::string& Argumento(std::size_t i) const;
  const std::vector<std::string>& Argumentos() const { return *m_argumentos; }
  // The request body; empty for the command-line table.
  const std::string& Corpo() const { return *m_corpo; }
  const TAcessoArquivos& Acesso() const { return m_acesso; }

private:
  TEntradaComando(const std::vector<std::string>* argumentos, const std::string* corpo)
      : m_argumentos(argumentos), m_corpo(corpo) {}
  const std::vector<std::string>* m_argumentos;
  const std::string* m_corpo;
  TAcessoArquivos m_acesso;
};

} // namespace dispatcher
