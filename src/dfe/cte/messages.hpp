#pragma once
// User-visible texts of the CT-e transmission, event and voiding services.

namespace dfe::cte::msg {

inline constexpr const char* k_modelo_invalido = "Modelo Inválido: ";
inline constexpr const char* k_falha_assinar_inutilizacao = "Falha ao assinar Inutilização de numeração.";
inline constexpr const char* k_inutilizacao_inoperante =
    "WebService Inutilização de numeração:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_cnpj = "CNPJ: ";
inline constexpr const char* k_invalido = ", inválido.";
inline constexpr const char* k_justificativa_vazia =
    "Informar uma Justificativa para Inutilização de numeração do Conhecimento Eletronico";
inline constexpr const char* k_justificativa_curta =
    "A Justificativa para Inutilização de numeração do Conhecimento Eletronico deve ter no minimo 15 caracteres";

inline constexpr const char* k_evento_inoperante = "WebService Evento:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_falha_assinar_evento = "Falha ao assinar o Envio de Evento ";
inline constexpr const char* k_falha_validar_evento = "Falha na validação dos dados do Evento: ";
inline constexpr const char* k_nenhum_evento = "ERRO: Nenhum Evento adicionado ao Lote";
inline constexpr const char* k_max_eventos =
    "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: ";
inline constexpr const char* k_nao_existe_cte = "Não existe CTe com a chave [";
inline constexpr const char* k_carregado = "] carregado";
inline constexpr const char* k_nenhum_cte_informado = "ERRO: Nenhum CT-e Informado!";

} // namespace dfe::cte::msg
