#pragma once
// JSON request bodies.

#include <nlohmann/json.hpp>

#include <string>

namespace dispatcher {

// `corpo` (UTF-8, else read as Windows-1252) parsed as one JSON object.
// Throws std::runtime_error "O corpo da requisição não é um JSON válido (erro
// no byte N)" when it does not parse, and "O corpo da requisição não é um
// objeto JSON" for another JSON value: short texts that repeat neither the
// body nor the parser's own message.
nlohmann::json LerObjetoJson(const std::string& corpo);

} // namespace dispatcher
