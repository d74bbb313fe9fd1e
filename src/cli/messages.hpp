/*
 * Holds the message formats for the parser's exceptions and the usage lines printed by the console
 * front end. In each format the "%s" is replaced by the name or key handed to the exception's
 * constructor, so EParameterMissing("--port") reads Missing value for "--port".
 */
#pragma once
// Texts the command line shows to its user.

#include <string_view>

namespace cli::messages {

// Parser failures; %s is the dashed option name or the key.
inline constexpr std::string_view k_invalid_argument = "Invalid argument \"%s\"";
// Used by ParseArguments when "--name value" runs out of entries.
inline constexpr std::string_view k_missing_value = "Missing value for \"%s\"";
// Same text as k_no_such_argument: an undeclared option name and a key absent from a result read
// alike and differ only in the exception class.
inline constexpr std::string_view k_no_match_argument = "No such argument \"%s\"";
// Its %s is the key without dashes, such as "port", while the other formats get the dashed name.
inline constexpr std::string_view k_no_such_argument = "No such argument \"%s\"";

// Usage text of the console front end, one entry per line.
// clang-format off
inline constexpr std::string_view k_usage[] = {
  "Nenhum argumento informado!",
  "",
  "Opções:",
  "  --config-file = <filename>",
  "  --log-file    = <filename>",
  "  --server",
  "  --bind        = <address>   (--server: 127.0.0.1; 0.0.0.0 for all interfaces)",
  "  --port        = <port>      (--server: 8080)",
  "  --log-format  = <text|json> (json: one JSON object per log line)",
  "",
  "Comandos gerais:",
  "  versao",
  "  lista-certificados",
  "  status-certificado",
  "",
  "  status-sefaz-cte",
  "  status-sefaz-mdfe",
  "  status-sefaz-nfe",
  "",
  "Comandos NF-e:",
  "  consulta-nfe <Chave|Arquivo XML>",
  "",
  "Comandos CT-e:",
  "  consulta-cte <Chave|Arquivo XML>",
  "  valida-cte-xml <Arquivo XML>",
  "  transmite-cte-xml <Arquivo XML>",
  "  cancela-cte-por-chave <chave> <Justificativa>",
  "  evento-cte <Arquivo JSON>",
  "  inutiliza-intervalo-cte <cnpj> <Justificativa> <serie> <Inicio> <fim>",
  "  consulta-cadastro-cte <Documento> <UF>",
  "  gera-dacte-xml <Arquivo XML>",
  "  imprime-evento-cte <Arquivo XML CT-e> <Arquivo XML Evento>",
  "",
  "Comandos MDF-e:",
  "  consulta-mdfe <Chave>",
  "  consulta-mdfe-nao-encerrado <cnpj>",
  "  valida-mdfe-xml <Arquivo XML>",
  "  transmite-mdfe-xml <Arquivo XML>",
  "  encerra-mdfe-por-chave <chave> <Protocolo>",
  "  cancela-mdfe-xml <Arquivo XML> <Justificativa>",
  "  evento-mdfe <Arquivo JSON>",
  "  gera-damdfe-xml <Arquivo XML>",
};
// clang-format on

} // namespace cli::messages
