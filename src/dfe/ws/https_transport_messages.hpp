#pragma once
// User-visible texts of the HTTPS exchange.

#include <string_view>

namespace dfe::ws::msg {

// Internal error code, HTTP status, URL; then CRLF, the description, CRLF, the body.
inline constexpr std::string_view k_falha_requisicao = "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s";
inline constexpr std::string_view k_descricao_erro = "Erro: %d - %s";
inline constexpr std::string_view k_falha_sessao = "Falha abrindo Sessão HTTP. %s";
inline constexpr std::string_view k_falha_certificado = "Falha ajustando certificado na Conexão. %s";
inline constexpr std::string_view k_falha_cabecalho = "Falha ajustando o Cabeçalho da Requisição. %s";
inline constexpr std::string_view k_resposta_grande = "Resposta do servidor maior que o limite de %d bytes";

} // namespace dfe::ws::msg
