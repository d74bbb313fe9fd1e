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
// The transport module could not be loaded: where it was looked for first, and why.
inline constexpr std::string_view k_modulo_https_ausente = "Módulo de transporte HTTPS não carregado (%s): %e";
inline constexpr std::string_view k_modulo_https_nao_encontrado = "arquivo não encontrado";
inline constexpr std::string_view k_modulo_https_outra_versao = "o módulo não é da versão %s";

} // namespace dfe::ws::msg
