#pragma once
// User-visible texts of the certificate facade.

#include <string_view>

namespace dfe::msg_ssl {

inline constexpr std::string_view k_erro_thread_envio = "Erro na thread de envio: %s";
inline constexpr std::string_view k_timeout_thread = "Timeout - Não foi possível obter a resposta do servidor";
inline constexpr std::string_view k_tipo_conteudo_padrao = "application/soap+xml; charset=utf-8";

} // namespace dfe::msg_ssl
