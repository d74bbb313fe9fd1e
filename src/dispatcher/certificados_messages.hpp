/*
 * Gives the texts, labels and field names written by the certificate listing and certificate
 * status commands, so both commands name their fields the same way.
 */
#pragma once
// Texts and field names of "lista-certificados" and "status-certificado".

namespace dispatcher::msg_cert {

inline constexpr const char* k_lendo_certificado = "Lendo dados do Certificado...";
// These are the two values of the "Status" field.
inline constexpr const char* k_presente = "Presente";
inline constexpr const char* k_ausente = "Ausente";

// One field per certificate of the store, named after its serial number.
inline constexpr const char* k_rotulo_razao = "Razao: ";
// Each label ends in ": " and the parts are joined by k_separador, giving for example "Razao: X;
// CNPJ: Y".
inline constexpr const char* k_rotulo_cnpj = "CNPJ: ";
inline constexpr const char* k_rotulo_vencimento = "Vencimento: ";
inline constexpr const char* k_rotulo_certificadora = "Certificadora: ";
inline constexpr const char* k_rotulo_tipo = "Tipo: ";
inline constexpr const char* k_separador = "; ";

// These are the ten field names of status-certificado; "SSL Lib" contains a space, so a consumer
// must not assume field names have no blanks.
inline constexpr const char* k_campo_numero_serie = "NumeroSerie";
inline constexpr const char* k_campo_tipo = "Tipo";
inline constexpr const char* k_campo_vencimento = "Vencimento";
inline constexpr const char* k_campo_emissor = "Emissor";
inline constexpr const char* k_campo_certificadora = "Certificadora";
inline constexpr const char* k_campo_sujeito = "Sujeito";
inline constexpr const char* k_campo_razao = "Razao";
inline constexpr const char* k_campo_cnpj = "Cnpj";
inline constexpr const char* k_campo_status = "Status";
inline constexpr const char* k_campo_ssl_lib = "SSL Lib";

} // namespace dispatcher::msg_cert
