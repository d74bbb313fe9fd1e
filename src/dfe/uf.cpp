/*
 * Converts between two-letter state codes and IBGE numeric codes by a linear scan of one table of
 * 27 pairs.
 */
#include "dfe/uf.hpp"

#include <utility>

namespace dfe {
namespace {

// Searched in this order, both ways.
// clang-format off
constexpr std::pair<std::string_view, int> k_ufs[] = {
  {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53},
  {"ES", 32}, {"GO", 52}, {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15},
  {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22}, {"RJ", 33}, {"RN", 24}, {"RS", 43},
  {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
};
// clang-format on

} // namespace

int CodigoUF(std::string_view uf) {
  for (const auto& [sigla, codigo] : k_ufs)
    if (sigla == uf)
      return codigo;
  // 0 is not a code in the table, so it marks any unknown text, including lower-case letters such
  // as "sp".
  return 0;
}

std::string SiglaUF(int codigo) {
  for (const auto& [sigla, c] : k_ufs)
    if (c == codigo)
      return std::string(sigla);
  // Codes absent from the table, such as 0 or 99, give an empty string.
  return {};
}

} // namespace dfe
