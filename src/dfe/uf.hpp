#pragma once
// The 27 Brazilian states (UF) and their IBGE codes.

#include <string>
#include <string_view>

namespace dfe {

// IBGE code of the state `uf` ("SP" -> 35): exact, case-sensitive match;
// 0 when `uf` is not one of the 27 codes.
int CodigoUF(std::string_view uf);
// The letters of the state with IBGE code `codigo` (35 -> "SP"); empty when unknown.
std::string SiglaUF(int codigo);

} // namespace dfe
