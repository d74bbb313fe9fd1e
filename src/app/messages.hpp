#pragma once
// Texts the start-up shows to its user.

#include <string_view>

namespace app::messages {

// First of the two lines written for an invalid option (the parser's message follows).
inline constexpr std::string_view k_argumento_invalido = "Argumento inválido!";

// "--port" that is not a number from 0 to 65535; %s is the value given.
inline constexpr std::string_view k_porta_invalida = "Porta inválida: \"%s\"";

// "--log-format" that is neither "text" nor "json"; %s is the value given.
inline constexpr std::string_view k_formato_log_invalido =
    "Formato de log inválido: \"%s\" (use text ou json)";

// Start-up: leftovers of an interrupted save (%c completed, %r removed).
inline constexpr std::string_view k_temporarios_recuperados =
    "Arquivos temporários de uma gravação interrompida: %c documento(s) processado(s) "
    "recuperado(s), %r removido(s)";

} // namespace app::messages
