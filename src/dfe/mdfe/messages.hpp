/*
 * Holds the Portuguese user texts of the MDF-e transmission, event and query services as constant
 * C strings. Each text for an inoperative service gives the service name, then CRLF, then a hint
 * to retry. Several texts are prefixes that expect a count, key or detail to follow them.
 */
#pragma once
// User-visible texts of the MDF-e transmission, event and query services.

namespace dfe::mdfe::msg {

// Raised when the not-closed query service gives no usable answer.
inline constexpr const char* k_nao_enc_inoperante =
    "WebService Consulta MDF-e nao Encerradas:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_evento_inoperante =
    "WebService Evento:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr const char* k_falha_assinar_evento = "Falha ao assinar o Envio de Evento ";
inline constexpr const char* k_falha_validar_evento = "Falha na validação dos dados do Evento: ";
inline constexpr const char* k_nenhum_evento = "ERRO: Nenhum Evento adicionado ao Lote";
// The text itself states a cap of one event; the trailing count follows it.
inline constexpr const char* k_max_eventos =
    "ERRO: Conjunto de Eventos transmitidos (máximo de 1) excedido. Quantidade atual: ";
// Together with k_carregado it brackets a key, so the key reads as "[<key>]".
inline constexpr const char* k_nao_existe_mdfe = "Não existe MDFe com a chave [";
inline constexpr const char* k_carregado = "] carregado";

// Batch transmission.
inline constexpr const char* k_tamanho =
    "Tamanho do XML de Dados superior a 1024 Kbytes. Tamanho atual: ";
// A heading for the list of manifests that were not confirmed.
inline constexpr const char* k_nao_confirmados = "Manifesto(s) não confirmado(s):";
inline constexpr const char* k_nenhum_documento = "ERRO: Nenhum MDF-e adicionado ao Lote";
// As with events, the text states a cap of one manifest, followed by the current count.
inline constexpr const char* k_max_documentos =
    "ERRO: Conjunto de MDF-e transmitidos (máximo de 1 MDF-e) excedido. Quantidade atual: ";
// Names the configuration path a user must compare against the document's tpAmb.
inline constexpr const char* k_ambiente_diferente =
    "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
    "(Configuracoes.WebServices.Ambiente)";
inline constexpr const char* k_envio_inoperante =
    "WebService Envio de Lote:\r\n- Inativo ou Inoperante tente novamente.";
// The batch return's counterpart of k_envio_inoperante.
inline constexpr const char* k_retorno_inoperante =
    "WebService Retorno de Lote:\r\n- Inativo ou Inoperante tente novamente.";

// Synchronous reception.
inline constexpr const char* k_envio_sinc_inoperante =
    "WebService Recepção Síncrona de MDF-e:\r\n- Inativo ou Inoperante tente novamente.";
// The batch service answered 996 (batch reception switched off by SEFAZ).
inline constexpr const char* k_lote_desativado =
    "A SEFAZ desativou a recepção de MDF-e em lote (cStat 996). Use o modo de envio "
    "\"Sincrono\" (ModoEnvioMDFe / X-Modo-Envio-MDFe).";

} // namespace dfe::mdfe::msg
