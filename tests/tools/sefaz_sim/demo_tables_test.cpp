// The demo's replacement address tables: same sections and keys as the
// embedded tables, every called service sent to the simulator on loopback.

#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace {

fs::path source_dir() {
  const char* s = std::getenv("SEFAZ_SOURCE");
  return s && *s ? fs::path(s) : fs::current_path();
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::istringstream in(test::read_file(file));
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(DemoTables, EveryServiceAddressPointsAtTheSimulator) {
  test::TempDir out;
  const auto r = test::run_process("/usr/bin/env",
                                   {"python3", (source_dir() / "tools/demo/make_tables.py").string(), "--port", "4443",
                                    "--source", (source_dir() / "src/dfe/services").string(), "--out",
                                    out.path().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* table : {"CTeServicos", "MDFeServicos", "NFeServicos"}) {
    SCOPED_TRACE(table);
    const auto embedded = lines_of(source_dir() / "src/dfe/services" / (std::string(table) + ".ini"));
    const auto demo = lines_of(out.path() / (std::string(table) + ".ini"));
    ASSERT_EQ(demo.size(), embedded.size() + 1) << "one marker line, then line for line";
    std::string section;
    int redirected = 0;
    for (size_t i = 0; i < embedded.size(); ++i) {
      const std::string& line = demo[i + 1];
      if (!line.empty() && line[0] == '[') section = line;
      const auto eq = line.find('=');
      if (eq == std::string::npos || line[0] == ';') {
        EXPECT_EQ(line, embedded[i]);
        continue;
      }
      const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
      EXPECT_EQ(key, embedded[i].substr(0, embedded[i].find('='))) << "keys are kept";
      const bool address = value.rfind("https://", 0) == 0 || value.rfind("http://", 0) == 0;
      const bool printed = key.rfind("URL-", 0) == 0;
      const bool indirection = section.rfind("[WSDL_", 0) == 0 || section.rfind("[SOAP_", 0) == 0;
      if (address && !printed && !indirection) {
        EXPECT_EQ(value.rfind("https://127.0.0.1:4443/", 0), 0u) << section << " " << line;
        ++redirected;
      }
    }
    EXPECT_GT(redirected, 0);
  }
  // The status services land on the simulator's paths for them.
  const auto cte = test::read_file(out.path() / "CTeServicos.ini");
  EXPECT_NE(cte.find("CTeStatusServico_3.00=https://127.0.0.1:4443/cte/CTeStatusServico"), std::string::npos);
  // Each address names the section it stands for, so that the simulator
  // checks the header's state against it.
  EXPECT_NE(cte.find("[CTe_MG_H]\nCTeRecepcao_3.00=https://127.0.0.1:4443/cte/CTeRecepcao?secao=MG\n"),
            std::string::npos);
  EXPECT_NE(cte.find("[CTe_SVC-SP_H]\nCTeRecepcao_3.00=https://127.0.0.1:4443/cte/CTeRecepcao?secao=SVC-SP\n"),
            std::string::npos);
  // The 4.00 services are other services than the 3.00 ones of the same
  // name; their WSDL namespaces and SOAP actions stay as published.
  EXPECT_NE(cte.find("CTeRecepcaoSinc_4.00=https://127.0.0.1:4443/cte/CTeRecepcaoSincV4?secao=MG\n"),
            std::string::npos);
  EXPECT_NE(cte.find("CTeRecepcaoOS_4.00=https://127.0.0.1:4443/cte/CTeRecepcaoOSV4?secao=SP\n"),
            std::string::npos);
  EXPECT_NE(cte.find("CTeRecepcaoOS_3.00=https://127.0.0.1:4443/cte/CTeRecepcaoOS?secao=SP\n"),
            std::string::npos);
  EXPECT_NE(cte.find("CTeRecepcaoSinc_4.00=http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4/cteRecepcao\n"),
            std::string::npos);
}

// The demo's PKI for an alphanumeric CNPJ: typed in lower case, it is the
// upper-case CNPJ in the subject ("NAME:CNPJ") and in the SAN other-name
// 2.16.76.1.3.3; a CNPJ with wrong check digits is refused and nothing is made.
TEST(DemoPki, CertificateOfAnAlphanumericCnpj) {
  test::TempDir out;
  const fs::path script = source_dir() / "tools/demo/make_pki.sh";
  const auto made = test::run_process("/bin/bash", {script.string(), (out.path() / "alfa").string(),
                                                    "12abc34501de35", "EMPRESA ALFA LTDA"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ASSERT_TRUE(fs::exists(out.path() / "alfa/empresa.pfx"));
  const std::string pem = (out.path() / "alfa/empresa.pem").string();
  const auto subject =
      test::run_process("/usr/bin/openssl", {"x509", "-in", pem, "-noout", "-subject"});
  EXPECT_NE(subject.out.find("CN = EMPRESA ALFA LTDA:12ABC34501DE35"), std::string::npos)
      << subject.out;
  // The extension's DER: other-name OID 2.16.76.1.3.3 (06 05 60 4C 01 03 03),
  // then [0] holding the OCTET STRING of the 14 characters "12ABC34501DE35".
  const auto asn1 = test::run_process("/usr/bin/openssl", {"asn1parse", "-in", pem});
  EXPECT_NE(asn1.out.find("0605604C010303A010040E3132414243333435303144453335"), std::string::npos)
      << asn1.out;

  for (const char* wrong : {"12ABC34501DE36", "12ABC34501DE3", "11222333000182"}) {
    SCOPED_TRACE(wrong);
    const fs::path dir = out.path() / wrong;
    const auto refused =
        test::run_process("/bin/bash", {script.string(), dir.string(), wrong, "X"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.err.find("inválido"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir));
  }
}

} // namespace
