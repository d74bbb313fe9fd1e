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

} // namespace
