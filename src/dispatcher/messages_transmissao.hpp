#pragma once
// User-visible texts of the transmission, event and voiding commands.

namespace dispatcher::msg {

// Correction-letter request (fmt pattern where marked).
inline constexpr const char* k_json_nao_objeto = "O corpo da requisição não é um objeto JSON";
inline constexpr const char* k_correcoes_invalidas =
    "\"correcoes\" deve ser uma lista de correções, cada uma com grupo, campo e valor";
inline constexpr const char* k_inteiro_invalido = "Valor inteiro inválido: {}";

} // namespace dispatcher::msg
