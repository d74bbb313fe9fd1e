#pragma once
// User-visible texts of the transmission, event and voiding commands.

namespace dispatcher::msg {

// Document transmission steps (fmt patterns: model name, document id, error).
inline constexpr const char* k_assinando = "Assinando {} id={}";
inline constexpr const char* k_falha_ao_assinar = "Falha ao assinar {} id {} (Erro: {})";
inline constexpr const char* k_validando = "Validando {} id={}";

// [WebService] ModoEnvioMDFe / X-Modo-Envio-MDFe holds another value (fmt: the value).
inline constexpr const char* k_modo_envio_mdfe_invalido =
    "Modo de envio de MDF-e inválido: \"{}\". Use \"Sincrono\" ou \"Lote\" "
    "([WebService] ModoEnvioMDFe ou cabeçalho X-Modo-Envio-MDFe).";

// Correction-letter request (fmt pattern where marked).
inline constexpr const char* k_json_nao_objeto = "O corpo da requisição não é um objeto JSON";
// A body that does not parse: the byte where reading stopped, never the body
// itself nor the parser's own text.
inline constexpr const char* k_json_invalido =
    "O corpo da requisição não é um JSON válido (erro no byte {})";
inline constexpr const char* k_correcoes_invalidas =
    "\"correcoes\" deve ser uma lista de correções, cada uma com grupo, campo e valor";
inline constexpr const char* k_inteiro_invalido = "Valor inteiro inválido: {}";


// Field names.
inline constexpr const char* k_campo_nprot = "nProt";
inline constexpr const char* k_campo_retws = "RetWS";
inline constexpr const char* k_campo_dhrecbto = "dhRecbto";
inline constexpr const char* k_campo_mdfe = "MDFe ";
// "S" when SEFAZ answered a reception or an event as a duplicate of itself
// and the answer is the registered outcome, read back by a situation query.
inline constexpr const char* k_campo_recuperado = "Recuperado";
inline constexpr const char* k_recuperado_sim = "S";

// Log lines (fmt patterns where marked).
inline constexpr const char* k_consultando_chave_cte = "Consultando chave do CT-e";
inline constexpr const char* k_enviando_cancelamento_cte = "Enviando evento de Cancelamento do CT-e para SEFAZ";
inline constexpr const char* k_inutilizando = "Inutilizando CT-es de {} a {}";
inline constexpr const char* k_consultando_nao_encerrados = "Consultando Manifestos não encerrados. CNPJ: ";
inline constexpr const char* k_chave_protocolo = "Chave: {} Protocolo: {}";
inline constexpr const char* k_encerrando_mdfe_chave = "Encerrando MDF-e: {} CNPJ: {} Protocolo: {}";
inline constexpr const char* k_cancelando_mdfe = "Cancelando MDF-e ";

// The closing of a manifest by key needs the municipality where it closes.
inline constexpr const char* k_municipio_encerramento_desconhecido =
    "Município de encerramento desconhecido: informe o código IBGE do município (argumento 3) ou salve o MDF-e "
    "autorizado na pasta do emissor";
inline constexpr const char* k_campo_protocolo = "Protocolo";
inline constexpr const char* k_campo_xml = "xml";
inline constexpr const char* k_campo_pdf = "pdf";
inline constexpr const char* k_enviando_cancelamento_cte_numero = "Enviando evento de Cancelamento do CT-e {} para a SEFAZ";
inline constexpr const char* k_encerrando_mdfe = "Encerrando MDF-e: {} CNPJ: {} Protocolo: {}";
inline constexpr const char* k_cancelando_mdfe_arquivo = "Cancelando MDF-e {}";

// Transmission steps (fmt patterns).
inline constexpr const char* k_enviando_documento = "Enviando {} id={} para SEFAZ (Tipo de Emissão: {})";
inline constexpr const char* k_rejeitado = "{} id {} rejeitado (Erro: {})";

// Generic event command ("evento-mdfe"; fmt patterns where marked).
inline constexpr const char* k_campo_dhregevento = "DhRegEvento";
// fmt: event code, document name ("MDF-e"), the codes of the document's events.
inline constexpr const char* k_tipo_evento_inexistente =
    "Tipo de evento {} não existe para {} (tipos: {})";
// fmt: the text given, document name.
inline constexpr const char* k_chave_evento_invalida = "Chave de acesso de {} inválida: \"{}\"";
// fmt: the member's name.
inline constexpr const char* k_membro_evento_invalido =
    "Campo \"{}\" do pedido de evento inválido: {}";
// fmt: detail element, the schema's errors.
inline constexpr const char* k_detalhe_evento_invalido =
    "Detalhe do evento ({}) não confere com o schema: {}";
// fmt: event code, key.
inline constexpr const char* k_enviando_evento = "Enviando evento {} da chave {}";

} // namespace dispatcher::msg
