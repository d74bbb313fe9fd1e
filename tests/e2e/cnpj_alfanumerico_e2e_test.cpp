// The alphanumeric CNPJ end to end, against sefaz-sim checking the emitter's
// CNPJ base against the client certificate: a CT-e 4.00 of an alphanumeric
// emitter authorised with a certificate of that CNPJ, printed (bar code
// and QR code read back by zbarimg) and cancelled; the CNPJ and key arguments of the
// commands, query values and JSON members taking letters in either case and
// refusing wrong check digits before anything is sent.

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using e2e::CliRun;
using e2e::first;
using e2e::decoded;
using e2e::HttpRun;
using e2e::sample;
using e2e::Workspace;

constexpr const char* k_absent = "<absent>";
// The emitter of the 4.00 samples (the official alphanumeric example) and the
// sample CT-e's key; the token of its certificate is the CNPJ.
const std::string k_cnpj = "12ABC34501DE35";
const std::string k_chave = "43261212ABC34501DE35570010000012341123456784";
const std::vector<std::string> k_emitente = {"X-Versao-Protocolo: 2", "X-Token-Emissor: " + k_cnpj};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The codes zbarimg reads in the upper part of the first page of `pdf`
// (rendered at 200 dpi), each "TYPE:data".
std::vector<std::string> codes(const fs::path& pdf) {
  const fs::path png = pdf.parent_path() / "page";
  const auto r = test::run_process(
      "/usr/bin/pdftoppm", {"-png", "-r", "200", "-singlefile", "-x", "0", "-y", "0", "-W", "1654",
                            "-H", "1000", "-f", "1", "-l", "1", pdf.string(), png.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream in(test::run_process("/usr/bin/zbarimg", {"-q", png.string() + ".png"}).out);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty())
      out.push_back(line);
  return out;
}

class CnpjAlfanumericoE2E : public e2e::SimE2E {
protected:
  void SetUp() override {
    const fs::path root = m_tmp.path() / "run";
    fs::create_directories(root / "work");
    sim = std::make_unique<simtest::SimProcess>(pki, root / "state",
                                                std::vector<std::string>{"--check-cnpj"});
    ws = std::make_unique<Workspace>(root / "work", pki, sim->port());
    ws->add_emitter(k_cnpj, e2e::make_client_pfx(pki, m_tmp.path() / "emitente", k_cnpj));
  }
  int requests() const {
    const std::string log = "\n" + sim->log();
    int n = 0;
    for (size_t at = log.find("\nPOST "); at != std::string::npos; at = log.find("\nPOST ", at + 1))
      ++n;
    return n;
  }
  // The sample CT-e 4.00 sent by its emitter's token: the processed document
  // of the answer.
  std::string autorizar() {
    const HttpRun r =
        ws->post("/transmite-cte", sample("v4/cte57_v4.00_rtc_signed_testcert.xml"), k_emitente);
    EXPECT_EQ(r.field("cstat"), "100") << r.body;
    return decoded(r.field("xml"));
  }
};

// Authorised under the certificate of its alphanumeric CNPJ (the simulator
// compares the CNPJ bases), saved under the key in the emitter's folder and
// printed: the DACTE's bar code reads back as the key, its QR code as the
// document's QR text. Under the test PKI's own certificate (another CNPJ
// base) the document is refused before it is sent.
TEST_F(CnpjAlfanumericoE2E, CTe400OfAnAlphanumericEmitterIsAuthorizedAndPrinted) {
  const std::string proc = autorizar();
  ASSERT_NE(proc.find("<cteProc versao=\"4.00\""), std::string::npos) << proc.substr(0, 300);
  EXPECT_EQ(first(proc, "<chCTe>([0-9A-Z]{44})</chCTe>"), k_chave);
  EXPECT_EQ(first(proc, "<emit><CNPJ>([0-9A-Z]+)</CNPJ>"), k_cnpj);
  const fs::path salvo = ws->xml_dir(k_cnpj) / (k_chave + "-cte.xml");
  ASSERT_TRUE(fs::exists(salvo)) << salvo;
  EXPECT_EQ(test::read_file(salvo), proc);

  const HttpRun pdf = ws->post("/gera-dacte", proc, {"X-Token-Emissor: " + k_cnpj});
  ASSERT_EQ(pdf.status, 200) << pdf.body.substr(0, 300);
  ASSERT_EQ(pdf.body.rfind("%PDF", 0), 0u) << pdf.body.substr(0, 300);
  const std::string qr =
      e2e::replace_all(first(proc, "<qrCodCTe>(?:<!\\[CDATA\\[)?([^<\\]]+)"), "&amp;", "&");
  ASSERT_NE(qr.find(k_chave), std::string::npos) << proc;
  const auto lidos = codes(m_tmp.write("dacte.pdf", pdf.body));
  EXPECT_NE(std::find(lidos.begin(), lidos.end(), "CODE-128:" + k_chave), lidos.end())
      << ::testing::PrintToString(lidos);
  EXPECT_NE(std::find(lidos.begin(), lidos.end(), "QR-Code:" + qr), lidos.end())
      << ::testing::PrintToString(lidos);

  // Cancelled in layout 4.00 by its own certificate (the event's author is the
  // alphanumeric CNPJ), then found cancelled by the situation query of a key
  // given in lower case.
  const HttpRun cancelado = ws->post("/cancela-cte?justificativa=Cancelamento%20por%20erro%20no%20frete", proc,
                                     {"X-Versao-Protocolo: 2", "X-Token-Emissor: " + k_cnpj});
  EXPECT_EQ(cancelado.field("cstat"), "135") << cancelado.body << sim->log();
  const fs::path evento = ws->xml_dir(k_cnpj) / "eventos" / ("110111" + k_chave + "001-procEventoCTe.xml");
  ASSERT_TRUE(fs::exists(evento)) << evento;
  EXPECT_NE(test::read_file(evento).find("<CNPJ>" + k_cnpj + "</CNPJ><chCTe>" + k_chave + "</chCTe>"),
            std::string::npos)
      << test::read_file(evento).substr(0, 800);
  const HttpRun situacao = ws->get("/consulta-cte?chave=" + lower(k_chave), {"X-Token-Emissor: " + k_cnpj});
  EXPECT_EQ(situacao.field("cstat"), "101") << situacao.body;

  // Under the default token's certificate (CNPJ 11222333000181).
  const std::string outro = e2e::replace_all(sample("v4/cte57_v4.00_rtc_signed_testcert.xml"),
                                             "<nCT>1234</nCT>", "<nCT>1235</nCT>");
  const int antes = requests();
  const HttpRun recusado = ws->post("/transmite-cte", outro, {"X-Versao-Protocolo: 2"});
  EXPECT_NE(recusado.field("error").find(
                "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"),
            std::string::npos)
      << recusado.body;
  EXPECT_EQ(requests(), antes) << sim->log();
}

// Every argument, query value or JSON member that names a CNPJ or a key:
// lower-case letters are taken as upper case, and wrong check digits are an
// Error before anything reaches the authority.
TEST_F(CnpjAlfanumericoE2E, CnpjAndKeyArgumentsTakeLettersAndRefuseWrongDigitsBeforeSending) {
  autorizar();
  const std::string chave_dv_errado = k_chave.substr(0, 43) + "5";
  const std::string mdfe_dv_errado = "43261212ABC34501DE35580010000000011000000015";
  const std::string cnpj_dv_errado = "12ABC34501DE36";
  const struct {
    const char* why;
    std::string target;
    std::string body; // POST of this JSON when not empty
    std::vector<std::string> headers;
    bool enviado;     // a request reaches the simulator
    std::string erro; // part of the Error; "" when there is none
  } k_casos[] = {
      {"situation by a lower-case key", "/consulta-cte?chave=" + lower(k_chave), "", {}, true, ""},
      {"situation by a key with a wrong check digit",
       "/consulta-cte?chave=" + chave_dv_errado,
       "",
       {},
       false,
       "inválida"},
      {"MDF-e situation by a key with a wrong check digit",
       "/consulta-mdfe?chave=" + mdfe_dv_errado,
       "",
       {},
       false,
       "inválida"},
      {"closing by a key with a wrong check digit",
       "/encerra-mdfe-por-chave?chave=" + mdfe_dv_errado + "&p=943260000000001&m=4314902",
       "",
       {},
       false,
       "inválida"},
      {"open manifests of a lower-case alphanumeric CNPJ",
       "/consulta-mdfe-nao-encerrado?cnpj=" + lower(k_cnpj),
       "",
       {"X-Token-Emissor: " + k_cnpj},
       true,
       ""},
      {"open manifests of a CNPJ with wrong check digits",
       "/consulta-mdfe-nao-encerrado?cnpj=" + cnpj_dv_errado,
       "",
       {},
       false,
       "CNPJ/CPF \"" + cnpj_dv_errado + "\" inválido"},
      {"registry of a CNPJ with wrong check digits",
       "/consulta-cadastro-cte?cnpj=" + cnpj_dv_errado + "&uf=RS",
       "",
       {},
       false,
       "CNPJ/CPF \"" + cnpj_dv_errado + "\" inválido"},
      {"registry of a numeric CNPJ with wrong check digits",
       "/consulta-cadastro-nfe?cnpj=11222333000182&uf=SP",
       "",
       {},
       false,
       "inválido"},
      {"voiding (3.00) for a CNPJ with wrong check digits",
       "/inutiliza-intervalo-cte?cnpj=" + cnpj_dv_errado +
           "&j=Numeracao%20pulada%20por%20falha&s=1&i=300&f=310",
       "",
       {"X-Versao-CTe: 3.00"},
       false,
       "CNPJ: " + cnpj_dv_errado + ", inválido"},
      {"MDF-e cancellation for a key with a wrong check digit",
       "/cancela-mdfe",
       R"({"chave":")" + mdfe_dv_errado +
           R"(","cnpj_cpf":"12abc34501de35","num_protocolo":"943260000000001",)"
           R"("justificativa":"Cancelamento de teste","num_seq_evento":1,"num_lote":1})",
       {"X-Versao-Protocolo: 2"},
       false,
       "inválida"},
      {"generic MDF-e event for a key with a wrong check digit",
       "/evento-mdfe",
       R"({"chave":")" + mdfe_dv_errado + R"(","tpEvento":110112,"nSeqEvento":1,"detalhe":{}})",
       {"X-Versao-Protocolo: 2"},
       false,
       "inválida"},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    const int antes = requests();
    const HttpRun r =
        c.body.empty() ? ws->get(c.target, c.headers) : ws->post(c.target, c.body, c.headers);
    EXPECT_NE(r.status, 0);
    if (c.erro.empty()) {
      EXPECT_EQ(r.field("error"), k_absent) << r.body;
    } else {
      EXPECT_NE(r.field("error").find(c.erro), std::string::npos) << r.body;
    }
    EXPECT_EQ(requests() - antes, c.enviado ? 1 : 0) << sim->log();
  }

  // The command line: the situation by the key in lower case, and the
  // cancellation by key (its route is the document cancellation's).
  const int antes = requests();
  const CliRun cli = ws->cli({"consulta-cte", lower(k_chave)});
  EXPECT_EQ(cli.field("Error"), k_absent) << cli.text();
  EXPECT_EQ(requests() - antes, 1) << sim->log();
  const CliRun errado = ws->cli({"consulta-mdfe-nao-encerrado", cnpj_dv_errado});
  EXPECT_NE(errado.field("Error").find("inválido"), std::string::npos) << errado.text();
  const CliRun cancela =
      ws->cli({"cancela-cte-por-chave", chave_dv_errado, "Cancelamento de teste"});
  EXPECT_NE(cancela.field("Error").find("inválida"), std::string::npos) << cancela.text();
  EXPECT_EQ(requests() - antes, 1) << sim->log();

  // Both situation requests (HTTP, then command line) carried the key in upper case.
  int pedidos = 0;
  for (const auto& f : fs::directory_iterator(ws->xml_dir()))
    if (f.path().filename().string().find("-ped-sit") != std::string::npos) {
      ++pedidos;
      EXPECT_NE(test::read_file(f.path()).find("<chCTe>" + k_chave + "</chCTe>"), std::string::npos)
          << f.path();
    }
  EXPECT_EQ(pedidos, 2);
}

} // namespace
