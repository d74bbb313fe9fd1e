/*
 * Builds the test PKI with OpenSSL. The internal steps nova_chave, novo_cert and extensao are
 * combined by autoridade into self-signed CAs and by folha into CA-signed leaves, each returned as
 * a Par owning its certificate and key. pkcs12 and pem serialize a Par or its parts. conjunto
 * builds the shared set once per process on its first call. preparar_token, also run once, writes
 * a SoftHSM2 configuration and loads empresa's key and certificate into a token with the external
 * tools.
 */
#include "test_pki.hpp"

#include "dfe/crypto/openssl_init.hpp"
#include "support/test_support.hpp"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace test::pki {
using namespace dfe::crypto;
namespace {

PKeyPtr nova_chave() {
  // Each call makes a fresh 2048-bit RSA key.
  PKeyPtr key{EVP_RSA_gen(2048)};
  if (!key) throw std::runtime_error("EVP_RSA_gen");
  return key;
}

void extensao(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  // Giving the context both issuer and subject lets values such as "hash" and "keyid" be computed
  // from the certificates' public keys.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("X509V3_EXT_conf_nid " + value);
  X509_add_ext(cert, ext, -1);
  // X509_add_ext keeps its own copy, so the extension built here is freed right away.
  X509_EXTENSION_free(ext);
}

X509Ptr novo_cert(const std::string& cn, EVP_PKEY* key, long inicio, long fim, long serial) {
  X509Ptr cert{X509_new()};
  // Version value 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  // A nonzero serial is used as given; autoridade always passes 1.
  if (serial) {
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  } else {
    unsigned char bytes[16];
    RAND_bytes(bytes, sizeof bytes);
    bytes[0] |= 0x80; // needs a leading sign byte in DER
    BIGNUM* bn = BN_bin2bn(bytes, sizeof bytes, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
  }
  // Offsets are in days and converted to seconds. The default inicio of -1 makes notBefore one day
  // in the past, so a new certificate is already valid.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), inicio * 86400);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), fim * 86400);
  X509_set_pubkey(cert.get(), key);
  // Only the subject is set here. The callers set the issuer name and sign last, because any
  // change after X509_sign would invalidate the signature.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("ICP-Brasil"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  return cert;
}

} // namespace

Par autoridade(const std::string& cn) {
  Par ca{nullptr, nova_chave()};
  // A CA is valid from one day ago for 3650 days and always has serial 1.
  ca.cert = novo_cert(cn, ca.key.get(), -1, 3650, 1);
  X509_set_issuer_name(ca.cert.get(), X509_get_subject_name(ca.cert.get()));
  extensao(ca.cert.get(), ca.cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  extensao(ca.cert.get(), ca.cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The subject key identifier is what the leaves' authorityKeyIdentifier "keyid" copies from the
  // CA.
  extensao(ca.cert.get(), ca.cert.get(), NID_subject_key_identifier, "hash");
  X509_sign(ca.cert.get(), ca.key.get(), EVP_sha256());
  return ca;
}

Par folha(const Par& ca, const Opcoes& o) {
  Par leaf{nullptr, nova_chave()};
  leaf.cert = novo_cert(o.cn, leaf.key.get(), o.inicio_dias, o.fim_dias, o.serial);
  X509_set_issuer_name(leaf.cert.get(), X509_get_subject_name(ca.cert.get()));
  std::string san;
  auto add = [&](const std::string& item) { san += (san.empty() ? "" : ",") + item; };
  if (!o.san_cnpj.empty()) add("otherName:2.16.76.1.3.3;OCT:" + o.san_cnpj);
  if (!o.san_pf.empty()) add("otherName:2.16.76.1.3.1;OCT:" + o.san_pf);
  if (!o.dns.empty()) add(o.dns);
  // subjectAltName is added only when at least one entry was given; the expired leaf, for example,
  // has none.
  if (!san.empty()) extensao(leaf.cert.get(), ca.cert.get(), NID_subject_alt_name, san);
  extensao(leaf.cert.get(), ca.cert.get(), NID_basic_constraints, "CA:FALSE");
  extensao(leaf.cert.get(), ca.cert.get(), NID_authority_key_identifier, "keyid");
  // Leaves are signed with the CA's key, after every extension is in place.
  X509_sign(leaf.cert.get(), ca.key.get(), EVP_sha256());
  return leaf;
}

std::string pkcs12(const Par& par, const std::string& senha, bool legado) {
  // Passing 0 lets PKCS12_create use the library's default algorithms. Setting legado forces 3DES
  // for the key bag and RC2-40 for the certificate bag.
  int nid_key = legado ? NID_pbe_WithSHA1And3_Key_TripleDES_CBC : 0;
  int nid_cert = legado ? NID_pbe_WithSHA1And40BitRC2_CBC : 0;
  PKcs12Ptr p12{PKCS12_create(senha.c_str(), "teste", par.key.get(), par.cert.get(), nullptr, nid_key, nid_cert,
                              0, 0, 0)};
  if (!p12) throw std::runtime_error("PKCS12_create");
  unsigned char* der = nullptr;
  int len = i2d_PKCS12(p12.get(), &der);
  // owned frees the DER buffer at scope exit, after the string has copied it.
  OpenSslBytesPtr owned{der};
  return std::string(reinterpret_cast<char*>(der), static_cast<size_t>(len));
}

std::string pem(X509* cert) {
  BioPtr bio{BIO_new(BIO_s_mem())};
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  // data points into the BIO's memory, so it is copied into the string before bio is freed.
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

std::string pem(EVP_PKEY* key) {
  BioPtr bio{BIO_new(BIO_s_mem())};
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(len));
}

const Conjunto& conjunto() {
  // A function-local static is initialized once and thread-safely, so every test shares the same
  // keys. InitializeLibraries runs before any key is made.
  static const Conjunto k_conjunto = [] {
    InitializeLibraries();
    Conjunto c;
    c.ca = autoridade("AC TESTE RFB G5");
    c.empresa = folha(c.ca, {.cn = "EMPRESA TESTE LTDA:11222333000181", .san_cnpj = "11222333000181"});
    c.sem_dois_pontos = folha(c.ca, {.cn = "TRANSPORTES SEM DOIS PONTOS LTDA", .san_cnpj = "06157250000116"});
    c.pessoa_fisica = folha(c.ca, {.cn = "FULANO DE TAL", .san_pf = "0101198012345678909000000000000"});
    c.vencido = folha(c.ca, {.cn = "EMPRESA VENCIDA LTDA:11222333000181", .inicio_dias = -800, .fim_dias = -365});
    c.servidor = folha(c.ca, {.cn = "localhost", .dns = "DNS:localhost,IP:127.0.0.1"});
    c.outra_ca = autoridade("OUTRA AC");
    return c;
  }();
  return k_conjunto;
}

bool preparar_token() {
  static const bool k_pronto = [] {
    // Without the module nothing is created and the cached result is false.
    if (!std::filesystem::exists(k_softhsm_module)) return false;
    // Lives until the process ends, like the token store that reads it.
    static test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "tokens");
    auto conf = dir.write("softhsm2.conf", "directories.tokendir = " + (dir.path() / "tokens").string() +
                                               "\nobjectstore.backend = file\nlog.level = ERROR\n");
    // These variables must be set before the token store first reads them, which is why callers
    // run this first.
    setenv("SOFTHSM2_CONF", conf.c_str(), 1);
    setenv("DFE_PKCS11_MODULE", k_softhsm_module, 1);
    const auto& c = conjunto();
    // write_der works with any i2d function. OpenSslBytesPtr frees the buffer after dir.write has
    // stored the bytes.
    auto write_der = [&](const std::string& name, auto* obj, auto i2d) {
      unsigned char* der = nullptr;
      int len = i2d(obj, &der);
      OpenSslBytesPtr owned{der};
      return dir.write(name, std::string(reinterpret_cast<char*>(der), static_cast<size_t>(len)));
    };
    auto key = write_der("key.der", c.empresa.key.get(), i2d_PrivateKey);
    auto cert = write_der("cert.der", c.empresa.cert.get(), i2d_X509);
    auto run = [](const std::string& program, const std::vector<std::string>& args) {
      auto r = test::run_process(program, args);
      // A failing tool throws with its output. Because the static's initializer then exits by
      // exception, the next call tries again.
      if (r.exit_code != 0) throw std::runtime_error(program + ": " + r.out + r.err);
    };
    // --free initializes the first free slot. The SO PIN is needed only for this step.
    run("/usr/bin/softhsm2-util",
        {"--init-token", "--free", "--label", "dfe", "--pin", k_pin, "--so-pin", "87654321"});
    // Key and certificate get the same id and label, which is how PKCS#11 readers pair a
    // certificate with its private key.
    for (const auto& [file, type] : {std::pair{key, "privkey"}, std::pair{cert, "cert"}})
      run("/usr/bin/pkcs11-tool", {"--module", k_softhsm_module, "--token-label", "dfe", "--login", "--pin", k_pin,
                                   "--write-object", file.string(), "--type", type, "--id", "01", "--label", "dfe"});
    return true;
  }();
  return k_pronto;
}

} // namespace test::pki
