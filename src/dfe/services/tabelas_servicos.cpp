/*
 * Finds an embedded address table by name with a linear, case-insensitive scan.
 */
#include "dfe/services/tabelas_servicos.hpp"

#include <strings.h>

namespace dfe::services {

std::string_view TabelaEmbutida(std::string_view nome_recurso) {
  for (std::size_t i = 0; i < detail::k_quantidade_tabelas; ++i) {
    const auto& t = detail::k_tabelas[i];
    const std::string_view nome = t.nome;
    // The lengths are compared first, so a name that is only a prefix never matches.
    if (nome.size() == nome_recurso.size() &&
        strncasecmp(nome.data(), nome_recurso.data(), nome.size()) == 0) {
      return t.texto;
    }
  }
  return {};
}

} // namespace dfe::services
