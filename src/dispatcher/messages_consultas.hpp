/*
 * Holds the fixed Portuguese texts that the status and query commands write to the log and to
 * their answers. Most are prefixes or labels that callers join to values. The credential
 * descriptions are tables of five texts, and k_consultando_mdfe_numero is a fmt pattern.
 */
#pragma once
// User-visible texts of the status and query commands.

namespace dispatcher::msg {

// Log lines.
inline constexpr const char* k_status_nfe = "Consultando Status SEFAZ (NF-e)...";
inline constexpr const char* k_status_nfce = "Consultando Status SEFAZ (NFC-e)...";
inline constexpr const char* k_status_cte = "Consultando Status SEFAZ (CT-e)...";
inline constexpr const char* k_status_mdfe = "Consultando Status SEFAZ (MDF-e)...";
// These prefixes end in a space so values can be joined on directly: for example,
// k_consultando_nfe, then the number, then k_serie, then the series.
inline constexpr const char* k_consultando_nfe = "Consultando NF-e ";
inline constexpr const char* k_serie = " série ";
inline constexpr const char* k_consultando_mdfe = "Consultando MDF-e ";
// The four labels are padded to one width, so the values after them start in the same column of
// the log.
inline constexpr const char* k_log_motivo = "Motivo     : ";
inline constexpr const char* k_log_nome = "Nome       : ";
inline constexpr const char* k_log_indcredcte = "IndCredCTe : ";
inline constexpr const char* k_log_situacao = "Situacao   : ";

// Registry texts.
inline constexpr const char* k_nao_habilitado = "Não Habilitado.";
inline constexpr const char* k_habilitado = "Habilitado.";
// Each credential table holds five texts in the same order; the last one is for when SEFAZ gives
// no information.
inline constexpr const char* k_cred_nfe[] = {
    "Não credenciado para emissão da NF-e.", "Credenciado para emissão de NF-e",
    "Credenciado com obrigatoriedade para todas operações.",
    "Credenciado com obrigatoriedade parcial.", "a SEFAZ não fornece a informação."};
// Uses the same five positions as k_cred_nfe, worded for the CT-e and without final periods;
// k_cred_cte_cte has the same wording with them.
inline constexpr const char* k_cred_cte_nfe[] = {
    "Não credenciado para emissão do CT-e", "Credenciado",
    "Credenciado com obrigatoriedade para todas operações",
    "Credenciado com obrigatoriedade parcial", "a SEFAZ não fornece a informação"};
inline constexpr const char* k_cred_cte_cte[] = {
    "Não credenciado para emissão do CT-e.", "Credenciado.",
    "Credenciado com obrigatoriedade para todas operações.",
    "Credenciado com obrigatoriedade parcial.", "a SEFAZ não fornece a informação."};

// Event lines of "consulta-mdfe".
inline constexpr const char* k_evento = "Evento ";
inline constexpr const char* k_evento_data = "Data: ";
inline constexpr const char* k_evento_desc = "Desc: ";
inline constexpr const char* k_evento_corgao = "cOrgao: ";
inline constexpr const char* k_evento_cuf = "cUF: ";
inline constexpr const char* k_evento_cmun = "cMun: ";

// Situation query of a document given as text.
inline constexpr const char* k_nenhum_cte_no_xml = "ERRO: Nenhum CT-e ou Chave Informada!";
inline constexpr const char* k_nenhum_mdfe_no_xml = "ERRO: Nenhum MDF-e ou Chave Informada!";
// A fmt pattern with two placeholders, which the caller fills in order.
inline constexpr const char* k_consultando_mdfe_numero = "Consultando MDF-e Número {} {}"; // fmt
inline constexpr const char* k_campo_retornows = "RetornoWS";
inline constexpr const char* k_campo_retctedfe = "RetCTeDFe";

} // namespace dispatcher::msg
