/*
 * Turns an X509 certificate into a TDadosCertificado: serial number and SHA-1 thumbprint as
 * upper-case hex, subject and issuer as X.500 text, expiry in local time, and the DER as base64.
 * The holder name, CNPJ or CPF, and issuing authority are then cut out of that subject and issuer
 * text, so the text layout produced by nome_x500 is what the parsers depend on. When the subject's
 * CN holds no valid number, the ICP-Brasil other-names in the subject alternative name are read
 * instead. The enum and NID tables are searched linearly.
 */
#include "dfe/crypto/certificado.hpp"

#include "dfe/crypto/openssl_ptr.hpp"
#include "util/base64.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <algorithm>
#include <ctime>
#include <utility>

namespace dfe::crypto {
namespace {

// clang-format off
constexpr std::pair<TSSLTipoCertificado, std::string_view> k_tipo_nomes[] = {
  {TSSLTipoCertificado::tpcDesconhecido, "tpcDesconhecido"},
  {TSSLTipoCertificado::tpcA1,           "tpcA1"},
  {TSSLTipoCertificado::tpcA3,           "tpcA3"},
};
constexpr std::pair<TSSLDgst, std::string_view> k_digest_nomes[] = {
  {TSSLDgst::dgstMD2,    "dgstMD2"},    {TSSLDgst::dgstMD4,    "dgstMD4"},
  {TSSLDgst::dgstMD5,    "dgstMD5"},    {TSSLDgst::dgstRMD160, "dgstRMD160"},
  {TSSLDgst::dgstSHA,    "dgstSHA"},    {TSSLDgst::dgstSHA1,   "dgstSHA1"},
  {TSSLDgst::dgstSHA256, "dgstSHA256"}, {TSSLDgst::dgstSHA512, "dgstSHA512"},
};
// The attribute names Windows prints in an X.500 string.
constexpr std::pair<int, std::string_view> k_nomes_atributos[] = {
  {NID_commonName,             "CN"},
  {NID_localityName,           "L"},
  {NID_organizationName,       "O"},
  {NID_organizationalUnitName, "OU"},
  {NID_pkcs9_emailAddress,     "E"},
  {NID_countryName,            "C"},
  {NID_stateOrProvinceName,    "S"},
  {NID_streetAddress,          "STREET"},
  {NID_title,                  "T"},
  {NID_givenName,              "G"},
  {NID_initials,               "I"},
  {NID_surname,                "SN"},
  {NID_domainComponent,        "DC"},
  {NID_serialNumber,           "SERIALNUMBER"},
  {NID_postalCode,             "PostalCode"},
  {NID_description,            "Description"},
};
// clang-format on

// ICP-Brasil other-names in the subject alternative name.
constexpr const char* k_oid_cnpj_pj = "2.16.76.1.3.3";
constexpr const char* k_oid_dados_pf = "2.16.76.1.3.1";

// ASN1_STRING_to_UTF8 converts any string type into a newly allocated UTF-8 buffer, which owned
// frees. A negative length, meaning the conversion failed, gives an empty string.
std::string asn1_utf8(const ASN1_STRING* value) {
  unsigned char* out = nullptr;
  int len = ASN1_STRING_to_UTF8(&out, value);
  if (len < 0) return {};
  OpenSslBytesPtr owned{out};
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(len));
}

// Known NIDs get the short labels in k_nomes_atributos. Any other attribute is shown in dotted
// numeric form after "OID.", so an attribute 1.2.3 prints as OID.1.2.3.
std::string nome_atributo(const ASN1_OBJECT* obj) {
  int nid = OBJ_obj2nid(obj);
  for (const auto& [n, nome] : k_nomes_atributos)
    if (n == nid) return std::string(nome);
  char buf[128];
  OBJ_obj2txt(buf, sizeof buf, obj, 1);
  return std::string("OID.") + buf;
}

std::string aspas_se_preciso(const std::string& value) {
  // A value is quoted when it starts or ends with a space, or when it contains any of , + = "
  // newline < > # ;. Each quote inside it is doubled, so a"b,c becomes "a""b,c".
  bool quote = !value.empty() && (value.front() == ' ' || value.back() == ' ');
  quote = quote || value.find_first_of(",+=\"\n<>#;") != std::string::npos;
  if (!quote) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string serie_hex(const ASN1_INTEGER* serial) {
  // The DER content octets, so a leading sign byte is kept as Windows shows it.
  unsigned char* der = nullptr;
  int len = i2d_ASN1_INTEGER(serial, &der);
  if (len <= 0) return {};
  OpenSslBytesPtr owned{der};
  const unsigned char* p = der;
  long content_len = 0;
  int tag = 0, cls = 0;
  // ASN1_get_object sets bit 0x80 when the header is malformed. On success it leaves p at the
  // content octets. For example, serial 0x80 encodes as 02 02 00 80 and prints as 0080.
  if (ASN1_get_object(&p, &content_len, &tag, &cls, len) & 0x80) return {};
  return hex_upper(std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(content_len)));
}

util::TDateTime vencimento_local(const ASN1_TIME* not_after) {
  std::tm tm{};
  // notAfter is read as UTC broken-down time and converted with timegm before becoming local time.
  // A missing or unparsable time gives 0.
  if (!not_after || ASN1_TIME_to_tm(not_after, &tm) != 1) return 0;
  return util::from_time_t_local(timegm(&tm));
}

// The other-name value of `oid` in the subject alternative name, as text.
std::string outro_nome(X509* cert, const char* oid) {
  // X509_get_ext_d2i returns a decoded copy of the extension, or null when the certificate has
  // none. Each other-name is matched by its dotted OID text.
  GeneralNamesPtr names{static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))};
  if (!names) return {};
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* gn = sk_GENERAL_NAME_value(names.get(), i);
    if (gn->type != GEN_OTHERNAME) continue;
    char buf[64];
    OBJ_obj2txt(buf, sizeof buf, gn->d.otherName->type_id, 1);
    if (std::string_view(buf) != oid) continue;
    const ASN1_TYPE* value = gn->d.otherName->value;
    // Only string-backed values are read. A boolean, null or object value for the wanted OID ends
    // the search with an empty result.
    if (!value || value->type == V_ASN1_BOOLEAN || value->type == V_ASN1_NULL ||
        value->type == V_ASN1_OBJECT)
      return {};
    const ASN1_STRING* s = value->value.asn1_string;
    // The raw bytes of the string are taken, without conversion to UTF-8.
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                       static_cast<size_t>(ASN1_STRING_length(s)));
  }
  return {};
}

std::string cnpj_da_san(X509* cert) {
  std::string cnpj = util::trim(outro_nome(cert, k_oid_cnpj_pj));
  // The PJ other-name gives the CNPJ as its first 14 trimmed characters. Failing that, the PF
  // other-name gives up to 11 characters after the 8-character date. A PF value of 8 characters or
  // fewer gives nothing.
  if (!cnpj.empty()) return cnpj.substr(0, 14);
  std::string dados_pf = util::trim(outro_nome(cert, k_oid_dados_pf));
  // Birth date (8 characters), then the CPF (11).
  if (dados_pf.size() > 8) return dados_pf.substr(8, 11);
  return {};
}

} // namespace

std::string_view nome_tipo_certificado(TSSLTipoCertificado tipo) {
  for (const auto& [t, nome] : k_tipo_nomes)
    if (t == tipo) return nome;
  // Values missing from the table map to "tpcDesconhecido", whereas nome_digest returns an empty
  // view for them.
  return "tpcDesconhecido";
}

std::string_view nome_digest(TSSLDgst dgst) {
  for (const auto& [d, nome] : k_digest_nomes)
    if (d == dgst) return nome;
  return {};
}

std::string hex_upper(std::string_view bytes) {
  static constexpr char k_hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // The high nibble comes first, so the bytes 0x0A 0xFF give "0AFF".
    out += k_hex[b >> 4];
    out += k_hex[b & 0x0F];
  }
  return out;
}

std::string nome_x500(const X509_NAME* name) {
  std::string out;
  int previous_set = -1;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    int set = X509_NAME_ENTRY_set(entry);
    // Entries that share a set index belong to one multi-valued RDN and are joined by " + ". Other
    // entries are joined by ", ". For example, CN=A and OU=B in one set followed by C=BR gives
    // "CN=A + OU=B, C=BR".
    if (i > 0) out += set == previous_set ? " + " : ", ";
    previous_set = set;
    out += nome_atributo(X509_NAME_ENTRY_get_object(entry));
    out += '=';
    out += aspas_se_preciso(asn1_utf8(X509_NAME_ENTRY_get_data(entry)));
  }
  return out;
}

std::string razao_do_subject(std::string_view subject) {
  size_t cn = subject.find("CN=");
  if (cn == std::string_view::npos) return {};
  std::string_view rest = subject.substr(cn + 3);
  // A colon ends the name before any comma is considered, so "CN=NOME:123, O=X" gives "NOME". With
  // neither a colon nor a comma, the rest of the text is returned.
  size_t end = rest.find(':');
  if (end == std::string_view::npos) end = rest.find(',');
  return std::string(rest.substr(0, end));
}

std::string cnpj_do_subject(std::string_view subject) {
  size_t cn = subject.find("CN=");
  if (cn == std::string_view::npos) return {};
  size_t colon = subject.find(':', cn + 3);
  if (colon == std::string_view::npos) return {};
  // Up to 14 characters after the colon are taken. If they are not a valid CNPJ as written, their
  // digits alone are tried as a CNPJ and then as a CPF. A formatted CPF such as 123.456.789-09 is
  // 14 characters whose 11 digits are then checked as a CPF.
  const std::string_view cnpj = subject.substr(colon + 1, 14);
  if (util::cnpj_valido(cnpj)) return std::string(cnpj);
  std::string digits = util::digits_of(cnpj);
  return cnpj_valido(digits) || cpf_valido(digits) ? digits : std::string{};
}

std::string certificadora_do_issuer(std::string_view issuer) {
  size_t cn = issuer.find("CN=");
  if (cn == std::string_view::npos) return {};
  std::string_view rest = issuer.substr(cn + 3);
  // The name is cut at the first "RFB" after "CN=", wherever it falls. Only text with no "RFB" at
  // all is cut at the next comma. For example, "CN=AC Exemplo RFB v5, O=X" gives "AC Exemplo"
  // after trimming.
  size_t end = rest.find("RFB");
  if (end == std::string_view::npos) end = rest.find(',');
  return util::trim(rest.substr(0, end));
}

bool cnpj_valido(std::string_view cnpj) { return util::cnpj_valido(cnpj); }

bool cpf_valido(std::string_view digits) { return util::cpf_valido(digits); }

TDadosCertificado ler_dados_certificado(X509* cert) {
  TDadosCertificado dados;
  // No step here throws: a failed thumbprint or DER encoding just leaves that field empty.
  dados.NumeroSerie = serie_hex(X509_get0_serialNumber(cert));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  // SHA-1 over the certificate's DER, the same value TCredencialCliente keeps as its thumbprint.
  if (X509_digest(cert, EVP_sha1(), md, &md_len) == 1)
    dados.ImpressaoDigital = hex_upper(std::string_view(reinterpret_cast<char*>(md), md_len));
  dados.SubjectName = nome_x500(X509_get_subject_name(cert));
  dados.IssuerName = nome_x500(X509_get_issuer_name(cert));
  dados.Vencimento = vencimento_local(X509_get0_notAfter(cert));
  unsigned char* der = nullptr;
  int der_len = i2d_X509(cert, &der);
  if (der_len > 0) {
    OpenSslBytesPtr owned{der};
    dados.CertificadoBase64 =
        util::base64_encode(std::string_view(reinterpret_cast<char*>(der), static_cast<size_t>(der_len)));
  }
  dados.Razao = razao_do_subject(dados.SubjectName);
  dados.CNPJ = cnpj_do_subject(dados.SubjectName);
  // The subject alternative name is read only when the subject text yielded no number.
  if (dados.CNPJ.empty()) dados.CNPJ = cnpj_da_san(cert);
  dados.Certificadora = certificadora_do_issuer(dados.IssuerName);
  return dados;
}

} // namespace dfe::crypto
