#pragma once
// A small test PKI made with OpenSSL: a CA, leaf certificates in the
// ICP-Brasil style, PKCS#12 files in modern and legacy encryption, and a
// SoftHSM2 token holding a key and certificate.

#include "dfe/crypto/openssl_ptr.hpp"

#include <filesystem>
#include <string>

namespace test::pki {

struct Par {
  dfe::crypto::X509Ptr cert;
  dfe::crypto::PKeyPtr key;
};

struct Opcoes {
  // Each member has its initializer, so that a designated initializer may
  // leave any of them out.
  std::string cn{};
  std::string san_cnpj{}; // other-name 2.16.76.1.3.3
  std::string san_pf{};   // other-name 2.16.76.1.3.1
  std::string dns{};      // subjectAltName DNS and IP entries, for servers
  long inicio_dias = -1;  // notBefore, days from now
  long fim_dias = 365;    // notAfter, days from now
  long serial = 0;        // 0: random 16 bytes with the high bit set
};

Par autoridade(const std::string& cn);
Par folha(const Par& ca, const Opcoes& opcoes);

// PKCS#12 of `par` with `senha`; `legado`: RC2-40 certificate bag and 3DES key bag.
std::string pkcs12(const Par& par, const std::string& senha, bool legado = false);
std::string pem(X509* cert);
std::string pem(EVP_PKEY* key);

// The shared PKI of one test process (made on first use).
struct Conjunto {
  Par ca;                // "AC TESTE RFB G5"
  Par empresa;           // CN "EMPRESA TESTE LTDA:11222333000181" + SAN 2.16.76.1.3.3
  Par sem_dois_pontos;   // CN without ":", CNPJ only in the SAN
  Par pessoa_fisica;     // CN without ":", CPF in SAN 2.16.76.1.3.1
  Par vencido;           // expired a year ago
  Par servidor;          // localhost / 127.0.0.1, signed by `ca`
  Par outra_ca;          // an unrelated CA
};
const Conjunto& conjunto();

// A SoftHSM2 token in a temporary folder holding `empresa`'s key and
// certificate, PIN "1234". Sets SOFTHSM2_CONF and DFE_PKCS11_MODULE; must run
// before the token store is first used. Returns false when SoftHSM2 is absent.
bool preparar_token();
inline constexpr const char* k_pin = "1234";
inline constexpr const char* k_softhsm_module = "/usr/lib/softhsm/libsofthsm2.so";

} // namespace test::pki
