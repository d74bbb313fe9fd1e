#pragma once
// Field text cut to its layout's length (what prints a document uses, through
// the generated `limitar` of each layout).

#include "dfe/xml/gerador.hpp"

#include <string>

namespace dfe::xml {

// Cuts `valor` to `campo.Max` characters (UTF-8 code points, never inside
// one); a maximum of 0 leaves it as it is.
void Limitar(std::string& valor, const TCampo& campo);

} // namespace dfe::xml
