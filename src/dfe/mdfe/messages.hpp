#pragma once
// User-visible texts of the MDF-e transmission, event and query services.

namespace dfe::mdfe::msg {

inline constexpr const char* k_nao_enc_inoperante =
    "WebService Consulta MDF-e nao Encerradas:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_evento_inoperante = "WebService Evento:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_falha_assinar_evento = "Falha ao assinar o Envio de Evento ";
inline constexpr const char* k_falha_validar_evento = "Falha na validação dos dados do Evento: ";
inline constexpr const char* k_nenhum_evento = "ERRO: Nenhum Evento adicionado ao Lote";
inline constexpr const char* k_max_eventos = "ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: ";
inline constexpr const char* k_nao_existe_mdfe = "Não existe MDFe com a chave [";
inline constexpr const char* k_carregado = "] carregado";

} // namespace dfe::mdfe::msg
