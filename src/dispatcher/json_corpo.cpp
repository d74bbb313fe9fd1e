/*
 * Converts the body to UTF-8 before parsing and rejects any JSON value that is not an object.
 */
#include "dispatcher/json_corpo.hpp"

#include "dispatcher/messages_transmissao.hpp"
#include "util/codepage.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace dispatcher {

nlohmann::json LerObjetoJson(const std::string& corpo) {
  nlohmann::json objeto;
  try {
    objeto = nlohmann::json::parse(util::to_utf8(corpo));
  } catch (const nlohmann::json::parse_error& e) {
    // Only the parser's byte position is reported.
    throw std::runtime_error(fmt::format(msg::k_json_invalido, e.byte));
  }
  if (!objeto.is_object())
    throw std::runtime_error(msg::k_json_nao_objeto);
  return objeto;
}

} // namespace dispatcher
