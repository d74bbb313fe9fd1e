#pragma once
// Certificate record and digest kinds, free of library headers so that every
// layer can name them.

#include "util/datetime.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace dfe::crypto {

enum class TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };

// Digest of XML signatures and of signed hashes.
enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

// "tpcDesconhecido", "tpcA1", "tpcA3".
std::string_view nome_tipo_certificado(TSSLTipoCertificado tipo);
// "dgstMD5", "dgstSHA1", ...
std::string_view nome_digest(TSSLDgst dgst);

struct TDadosCertificado {
  std::string NumeroSerie;      // every byte of the serial, upper-case hex
  std::string ImpressaoDigital; // SHA-1 of the DER, upper-case hex
  std::string SubjectName;      // "C=BR, O=..., CN=..." in encoded order
  std::string Razao;
  std::string CNPJ; // 14-digit CNPJ or 11-digit CPF
  std::string IssuerName;
  std::string Certificadora;
  util::TDateTime Vencimento = 0; // notAfter, local time
  TSSLTipoCertificado Tipo = TSSLTipoCertificado::tpcDesconhecido;
  std::string CertificadoBase64; // DER in Base64, no line breaks

  void Clear() { *this = TDadosCertificado{}; }
};

using TListaCertificados = std::vector<TDadosCertificado>;

} // namespace dfe::crypto
