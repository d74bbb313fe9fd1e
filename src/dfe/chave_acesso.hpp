#pragma once
// The 44-character access key ("chave de acesso") of CT-e, MDF-e and NF-e:
//   cUF(2) AAMM(4) CNPJ(14) mod(2) serie(3) numero(9) tpEmis(1) codigo(8) cDV(1)
// All digits but the CNPJ, which may be alphanumeric (0-9, A-Z). Operations
// that take a key reduce it to its key characters first
// (util::caracteres_chave), so an `Id` ("CTe...", "MDFe...", "NFe...") can be
// passed directly.

#include "util/datetime.hpp"

#include <string>
#include <string_view>

namespace dfe {

// Builds the 44-digit key from its fields. `ACodigo` 0 draws a numeric code
// with GerarCodigoNumerico(`ANumero`). Numeric fields are left-padded with
// zeros and cut to their leftmost digits when wider than their slot; the CNPJ
// (or CPF) is reduced to its letters and digits, in upper case. Never throws.
std::string GerarChaveAcesso(int AUF, util::TDateTime ADataEmissao, std::string_view ACNPJ, int ASerie,
                             int ANumero, int ATipoEmissao, int ACodigo, int AModelo);

// A uniformly drawn 8-digit code (0..99 999 998) for which
// CodigoNumericoValido(code, `ANumero`) holds.
int GerarCodigoNumerico(int ANumero);

// False when `ACodigo` equals the document number or one of the twenty
// forbidden sequences (00000000, 11111111, ..., 12345678, ..., 01234567).
bool CodigoNumericoValido(int ACodigo, int ANumero);

// Modulo-11 check digit of `ADigitos` (weights 2..9 from the right, repeated);
// remainders 0 and 1 give 0. Each character counts as its ASCII code minus 48
// (digits 0-9, "A" 17 ... "Z" 42); other characters are ignored.
int DigitoModulo11(std::string_view ADigitos);

// Field extractors; each reduces the key to its digits first.
std::string ExtrairModeloChaveAcesso(std::string_view AChave);   // digits 21-22
int ExtrairUFChaveAcesso(std::string_view AChave);               // digits 1-2, 0 when not numeric
int ExtrairCodigoChaveAcesso(std::string_view AChave);           // digits 36-43, 0 when not numeric
int ExtrairDigitoChaveAcesso(std::string_view AChave);           // digit 44
int ExtrairTipoEmissaoChaveAcesso(std::string_view AChave);      // digit 35
std::string ExtrairCNPJChaveAcesso(std::string_view AChave);     // digits 7-20
int ExtrairNumeroChaveAcesso(std::string_view AChave);           // digits 26-34
int ExtrairSerieChaveAcesso(std::string_view AChave);            // digits 23-25

// Whether `AChave` is a well-formed key: exactly 44 characters once a known
// prefix ("CTe", "MDFe", "NFe") is removed, digits but in the CNPJ positions
// (0-9, A-Z; lower case refused), a right check digit, a known
// state code, a plausible year/month (month 01-12) and a valid CNPJ (or a
// valid CPF left-padded with zeros). Never throws.
bool ChaveAcessoValida(std::string_view AChave);

// Check digits of a CNPJ (14 characters, numeric or alphanumeric) or CPF (11
// digits); `ADocumento` may carry punctuation. Repeated-digit numbers are invalid.
bool CNPJValido(std::string_view ADocumento);
bool CPFValido(std::string_view ADocumento);

// Whether `ACodigo` is one of the 27 IBGE state codes.
bool CodigoUFValido(int ACodigo);

} // namespace dfe
