// CT-e 4.00 situation and events end to end (command line and HTTP against
// sefaz-sim): consSitCTe 4.00 by key and by document, every event type of
// the 4.00 package through the generic command ("evento-cte", POST
// /evento-cte), the refusals of the manual, and the 3.00 services still
// serving VersaoCTe 3.00.

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <regex>

namespace fs = std::filesystem;

namespace {

using e2e::CliRun;
using e2e::count;
using e2e::decoded;
using e2e::digits9;
using e2e::HttpRun;
using e2e::replace_all;
using e2e::sample;
using e2e::Workspace;
using json = nlohmann::json;

constexpr const char* k_absent = "<absent>";
constexpr const char* k_cnpj = "11222333000181"; // the test PKI's client certificate
const std::vector<std::string> k_documento = {"X-Versao-Protocolo: 2"};
constexpr const char* k_cnpj_amostra = "12ABC34501DE35";
// The NF-e the 4.00 sample CT-e carries (its delivery receipt names it).
constexpr const char* k_chave_nfe = "43261211222333000181550010000005551876543211";

// The signed 4.00 samples as documents of the test emitter numbered `n`
// (the program signs and keys them again); the CT-e's taker is its sender,
// the certificate's CNPJ, unless `toma` names another party.
std::string cte400_xml(int n, const std::string& toma = "0") {
  return replace_all(replace_all(replace_all(sample("v4/cte57_v4.00_rtc_signed_testcert.xml"), k_cnpj_amostra, k_cnpj),
                                 "<nCT>1234</nCT>", "<nCT>" + std::to_string(n) + "</nCT>"),
                     "<toma3><toma>0</toma>", "<toma3><toma>" + toma + "</toma>");
}
std::string cte400_key(int n, char tpEmis = '1') {
  return e2e::with_check_digit("432612" + std::string(k_cnpj) + "57001" + digits9(n) + tpEmis + "12345678");
}
std::string cteos400_xml(int n) {
  return replace_all(replace_all(sample("v4/cteOS67_v4.00_rtc_signed_testcert.xml"), k_cnpj_amostra, k_cnpj),
                     "<nCT>77</nCT>", "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string cteos400_key(int n) {
  return e2e::with_check_digit("432612" + std::string(k_cnpj) + "67001" + digits9(n) + "111223344");
}
// The 3.00 sample as a document of the test emitter, and its key.
std::string cte300_xml(int n) {
  return replace_all(replace_all(sample("cte-rodoviario-nao-assinado.xml"), "78408960000182", k_cnpj), "<nCT>4</nCT>",
                     "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string cte300_key(int n) {
  return e2e::with_check_digit("431201" + std::string(k_cnpj) + "57001" + digits9(n) + "100000004");
}

// The condition of use the correction letter's schema fixes (without accents).
std::string x_cond_uso() {
  std::ifstream in(test::shared_dir() / "schemas" / "CTe" / "evCCeCTe_v4.00.xsd");
  const std::string xsd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  return std::regex_search(xsd, m, std::regex("value=\"(A Carta de Correcao e[^\"]*)\"")) ? m[1].str() : "";
}

// A date-time of an hour ago in Brasília.
std::string hour_ago() {
  const std::time_t t = std::time(nullptr) - 3 * 3600 - 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
  return buf;
}

class EventosCTe400E2E : public e2e::SimE2E {
protected:
  void SetUp() override { start(); }
  int requests(const std::string& path) const { return count("\n" + sim->log(), "\nPOST " + path); }
  std::string authorize(const std::string& name, const std::string& xml) {
    const CliRun run = ws->cli({"transmite-cte-xml", m_tmp.write(name, xml).string()});
    EXPECT_EQ(run.field("cStat"), "100") << run.text() << sim->log();
    return run.field("Protocolo");
  }
  // The processed event saved under the emitter's folder with the Id's digits.
  std::string saved_event(const std::string& id_digits) const {
    if (!fs::exists(ws->xml_dir())) return {};
    for (const auto& f : fs::recursive_directory_iterator(ws->xml_dir()))
      if (f.path().filename() == id_digits + "-procEventoCTe.xml") return test::read_file(f.path());
    return {};
  }
  static ::testing::AssertionResult valid(const std::string& xml, const std::string& xsd) {
    std::string errors;
    if (simtest::validates(xml, test::shared_dir() / "schemas" / xsd, &errors)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << xsd << ": " << errors << "\n" << xml.substr(0, 600);
  }

  struct Outcome {
    std::string cStat, xMotivo, Protocolo, DhRegEvento, Error, Recuperado, xml;
  };
  // One event through the command line or HTTP (with `headers`).
  Outcome send(bool http, const json& pedido, std::vector<std::string> headers = {}) {
    if (http) {
      headers.insert(headers.begin(), k_documento.begin(), k_documento.end());
      const HttpRun r = ws->post("/evento-cte", pedido.dump(), headers);
      return {r.field("cstat"), r.field("xmotivo"), r.field("protocolo"), r.field("dhregevento"),
              r.field("error"), r.field("recuperado"), decoded(r.field("xml"))};
    }
    const CliRun r =
        ws->cli({"evento-cte", m_tmp.write("evento" + std::to_string(++m_files) + ".json", pedido.dump()).string()});
    return {r.field("cStat"), r.field("xMotivo"), r.field("Protocolo"), r.field("DhRegEvento"),
            r.field("Error"), r.field("Recuperado"), ""};
  }
  static json pedido(const std::string& key, int tpEvento, int nSeq, const json& detalhe) {
    return {{"chave", key}, {"tpEvento", tpEvento}, {"nSeqEvento", nSeq}, {"detalhe", detalhe}};
  }

  int m_files = 0;
};

// consulta-cte by key, by file and by a document in a body asks the 4.00
// service (consSitCTe 4.00, no header) and reads the 4.00 answer: the
// protocol and the processed events inside their wrappers. The layout is
// chosen per call: a 4.00 document is asked of the 4.00 service even under
// VersaoCTe 3.00, a key under VersaoCTe 3.00 of the 3.00 service.
TEST_F(EventosCTe400E2E, SituationV4ByKeyAndByDocument) {
  const std::string prot = authorize("c1.xml", cte400_xml(1));
  const std::string key = cte400_key(1);
  const Outcome ce = send(true, pedido(key, 110180, 1,
                                       {{"nProt", prot}, {"dhEntrega", hour_ago()}, {"nDoc", "12345678909"},
                                        {"xNome", "Maria Recebedora"}, {"hashEntrega", "MDEyMzQ1Njc4OTAxMjM0NTY3ODk="},
                                        {"dhHashEntrega", hour_ago()}, {"infEntrega", {{{"chNFe", k_chave_nfe}}}}}));
  ASSERT_EQ(ce.cStat, "135") << ce.xMotivo << ce.Error << sim->log();

  const CliRun by_key = ws->cli({"consulta-cte", key});
  EXPECT_EQ(by_key.field("cStat"), "100") << by_key.text();
  EXPECT_EQ(by_key.field("Protocolo"), prot);
  const fs::path processed = ws->xml_dir() / (key + "-cte.xml");
  const CliRun by_file = ws->cli({"consulta-cte", processed.string()});
  EXPECT_EQ(by_file.field("cStat"), "100") << by_file.text();
  EXPECT_EQ(by_file.field("Protocolo"), prot);
  EXPECT_EQ(requests("/cte/CTeConsultaV4"), 2) << sim->log();

  // A document in the body under VersaoCTe 3.00: its own layout decides.
  const HttpRun body =
      ws->post("/consulta-cte", test::read_file(processed), {"X-Versao-Protocolo: 2", "X-Versao-CTe: 3.00"});
  EXPECT_EQ(body.field("cstat"), "100") << body.body;
  const std::string combined = decoded(body.field("retctedfe"));
  EXPECT_NE(combined.find("<procEventoCTe"), std::string::npos) << combined.substr(0, 300);
  EXPECT_NE(combined.find("<tpEvento>110180</tpEvento>"), std::string::npos);
  EXPECT_EQ(requests("/cte/CTeConsultaV4"), 3) << sim->log();
  const std::string answer = decoded(body.field("retws"));
  EXPECT_NE(answer.find("<retConsSitCTe"), std::string::npos) << answer.substr(0, 300);
  EXPECT_NE(answer.find("versao=\"4.00\""), std::string::npos) << answer.substr(0, 300);

  // The same server then asks a key under VersaoCTe 3.00 of the 3.00
  // service, and under the default of the 4.00 one again: nothing of one
  // call's layout stays for the next.
  EXPECT_EQ(ws->get("/consulta-cte?chave=" + key, {"X-Versao-CTe: 3.00"}).field("cstat"), "100");
  EXPECT_EQ(requests("/cte/CTeConsultaProtocolo "), 1) << sim->log();
  EXPECT_EQ(ws->get("/consulta-cte?chave=" + key).field("cstat"), "100");
  EXPECT_EQ(requests("/cte/CTeConsultaV4"), 4) << sim->log();
  // A key under VersaoCTe 3.00 on the command line goes to the 3.00 service.
  ws->set_versao_cte("3.00");
  EXPECT_EQ(ws->cli({"consulta-cte", key}).field("cStat"), "100");
  EXPECT_EQ(requests("/cte/CTeConsultaProtocolo "), 2) << sim->log();
  EXPECT_EQ(requests("/cte/CTeConsultaV4"), 4);
  EXPECT_EQ(count(sim->log(), "SOAP header"), 0) << sim->log();
}

// Every event type of the 4.00 package once, alternately through the two
// front ends: 135 with its protocol, the request's Id with a three-digit
// sequence, the procEventoCTe 4.00 saved in the emitter's "eventos" folder
// valid against its schema (HTTP answers the same text). The taker's events
// are signed as the certificate's CNPJ, the taker of the CT-e. After the
// cancellation the CT-e OS is cancelled.
TEST_F(EventosCTe400E2E, EveryEventTypeIsRegisteredOnce) {
  const std::string prot = authorize("c1.xml", cte400_xml(1));
  const std::string prot_os = authorize("os5.xml", cteos400_xml(5));
  const std::string key = cte400_key(1);
  const std::string key_os = cteos400_key(5);
  const std::string epec_key = cte400_key(9, '4');
  std::map<int, std::string> protocols; // of each type registered, for the cancellations
  const struct {
    const char* why;
    std::string key;
    int tpEvento;
    std::string detalhe; // "PROT": the CT-e's protocol; "P<code>": that event's
  } k_cases[] = {
      {"correction letter", key, 110110,
       R"({"infCorrecao": [{"grupoAlterado": "ide", "campoAlterado": "natOp", "valorAlterado": "PRESTACAO DE SERVICO"}],
           "xCondUso": "COND"})"},
      {"multimodal registration", key, 110160, R"({"xRegistro": "Registro do multimodal de teste", "nDoc": "123"})"},
      {"delivery receipt", key, 110180,
       R"({"nProt": "PROT", "dhEntrega": "WHEN", "nDoc": "12345678909", "xNome": "Maria Recebedora",
           "hashEntrega": "MDEyMzQ1Njc4OTAxMjM0NTY3ODk=", "dhHashEntrega": "WHEN",
           "infEntrega": [{"chNFe": "NFE"}]})"},
      {"delivery receipt cancellation", key, 110181, R"({"nProt": "PROT", "nProtCE": "P110180"})"},
      {"delivery failure", key, 110190, R"({"nProt": "PROT", "dhTentativaEntrega": "WHEN", "tpMotivo": "1"})"},
      {"delivery failure cancellation", key, 110191, R"({"nProt": "PROT", "nProtIE": "P110190"})"},
      {"service in disagreement, by the taker", key, 610110,
       R"({"indDesacordoOper": "1", "xObs": "Servico prestado em desacordo com o contratado"})"},
      {"its cancellation, by the taker", key, 610111, R"({"nProtEvPrestDes": "P610110"})"},
      {"payment link", key, 110300,
       R"({"nProt": "PROT", "pgto": {"@nPag": "1", "@idTransacao": "TX20261216001", "tpMeioPgto": "03",
           "CNPJReceb": "11222333000181", "CNPJBasePSP": "11222333"}})"},
      {"payment link cancellation", key, 110301, R"({"nProt": "PROT", "nProtVincPgto": "P110300"})"},
      {"GTV information on the CT-e OS", key_os, 110170,
       R"({"infGTV": [{"nDoc": "1001", "id": "GTV1001", "dEmi": "2026-12-15", "nDV": "1", "qCarga": "1.0000",
           "infEspecie": [{"tpEspecie": "1", "vEspecie": "1000.00"}],
           "rem": {"CNPJ": "11222333000181", "UF": "RS", "xNome": "Banco Remetente"},
           "dest": {"CNPJ": "11222333000181", "UF": "RS", "xNome": "Banco Destino"}}]})"},
      {"EPEC, at the contingency server, before its CT-e", epec_key, 110113,
       R"({"xJust": "Falha de comunicacao com a SEFAZ autorizadora", "vICMS": "12.00", "vTPrest": "100.00",
           "vCarga": "1000.00", "toma4": {"toma": "0", "UF": "RS", "CNPJ": "11222333000181"},
           "modal": "01", "UFIni": "RS", "UFFim": "RS", "tpCTe": "0", "dhEmi": "WHEN"})"},
      {"cancellation of the CT-e OS", key_os, 110111,
       R"({"nProt": "PROTOS", "xJust": "Cancelamento de teste de ponta a ponta"})"},
  };
  bool http = false;
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    http = !http;
    std::string text = replace_all(replace_all(replace_all(replace_all(c.detalhe, "PROTOS", prot_os), "PROT", prot),
                                               "WHEN", hour_ago()),
                                   "COND", x_cond_uso());
    text = replace_all(text, "\"NFE\"", std::string("\"") + k_chave_nfe + "\"");
    for (const auto& [code, p] : protocols) text = replace_all(text, "P" + std::to_string(code), p);
    const Outcome r = send(http, pedido(c.key, c.tpEvento, 1, json::parse(text)));
    EXPECT_EQ(r.cStat, "135") << r.xMotivo << r.Error << "\n" << sim->log();
    EXPECT_EQ(r.Protocolo.size(), 15u);
    EXPECT_NE(r.DhRegEvento, k_absent);
    protocols[c.tpEvento] = r.Protocolo;
    const std::string id = std::to_string(c.tpEvento) + c.key + "001";
    const std::string saved = saved_event(id);
    ASSERT_FALSE(saved.empty()) << id;
    EXPECT_NE(saved.find("Id=\"ID" + id + "\""), std::string::npos) << saved.substr(0, 300);
    EXPECT_NE(saved.find("<procEventoCTe versao=\"4.00\""), std::string::npos) << saved.substr(0, 200);
    EXPECT_TRUE(valid(saved, "CTe/procEventoCTe_v4.00.xsd"));
    if (http) {
      EXPECT_EQ(r.xml, saved.substr(saved.find("<procEventoCTe")));
    }
  }
  // The taker's events carry the certificate's CNPJ as their author.
  EXPECT_NE(saved_event("610110" + key + "001").find("<CNPJ>11222333000181</CNPJ><chCTe>"), std::string::npos);
  EXPECT_EQ(ws->cli({"consulta-cte", key_os}).field("cStat"), "101");
  EXPECT_EQ(requests("/cte/CTeRecepcaoEventoV4"), static_cast<int>(std::size(k_cases))) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoEvento "), 0);
}

// The manual's refusals reach the caller as the authority's cStat and
// xMotivo, through both front ends; a detail that does not fit its schema
// is an Error sent nowhere; a duplicate is answered with the registered
// event, read back by a situation query.
TEST_F(EventosCTe400E2E, RefusedWhereTheManualRefuses) {
  const std::string prot = authorize("c1.xml", cte400_xml(1));
  // The same emitter's CT-e whose taker is its recipient (another CNPJ).
  const std::string prot2 = authorize("c2.xml", cte400_xml(2, "3"));
  const std::string key = cte400_key(1);
  const json cce = {{"infCorrecao", {{{"grupoAlterado", "ide"}, {"campoAlterado", "natOp"}, {"valorAlterado", "FRETE"}}}},
                    {"xCondUso", x_cond_uso()}};
  ASSERT_EQ(send(true, pedido(key, 110110, 1, cce)).cStat, "135") << sim->log();
  const int sent = requests("/cte/CTeRecepcaoEventoV4");

  const struct {
    const char* why;
    json pedido;
    const char* cStat;
  } k_cases[] = {
      {"cancellation of a key the authority does not know", pedido(cte400_key(40), 110111, 1,
                                                                     {{"nProt", prot}, {"xJust", "Cancelamento de teste e2e"}}),
       "217"},
      {"cancellation of a CT-e with a correction letter", pedido(key, 110111, 1,
                                                                   {{"nProt", prot}, {"xJust", "Cancelamento de teste e2e"}}),
       "523"},
      {"cancellation naming another protocol", pedido(cte400_key(2), 110111, 1,
                                                        {{"nProt", prot}, {"xJust", "Cancelamento de teste e2e"}}),
       "222"},
      {"disagreement sent by the emitter of a CT-e whose taker is another", pedido(cte400_key(2), 610110, 1,
                                                                                {{"indDesacordoOper", "1"},
                                                                                 {"xObs", "Servico em desacordo total"}}),
       "755"},
      {"GTV information on a CT-e of model 57", pedido(key, 110170, 1, json::parse(R"({"infGTV": [{"nDoc": "1",
           "id": "1", "dEmi": "2026-12-15", "nDV": "1", "qCarga": "1.0000", "infEspecie": [{"tpEspecie": "1"}],
           "rem": {"CNPJ": "11222333000181", "UF": "RS", "xNome": "Banco"},
           "dest": {"CNPJ": "11222333000181", "UF": "RS", "xNome": "Banco"}}]})")),
       "721"},
      {"cancelling a delivery receipt never registered", pedido(key, 110181, 1,
                                                                  {{"nProt", prot}, {"nProtCE", "143260000000999"}}),
       "866"},
      {"EPEC of a key of normal emission", pedido(cte400_key(41), 110113, 1, json::parse(replace_all(R"({"xJust":
           "Falha de comunicacao com a SEFAZ", "vICMS": "1.00", "vTPrest": "10.00", "vCarga": "10.00",
           "toma4": {"toma": "0", "UF": "RS", "CNPJ": "11222333000181"}, "modal": "01", "UFIni": "RS",
           "UFFim": "RS", "tpCTe": "0", "dhEmi": "WHEN"})", "WHEN", hour_ago()))),
       "680"},
  };
  bool http = false;
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    http = !http;
    const Outcome r = send(http, c.pedido);
    EXPECT_EQ(r.cStat, c.cStat) << r.xMotivo << r.Error << "\n" << sim->log();
    EXPECT_NE(r.xMotivo.rfind("Rejeição", 0), std::string::npos) << r.xMotivo;
    EXPECT_EQ(r.Protocolo, k_absent);
  }
  EXPECT_EQ(requests("/cte/CTeRecepcaoEventoV4"), sent + static_cast<int>(std::size(k_cases)));

  // A detail that does not fit its schema, and a type 4.00 does not have:
  // Errors, nothing sent.
  const Outcome bad = send(true, pedido(key, 110180, 1, {{"nProt", prot}, {"xNome", "Sem data"}}));
  EXPECT_NE(bad.Error.find("evCECTe"), std::string::npos) << bad.Error;
  const Outcome unknown = send(false, pedido(key, 110112, 1, json::object()));
  EXPECT_NE(unknown.Error.find("110112"), std::string::npos) << unknown.Error;
  EXPECT_EQ(requests("/cte/CTeRecepcaoEventoV4"), sent + static_cast<int>(std::size(k_cases)));

  // The correction letter again: the authority answers 631 and the
  // registered event is answered, marked as recovered.
  const Outcome again = send(false, pedido(key, 110110, 1, cce));
  EXPECT_EQ(again.cStat, "135") << again.xMotivo << again.Error;
  EXPECT_EQ(again.Recuperado, "S");
  EXPECT_NE(sim->log().find("cStat 631"), std::string::npos) << sim->log();
  (void)prot2;
}

// VersaoCTe 3.00 keeps the 3.00 event service: a 3.00 CT-e cancelled by key
// and a delivery receipt through the generic command go to
// CTeRecepcaoEvento with eventoCTe 3.00 (two-digit sequence in the Id).
TEST_F(EventosCTe400E2E, Events300StillWorkWithVersaoCTe300) {
  ws->set_versao_cte("3.00");
  const std::string prot = authorize("c300.xml", cte300_xml(3));
  const std::string key = cte300_key(3);
  const Outcome ce = send(false, pedido(key, 110180, 1,
                                        {{"nProt", prot}, {"dhEntrega", hour_ago()}, {"nDoc", "12345678909"},
                                         {"xNome", "Maria Recebedora"}, {"hashEntrega", "MDEyMzQ1Njc4OTAxMjM0NTY3ODk="},
                                         {"dhHashEntrega", hour_ago()}}));
  EXPECT_EQ(ce.cStat, "135") << ce.xMotivo << ce.Error << sim->log();
  const std::string saved = saved_event("110180" + key + "01");
  EXPECT_NE(saved.find("<procEventoCTe versao=\"3.00\""), std::string::npos) << saved.substr(0, 200);
  EXPECT_TRUE(valid(saved, "CTe/procEventoCTe_v3.00.xsd"));
  const CliRun cancel = ws->cli({"cancela-cte-por-chave", key, "Cancelamento por erro de digitacao"});
  EXPECT_EQ(cancel.field("cStat"), "135") << cancel.text();
  EXPECT_EQ(requests("/cte/CTeRecepcaoEvento "), 2) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoEventoV4"), 0);
  EXPECT_EQ(requests("/cte/CTeConsultaV4"), 0);
}

// The document's layout decides the event's: a 4.00 CT-e posted to
// /cancela-cte under VersaoCTe 3.00 is cancelled by a 4.00 event.
TEST_F(EventosCTe400E2E, EventAboutA400DocumentIs400UnderVersaoCTe300) {
  authorize("c5.xml", cte400_xml(5));
  const HttpRun cancel = ws->post("/cancela-cte?justificativa=Cancelamento%20por%20erro%20no%20frete",
                                  test::read_file(ws->xml_dir() / (cte400_key(5) + "-cte.xml")),
                                  {"X-Versao-Protocolo: 2", "X-Versao-CTe: 3.00"});
  EXPECT_EQ(cancel.field("cstat"), "135") << cancel.body << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoEventoV4"), 1) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcaoEvento "), 0) << sim->log();
  EXPECT_TRUE(valid(saved_event("110111" + cte400_key(5) + "001"), "CTe/procEventoCTe_v4.00.xsd"));
}

// A cStat of four digits (the 4.00 layouts take 3 or 4) reaches the console
// and the JSON answers as the authority sent it: status, situation, event.
TEST_F(EventosCTe400E2E, FourDigitCStatIsAnsweredAsSent) {
  start({"--profile", "reject", "--reject-cstat", "1234"});
  const CliRun status = ws->cli({"status-sefaz-cte"});
  EXPECT_EQ(status.field("cStat"), "1234") << status.text();
  EXPECT_EQ(ws->get("/status-sefaz-cte").field("cstat"), "1234");
  const CliRun situation = ws->cli({"consulta-cte", cte400_key(1)});
  EXPECT_EQ(situation.field("cStat"), "1234") << situation.text();
  const Outcome event = send(true, pedido(cte400_key(1), 110160, 1, {{"xRegistro", "Registro do multimodal de teste"}}));
  EXPECT_EQ(event.cStat, "1234") << event.xMotivo << event.Error;
  EXPECT_EQ(event.xMotivo, "Rejeição: Erro não catalogado");
  const Outcome console = send(false, pedido(cte400_key(1), 110160, 1, {{"xRegistro", "Registro do multimodal de teste"}}));
  EXPECT_EQ(console.cStat, "1234") << console.Error;
}

} // namespace
