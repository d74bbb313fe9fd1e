/*
 * Holds the format strings for the job routes' answers. They are filled at run time through
 * fmt::runtime, so a change in the count or order of {} is not caught at compile time and must
 * match each call's arguments; e.g. k_documento_em_outro_job takes the document key, then the
 * idempotency key.
 */
#pragma once
// Texts of the job API ("/v2/...").

#include <string_view>

namespace http::messages {

inline constexpr std::string_view k_fila_indisponivel =
    "A fila de documentos não está disponível neste servidor";
inline constexpr std::string_view k_metodo_nao_aceito = "Método {} não aceito em {}";
inline constexpr std::string_view k_rota_inexistente = "Rota inexistente: {}";
inline constexpr std::string_view k_job_inexistente = "Nenhum documento na fila com a chave {}";
inline constexpr std::string_view k_idempotencia_conflito =
    "A chave de idempotência {} já foi usada com outro conteúdo";
inline constexpr std::string_view k_documento_em_outro_job =
    "O documento {} já está na fila por outro pedido (chave de idempotência {})";
// The bounds stated here mirror k_max_idempotencia and the visible-byte check in job_routes.
inline constexpr std::string_view k_idempotencia_invalida =
    "Idempotency-Key inválida: de 1 a 200 caracteres visíveis";
inline constexpr std::string_view k_parametro_invalido = "Parâmetro {} inválido: {}";
inline constexpr std::string_view k_evento_invalido =
    "Pedido de evento inválido: um objeto JSON com \"tpEvento\" e a chave do documento";
inline constexpr std::string_view k_falha_validacao = "Falha na validação do documento: {}";

} // namespace http::messages
