#pragma once
// The service-address tables compiled into the program ("CTeServicos",
// "MDFeServicos", "NFeServicos"), as INI text.

#include <cstddef>
#include <string_view>

namespace dfe::services {

// The embedded table named `nome_recurso` (compared without regard to case),
// or an empty view when there is none. Never throws.
std::string_view TabelaEmbutida(std::string_view nome_recurso);

namespace detail {
struct TabelaEmbutida {
  const char* nome;
  const char* texto;
};
extern const TabelaEmbutida k_tabelas[];
extern const std::size_t k_quantidade_tabelas;
} // namespace detail

} // namespace dfe::services
