/*
 * Spells the job states as stored and shown, and holds the texts and format strings for store
 * failures, lane waits, job failures and refused documents. The `{}` placeholders are filled by
 * fmt at run time (fmt::runtime), so a format whose count differs from its call's arguments fails
 * only when it is formatted.
 */
#pragma once
// Texts of the job queue that reach users and the log.

#include <string_view>

namespace jobs::msg {

// Job states, as the API and the store spell them.
inline constexpr std::string_view k_na_fila = "na_fila";
inline constexpr std::string_view k_enviando = "enviando";
// The attempt left without an answer; only a situation query settles it.
inline constexpr std::string_view k_pendente = "pendente";
inline constexpr std::string_view k_autorizado = "autorizado";
inline constexpr std::string_view k_rejeitado = "rejeitado";
inline constexpr std::string_view k_cancelado = "cancelado";
inline constexpr std::string_view k_registrado = "registrado";
// Final after repeated failures that sent nothing.
inline constexpr std::string_view k_erro = "erro";

// The store operation, then the failure's text.
inline constexpr std::string_view k_erro_armazem = "Falha no armazém de jobs ({}): {}";
inline constexpr std::string_view k_versao_esquema_nova =
    "O armazém de jobs tem o esquema {}, mais novo que o deste programa ({})";
// For attempts a stop cut off: their outcome is to be confirmed, not assumed.
inline constexpr std::string_view k_interrompida =
    "Tentativa interrompida sem resposta: desfecho a confirmar por consulta de situação";
// Used when the query answers that SEFAZ lacks the document, the only case that allows a resend.
inline constexpr std::string_view k_nao_consta = "SEFAZ não tem o documento: será enviado de novo";
// The lane, the status that froze it, and the freeze in seconds.
inline constexpr std::string_view k_faixa_bloqueada = "Faixa {} bloqueada pela SEFAZ ({}) por {} s";
// The lane, the wait in seconds, and its reason.
inline constexpr std::string_view k_faixa_espera = "Faixa {}: nova tentativa em {} s ({})";
inline constexpr std::string_view k_falha_job = "Job {} ({}): {}";
// The number of failures, then the last failure's text.
inline constexpr std::string_view k_falhas_esgotadas = "Desistido após {} falhas sem envio: {}";

} // namespace jobs::msg

namespace jobs::msg {
inline constexpr std::string_view k_documento_nao_reconhecido =
    "O corpo não é um CT-e, CT-e OS ou MDF-e que se possa ler";
// The kind, then the version that PrepararDocumento prints with two decimals, such as "3.00".
inline constexpr std::string_view k_leiaute_nao_aceito =
    "Leiaute não aceito pela fila: {} versão {}; a fila aceita CT-e 4.00, CT-e OS 4.00 e MDF-e 3.00 (recepção síncrona)";
// Holds the configured mode as it was written, trimmed.
inline constexpr std::string_view k_mdfe_so_sincrono =
    "A fila envia MDF-e só pela recepção síncrona: X-Modo-Envio-MDFe \"{}\" não é aceito";
} // namespace jobs::msg
