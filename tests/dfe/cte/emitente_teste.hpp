#pragma once
// Signing helpers shared by the CT-e and MDF-e collection tests: a test
// certificate for an emitter's CNPJ and xmlsec1 as the independent verifier.

#include "support/test_support.hpp"
#include "test_pki.hpp"

#include <map>
#include <string>

namespace test {

inline constexpr const char* k_senha_pfx = "senha";

// PKCS#12 (password k_senha_pfx) of a certificate "EMITENTE TESTE:<cnpj>"
// with the CNPJ in its SAN, issued by the test CA; made once per CNPJ.
inline const std::string& pfx_do_emitente(const std::string& cnpj) {
  static std::map<std::string, std::string> feitos;
  auto it = feitos.find(cnpj);
  if (it == feitos.end()) {
    pki::Opcoes o;
    o.cn = "EMITENTE TESTE:" + cnpj;
    o.san_cnpj = cnpj;
    it = feitos.emplace(cnpj, pki::pkcs12(pki::folha(pki::conjunto().ca, o), k_senha_pfx)).first;
  }
  return it->second;
}

// Whether xmlsec1 accepts the signature of `xml` whose referenced element
// is `no` ("namespace:localName"), trusting the test CA; its complaint goes
// to `erro`.
inline bool xmlsec_confere(const std::string& xml, const std::string& no,
                           std::string* erro = nullptr) {
  TempDir dir;
  const auto ca = dir.write("ca.pem", pki::pem(pki::conjunto().ca.cert.get()));
  const auto doc = dir.write("doc.xml", xml);
  const auto r = run_process("/usr/bin/xmlsec1", {"--verify", "--trusted-pem", ca.string(),
                                                  "--id-attr:Id", no, doc.string()});
  if (erro)
    *erro = r.err;
  return r.exit_code == 0;
}

// Number of Signature elements in `xml`.
inline std::size_t assinaturas(const std::string& xml) {
  std::size_t n = 0;
  for (auto pos = xml.find("<Signature"); pos != std::string::npos;
       pos = xml.find("<Signature", pos + 1))
    if (xml[pos + 10] == ' ' || xml[pos + 10] == '>')
      ++n;
  return n;
}

inline std::string amostra(const std::string& nome) {
  return read_file(shared_dir() / "samples" / nome);
}

} // namespace test
