/*
 * Builds command inputs that point to, rather than copy, an argument list or a body, so the
 * caller's vector or string must outlive the TEntradaComando.
 */
#include "dispatcher/entrada_comando.hpp"

#include "dispatcher/exceptions.hpp"

namespace dispatcher {
namespace {
// These static empties give the unused pointer a target that lives as long as the program.
const std::vector<std::string> k_lista_vazia;
const std::string k_corpo_vazio;
} // namespace

TEntradaComando TEntradaComando::DeLista(const std::vector<std::string>& argumentos, TAcessoArquivos acesso) {
  TEntradaComando entrada(&argumentos, &k_corpo_vazio);
  entrada.m_acesso = std::move(acesso);
  return entrada;
}

TEntradaComando TEntradaComando::DeCorpo(const std::string& corpo) {
  return TEntradaComando(&k_lista_vazia, &corpo);
}

const std::string& TEntradaComando::Argumento(std::size_t i) const {
  if (i >= m_argumentos->size())
    throw EListIndexError(i);
  return (*m_argumentos)[i];
}

} // namespace dispatcher
