// The query commands end to end: the real sefaz-monitor, through its command
// line and its HTTP server, against sefaz-sim over HTTPS with a client
// certificate. Each test starts one simulator and runs a table of cases on it.

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>

namespace fs = std::filesystem;

namespace {

using e2e::CliRun;
using e2e::HttpRun;
using e2e::Workspace;

constexpr const char* k_absent = "<absent>";
constexpr const char* k_banner = "Emissor: E2E Ambiente: Homologacao";

// A test PKI, one simulator and one workspace pointing at it.
class QueriesE2E : public ::testing::Test {
protected:
  void start(const std::vector<std::string>& sim_options) {
    const fs::path root = m_tmp.path() / ("run" + std::to_string(++m_runs));
    fs::create_directories(root / "work");
    ws.reset();
    sim = std::make_unique<simtest::SimProcess>(pki, root / "state", sim_options);
    ws = std::make_unique<Workspace>(root / "work", pki, sim->port());
  }

  // Requests the simulator answered so far (one log line each).
  int sim_requests() const {
    const std::string log = "\n" + sim->log();
    int n = 0;
    for (size_t at = log.find("\nPOST "); at != std::string::npos; at = log.find("\nPOST ", at + 1)) ++n;
    return n;
  }

  fs::path write(const std::string& name, const std::string& content) const { return m_tmp.write(name, content); }

  test::TempDir m_tmp;
  int m_runs = 0;

public:
  simtest::Pki pki{m_tmp.path() / "pki"};
  std::unique_ptr<simtest::SimProcess> sim;
  std::unique_ptr<Workspace> ws;
};

// Date-time fields print as "dd/mm/yyyy hh:nn:ss" (a bare date at midnight).
bool is_br_datetime(const std::string& s) {
  static const std::regex k_dt(R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?)");
  return std::regex_match(s, k_dt);
}

std::string sample(const std::string& name) { return test::read_file(test::shared_dir() / "samples" / name); }

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// --- Service status and taxpayer registry ------------------------------------------

TEST_F(QueriesE2E, ServiceStatusAndRegistryThroughCommandLineAndHttp) {
  start({});
  const struct {
    const char* command;
    const char* log_line;
  } k_status[] = {
      {"status-sefaz-cte", "Consultando Status SEFAZ (CT-e)..."},
      {"status-sefaz-mdfe", "Consultando Status SEFAZ (MDF-e)..."},
      {"status-sefaz-nfe", "Consultando Status SEFAZ (NF-e)..."},
      {"status-sefaz-nfce", "Consultando Status SEFAZ (NFC-e)..."},
  };
  for (const auto& c : k_status) {
    SCOPED_TRACE(c.command);
    const CliRun run = ws->cli({c.command});
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.lines.size(), 8u) << run.text();
    EXPECT_EQ(run.lines[0], k_banner);
    EXPECT_EQ(run.lines[1], c.log_line);
    // The fields in their order; xObs is absent (the answer has none).
    EXPECT_EQ(run.lines[2].rfind("verAplic: SEFAZSIM_", 0), 0u) << run.lines[2];
    EXPECT_EQ(run.lines[3], "cStat: 107");
    EXPECT_EQ(run.lines[4], "xMotivo: Serviço em Operação");
    EXPECT_EQ(run.lines[5], "cUF: 35");
    EXPECT_EQ(run.lines[6].rfind("dhRecbto: ", 0), 0u);
    EXPECT_TRUE(is_br_datetime(run.field("dhRecbto"))) << run.field("dhRecbto");
    EXPECT_EQ(run.lines[7], "TMed: 1");

    const HttpRun http = ws->get(std::string("/") + c.command);
    EXPECT_EQ(http.status, 200) << http.body;
    EXPECT_EQ(http.field("cstat"), "107") << http.body;
    EXPECT_EQ(http.field("xmotivo"), "Serviço em Operação");
    EXPECT_EQ(http.field("cuf"), "35");
    EXPECT_EQ(http.field("tmed"), "1");
    EXPECT_TRUE(is_br_datetime(http.field("dhrecbto"))) << http.body;
    EXPECT_EQ(http.field("error"), k_absent);
  }

  // Registry, NF-e engine: every field of the record, in order.
  const CliRun cnpj = ws->cli({"consulta-cadastro-nfe", "11222333000181", "SP"});
  EXPECT_EQ(cnpj.exit_code, 0);
  const std::vector<std::string> k_record = {
      k_banner,
      "Motivo: Consulta cadastro com uma ocorrência",
      "Nome: CONTRIBUINTE SIMULADO LTDA",
      "IE: 222333000181",
      "CNAE: 4930202",
      "Logradouro: RUA DAS FLORES",
      "Numero: 100",
      "Bairro: CENTRO",
      "CodigoCidade: 3550308",
      "Municipio: SAO PAULO",
      "CEP: 1001000",
      "Situacao: Habilitado.",
      "IndCredNFe: Credenciado para emissão de NF-e",
      "IndCredCTe: a SEFAZ não fornece a informação",
      "RegApur: NORMAL - REGIME PERIÓDICO DE APURAÇÃO",
  };
  EXPECT_EQ(cnpj.lines, k_record) << cnpj.text();

  // 14 characters ask by CNPJ, anything else by CPF (the request kept in the
  // emitter's folder shows which).
  const auto requests_naming = [&](const std::string& element) {
    int n = 0;
    for (const auto& f : fs::directory_iterator(ws->xml_dir()))
      if (f.path().filename().string().find("-ped-cad.xml") != std::string::npos &&
          test::read_file(f.path()).find(element) != std::string::npos)
        ++n;
    return n;
  };
  EXPECT_EQ(requests_naming("<CNPJ>11222333000181</CNPJ>"), 1);
  const CliRun cpf = ws->cli({"consulta-cadastro-nfe", "12345678909", "SP"});
  EXPECT_EQ(cpf.field("Motivo"), "Consulta cadastro com uma ocorrência") << cpf.text();
  EXPECT_EQ(requests_naming("<CPF>12345678909</CPF>"), 1);

  // An answer without a record: only the reason.
  const CliRun none = ws->cli({"consulta-cadastro-nfe", "11222333000180", "SP"});
  EXPECT_EQ(none.lines, (std::vector<std::string>{k_banner, "Motivo: Rejeição: CNPJ da consulta inválido"}))
      << none.text();

  // Registry, CT-e engine: four log lines and no field.
  const CliRun cte = ws->cli({"consulta-cadastro-cte", "11222333000181", "SP"});
  EXPECT_EQ(cte.lines, (std::vector<std::string>{k_banner, "Motivo     : Consulta cadastro com uma ocorrência",
                                                 "Nome       : CONTRIBUINTE SIMULADO LTDA",
                                                 "IndCredCTe : a SEFAZ não fornece a informação.",
                                                 "Situacao   : Habilitado."}))
      << cte.text();
  const CliRun cte_none = ws->cli({"consulta-cadastro-cte", "11222333000180", "SP"});
  EXPECT_EQ(cte_none.lines, (std::vector<std::string>{k_banner, "Motivo     : Rejeição: CNPJ da consulta inválido",
                                                      "Nome       : ", "IndCredCTe : ", "Situacao   : "}))
      << cte_none.text();

  // The same over HTTP: query values are the arguments in order.
  const HttpRun nfe_http = ws->get("/consulta-cadastro-nfe?doc=11222333000181&uf=SP");
  EXPECT_EQ(nfe_http.status, 200);
  EXPECT_EQ(nfe_http.field("nome"), "CONTRIBUINTE SIMULADO LTDA") << nfe_http.body;
  EXPECT_EQ(nfe_http.field("cep"), "1001000");
  EXPECT_EQ(nfe_http.field("situacao"), "Habilitado.");
  EXPECT_EQ(ws->get("/consulta-cadastro-nfe?doc=11222333000180&uf=SP").json,
            nlohmann::json({{"motivo", "Rejeição: CNPJ da consulta inválido"}}));
  const HttpRun cte_http = ws->get("/consulta-cadastro-cte?doc=11222333000181&uf=SP");
  EXPECT_EQ(cte_http.status, 200);
  EXPECT_EQ(cte_http.json, nlohmann::json::object()) << cte_http.body;
  EXPECT_NE(ws->server_log().find("Nome       : CONTRIBUINTE SIMULADO LTDA"), std::string::npos);
}

} // namespace
