/*
 * User-visible texts of the CT-e transmission, event and voiding services, kept as plain
 * constants. Several are prefixes ending in ": ", a space or "[", meant to be followed by a count,
 * name or value. The unavailable-service texts embed a CRLF between the service name and the
 * status line.
 */
#pragma once
// User-visible texts of the CT-e transmission, event and voiding services.

namespace dfe::cte::msg {

inline constexpr const char* k_modelo_invalido = "Modelo Inválido: ";
inline constexpr const char* k_falha_assinar_inutilizacao =
    "Falha ao assinar Inutilização de numeração.";
inline constexpr const char* k_inutilizacao_inoperante =
    "WebService Inutilização de numeração:\r\n- Inativo ou Inoperante tente novamente.";
// k_cnpj and k_invalido frame a value: "CNPJ: " + value + ", inválido.".
inline constexpr const char* k_cnpj = "CNPJ: ";
inline constexpr const char* k_invalido = ", inválido.";
inline constexpr const char* k_justificativa_vazia =
    "Informar uma Justificativa para Inutilização de numeração do Conhecimento Eletronico";
inline constexpr const char* k_justificativa_curta =
    "A Justificativa para Inutilização de numeração do Conhecimento Eletronico deve ter no minimo "
    "15 caracteres";

inline constexpr const char* k_evento_inoperante =
    "WebService Evento:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_falha_assinar_evento = "Falha ao assinar o Envio de Evento ";
inline constexpr const char* k_falha_validar_evento = "Falha na validação dos dados do Evento: ";
inline constexpr const char* k_nenhum_evento = "ERRO: Nenhum Evento adicionado ao Lote";
// Ends with "Quantidade atual: ", so the count follows directly; the limit of 20 lives only in
// this text.
inline constexpr const char* k_max_eventos =
    "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: ";
// Paired with k_carregado to bracket an access key: "Não existe CTe com a chave [" + key + "]
// carregado".
inline constexpr const char* k_nao_existe_cte = "Não existe CTe com a chave [";
inline constexpr const char* k_carregado = "] carregado";
inline constexpr const char* k_nenhum_cte_informado = "ERRO: Nenhum CT-e Informado!";

// Batch transmission.
inline constexpr const char* k_tamanho =
    "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: ";
inline constexpr const char* k_nao_confirmados = "Conhecimento(s) não confirmados:";
inline constexpr const char* k_nenhum_documento = "ERRO: Nenhum CT-e adicionado ao Lote";
// The limit of 50 lives only in this text; the current count is appended after the trailing space.
inline constexpr const char* k_max_documentos =
    "ERRO: Conjunto de CT-e transmitidos (máximo de 50 CT-e) excedido. Quantidade atual: ";
inline constexpr const char* k_ambiente_diferente =
    "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
    "(Configuracoes.WebServices.Ambiente)";
inline constexpr const char* k_envio_inoperante =
    "WebService Envio de Lote:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_retorno_inoperante =
    "WebService Retorno de Lote:\r\n- Inativo ou Inoperante tente novamente.";

// CT-e OS reception (synchronous, one document per call).
inline constexpr const char* k_max_documentos_os =
    "ERRO: Conjunto de CT-e OS transmitidos (máximo de 1 CT-e OS) excedido. Quantidade atual: ";
inline constexpr const char* k_envio_os_inoperante =
    "WebService Recepção de CT-e OS:\r\n- Inativo ou Inoperante tente novamente.";
// A document element that no reception service of this layout takes
// (followed by the element's name).
inline constexpr const char* k_documento_sem_servico =
    "ERRO: Nenhum serviço de recepção aceita o documento ";
// Used when one batch holds both CT-e and CT-e OS documents.
inline constexpr const char* k_documentos_misturados =
    "ERRO: CT-e e CT-e OS não podem ser transmitidos juntos";

// CT-e 4.00 has no number voiding (the service is gone with the batch).
inline constexpr const char* k_inutilizacao_400 =
    "ERRO: A inutilização de numeração não existe no CT-e 4.00: os números não utilizados "
    "ficam sem uso (VersaoCTe 4.00). Nenhum pedido foi enviado.";

// Synchronous receptions of layout 4.00 (one document per call).
inline constexpr const char* k_max_documentos_sinc =
    "ERRO: A recepção síncrona do CT-e 4.00 recebe um documento por vez. Quantidade atual: ";
// Ends with a space, so whatever is appended follows it directly.
inline constexpr const char* k_sem_endereco_400 =
    "ERRO: A tabela de endereços não tem o serviço de layout 4.00 ";
inline constexpr const char* k_envio_sinc_inoperante =
    "WebService Recepção Síncrona de CT-e:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_envio_os_400_inoperante =
    "WebService Recepção de CT-e OS:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_envio_gtve_inoperante =
    "WebService Recepção de GTV-e:\r\n- Inativo ou Inoperante tente novamente.";
// Same shape as the other unavailable-service texts: service name, CRLF, then the retry line.
inline constexpr const char* k_envio_simp_inoperante =
    "WebService Recepção de CT-e Simplificado:\r\n- Inativo ou Inoperante tente novamente.";
// 3.00 and 4.00 documents go by different services.
inline constexpr const char* k_leiautes_misturados =
    "ERRO: CT-e de layouts 3.00 e 4.00 não podem ser transmitidos juntos";

} // namespace dfe::cte::msg
