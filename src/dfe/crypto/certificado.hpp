#pragma once
// One certificate's data as the engines see it, and the rules that take the
// holder's name, CNPJ and issuing authority out of the certificate.

#include "dfe/crypto/tipos.hpp"

#include <openssl/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace dfe::crypto {

// Fills every field but `Tipo` (left tpcDesconhecido) from `cert`.
TDadosCertificado ler_dados_certificado(X509* cert);

// Subject or issuer as "type=value" pairs with Windows' short names, in the
// order of the encoding, joined by ", "; values with separators are quoted.
std::string nome_x500(const X509_NAME* name);

// The holder name in a subject: after the first "CN=" up to the next ":",
// else up to the next ",", else to the end.
std::string razao_do_subject(std::string_view subject);
// The CNPJ or CPF after the ":" that follows "CN=": the digits among the next
// 14 characters, kept only when they form a valid CNPJ or CPF.
std::string cnpj_do_subject(std::string_view subject);
// The issuing authority: after the first "CN=" up to "RFB", else up to the
// next ",", else to the end, trimmed.
std::string certificadora_do_issuer(std::string_view issuer);

// Check digits of a CNPJ (14 characters, numeric or alphanumeric, see
// util::cnpj_valido) / 11-digit CPF (digits only); sequences of one repeated
// character are refused.
bool cnpj_valido(std::string_view cnpj);
bool cpf_valido(std::string_view digits);

// Upper-case hexadecimal of `bytes`.
std::string hex_upper(std::string_view bytes);

} // namespace dfe::crypto
