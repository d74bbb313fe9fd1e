// Transmission, event and voiding commands end to end: the real sefaz-monitor,
// through its command line and its HTTP server, against sefaz-sim. Each test
// starts one simulator (or one per profile) and runs a table of cases on it.

#include "e2e/sim_workspace.hpp"
#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

using e2e::CliRun;
using e2e::cnpj_of;
using e2e::HttpRun;
using e2e::Workspace;
using e2e::replace_all;
using e2e::digits9;
using e2e::decoded;
using e2e::sample;

constexpr const char* k_absent = "<absent>";
constexpr const char* k_cnpj = "11222333000181"; // the test PKI's client certificate
const std::vector<std::string> k_documento = {"X-Versao-Protocolo: 2"};

// The unsigned samples as documents of `cnpj` numbered `n`, and their keys.
std::string cte_xml(int n, const std::string& cnpj = k_cnpj) {
  return replace_all(replace_all(sample("cte-rodoviario-nao-assinado.xml"), "78408960000182", cnpj),
                     "<nCT>4</nCT>", "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string cte_key(int n, const std::string& cnpj = k_cnpj, char tpEmis = '1') {
  return e2e::with_check_digit("431201" + cnpj + "57001" + digits9(n) + tpEmis + "00000004");
}
std::string mdfe_xml(int n, const std::string& cnpj = k_cnpj) {
  return replace_all(replace_all(sample("mdfe-rodoviario-nao-assinado.xml"), "76676436000167", cnpj),
                     "<nMDF>50000</nMDF>", "<nMDF>" + std::to_string(n) + "</nMDF>");
}
std::string mdfe_key(int n, const std::string& cnpj = k_cnpj, char tpEmis = '1') {
  return e2e::with_check_digit("411908" + cnpj + "58001" + digits9(n) + tpEmis + "00043755");
}

// Every match of `pattern`'s first group in `text`, in order.
std::vector<std::string> all_of(const std::string& text, const std::string& pattern) {
  std::vector<std::string> out;
  const std::regex re(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// Files under `dir` (recursively) whose name ends with `suffix`.
int files_ending(const fs::path& dir, const std::string& suffix) {
  int n = 0;
  if (!fs::exists(dir)) return 0;
  for (const auto& f : fs::recursive_directory_iterator(dir)) {
    const std::string name = f.path().filename().string();
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
  }
  return n;
}

class TransmissaoE2E : public e2e::SimE2E {
protected:
  // Requests the simulator answered on `path` ("" for all).
  int requests(const std::string& path = "") const {
    const std::string log = "\n" + sim->log();
    const std::string needle = "\nPOST " + path;
    int n = 0;
    for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
    return n;
  }

  std::string processed(const std::string& key, const char* kind) const {
    const fs::path file = ws->xml_dir() / (key + "-" + kind + ".xml");
    return fs::exists(file) ? test::read_file(file) : std::string();
  }
};

// --- CT-e: authorization, schema failure, cancellations, correction letter, voiding ---

TEST_F(TransmissaoE2E, CTeFromTransmissionToCancellationCorrectionAndVoiding) {
  start({});

  // A document the schemas refuse is never sent: no batch number drawn, no
  // request to the simulator, through either front end.
  const std::string broken = replace_all(cte_xml(9), "<UFEnv>SC</UFEnv>", "<UFEnv>XX</UFEnv>");
  const CliRun bad_cli = ws->cli({"transmite-cte-xml", write("bad.xml", broken).string()});
  EXPECT_EQ(bad_cli.field("cStat"), "-1") << bad_cli.text();
  EXPECT_NE(bad_cli.field("xMotivo").find("UFEnv"), std::string::npos) << bad_cli.text();
  const HttpRun bad_http = ws->post("/transmite-cte", broken, k_documento);
  EXPECT_EQ(bad_http.status, 200) << bad_http.body;
  EXPECT_EQ(bad_http.field("cstat"), "-1") << bad_http.body;
  EXPECT_EQ(bad_http.field("xml"), k_absent);
  EXPECT_EQ(requests(), 0) << sim->log();
  EXPECT_EQ(files_ending(ws->dir() / "xml", "-env-lot.xml"), 0);
  // Nor is a document of another environment than the configured one.
  const HttpRun production = ws->post("/transmite-cte", cte_xml(9), {"X-Versao-Protocolo: 2", "X-Tipo-Ambiente: 1"});
  EXPECT_EQ(production.status, 500);
  EXPECT_EQ(production.field("error"),
            "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
  EXPECT_EQ(requests(), 0) << sim->log();

  // Authorized through the command line (no "xml" field) and through HTTP
  // ("xml" is the processed document saved under its key).
  const CliRun first = ws->cli({"transmite-cte-xml", write("cte1.xml", cte_xml(1)).string()});
  EXPECT_EQ(first.field("cStat"), "100") << first.text();
  EXPECT_EQ(first.field("xMotivo"), "Autorizado o uso do CT-e");
  EXPECT_EQ(first.field("xml"), k_absent);
  const std::string prot1 = first.field("Protocolo");
  EXPECT_EQ(prot1.size(), 15u) << first.text();
  const std::string proc1 = processed(cte_key(1), "cte");
  EXPECT_NE(proc1.find("<cteProc"), std::string::npos) << proc1.substr(0, 300);
  EXPECT_EQ(all_of(proc1, "<nProt>([0-9]+)</nProt>"), std::vector<std::string>{prot1});
  EXPECT_EQ(requests("/cte/CTeRecepcao "), 1);
  EXPECT_EQ(requests("/cte/CTeRetRecepcao "), 1);

  std::map<int, HttpRun> http;
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    http[n] = ws->post("/transmite-cte", cte_xml(n), k_documento);
    EXPECT_EQ(http[n].status, 200) << http[n].body;
    EXPECT_EQ(http[n].field("cstat"), "100") << http[n].body;
    EXPECT_EQ(http[n].field("xmotivo"), "Autorizado o uso do CT-e");
    const std::string proc = processed(cte_key(n), "cte");
    EXPECT_NE(proc.find("<protCTe"), std::string::npos);
    EXPECT_EQ(decoded(http[n].field("xml")), proc);
    // The same document through the route that serves the emitter's files.
    EXPECT_EQ(ws->get("/xml/" + cte_key(n) + "-cte.xml").body, proc);
    EXPECT_EQ(all_of(proc, "<nProt>([0-9]+)</nProt>"), std::vector<std::string>{http[n].field("protocolo")});
  }
  EXPECT_EQ(ws->cli({"consulta-cte", cte_key(1)}).field("cStat"), "100");
  // In contingency (SVC-RS) the document is signed with that emission type,
  // whatever its XML said, and so gets a key of its own.
  const HttpRun svc = ws->post("/transmite-cte", cte_xml(5), {"X-Versao-Protocolo: 2", "X-Tipo-Emissao: 7"});
  EXPECT_EQ(svc.field("cstat"), "100") << svc.body;
  EXPECT_NE(decoded(svc.field("xml")).find("<tpEmis>7</tpEmis>"), std::string::npos);
  EXPECT_EQ(decoded(svc.field("xml")), processed(cte_key(5, k_cnpj, '7'), "cte"));

  // The same document again: SEFAZ answers it as a duplicate of itself (204
  // naming the protocol); the registered authorization is read back and
  // answered, marked as recovered, and the document kept under its key is
  // the same processed document.
  const CliRun duplicate = ws->cli({"transmite-cte-xml", write("cte1-again.xml", cte_xml(1)).string()});
  EXPECT_EQ(duplicate.field("cStat"), "100") << duplicate.text();
  EXPECT_EQ(duplicate.field("Protocolo"), prot1);
  EXPECT_EQ(duplicate.field("Recuperado"), "S");
  EXPECT_EQ(processed(cte_key(1), "cte"), proc1);

  // Cancellation by key, then from the document in a body.
  const std::string justificativa = "Cancelamento por erro de digitacao";
  const CliRun by_key = ws->cli({"cancela-cte-por-chave", cte_key(1), justificativa});
  EXPECT_EQ(by_key.field("cStat"), "135") << by_key.text();
  EXPECT_EQ(by_key.field("xMotivo"), "Evento registrado e vinculado a CT-e");
  EXPECT_EQ(by_key.field("nProt").size(), 15u);
  EXPECT_NE(by_key.field("nProt"), prot1);
  EXPECT_EQ(ws->cli({"consulta-cte", cte_key(1)}).field("cStat"), "101");

  const HttpRun from_body =
      ws->post("/cancela-cte?justificativa=Cancelamento%20por%20erro%20no%20frete", processed(cte_key(2), "cte"));
  EXPECT_EQ(from_body.status, 200) << from_body.body;
  EXPECT_EQ(from_body.field("cstat"), "135") << from_body.body;
  EXPECT_EQ(from_body.field("nprot").size(), 15u);
  EXPECT_EQ(ws->cli({"consulta-cte", cte_key(2)}).field("cStat"), "101");
  const HttpRun no_query = ws->post("/cancela-cte", processed(cte_key(3), "cte"));
  EXPECT_EQ(no_query.status, 500);
  EXPECT_EQ(no_query.body, "List index out of bounds (1)");

  // Correction letter: three corrections numbered in the order given, sent
  // without accents, answered with the processed event and its PDF.
  const nlohmann::json carta = {
      {"nSeqEvento", 1},
      {"cte", util::base64_encode(processed(cte_key(3), "cte"))},
      {"correcoes",
       {{"ide", "natOp", "PRESTAÇÃO DE SERVIÇO"}, {"compl", "xObs", "OBSERVAÇÃO CORRIGIDA"}, {"rem", "xNome", "JOÃO"}}}};
  const HttpRun cce = ws->post("/carta-correcao-cte", carta.dump());
  EXPECT_EQ(cce.status, 200) << cce.body;
  EXPECT_EQ(cce.field("cstat"), "135") << cce.body;
  EXPECT_EQ(cce.field("protocolo").size(), 15u);
  const std::string evento = decoded(cce.field("xml"));
  EXPECT_NE(evento.find("<procEventoCTe"), std::string::npos) << evento;
  EXPECT_EQ(all_of(evento, "<nroItemAlterado>([0-9]+)</nroItemAlterado>"), (std::vector<std::string>{"01", "02", "03"}));
  EXPECT_EQ(all_of(evento, "<valorAlterado>([^<]*)</valorAlterado>"),
            (std::vector<std::string>{"PRESTACAO DE SERVICO", "OBSERVACAO CORRIGIDA", "JOAO"}));
  EXPECT_EQ(decoded(cce.field("pdf")).rfind("%PDF-", 0), 0u);
  // A letter the tax authority refuses (the CT-e is cancelled) is a JSON answer
  // with its status, not a failure of the route; the sequence number may come
  // as a string.
  nlohmann::json recusada = carta;
  recusada["nSeqEvento"] = "2";
  recusada["cte"] = util::base64_encode(proc1);
  const HttpRun refused = ws->post("/carta-correcao-cte", recusada.dump());
  EXPECT_EQ(refused.status, 200) << refused.body;
  EXPECT_EQ(refused.field("cstat"), "218") << refused.body;
  EXPECT_EQ(refused.field("xmotivo"), "Rejeição: CT-e já está cancelado na base de dados da SEFAZ");
  EXPECT_EQ(refused.field("pdf"), k_absent);

  // Voiding (3.00 only): the same range is homologated once, then refused
  // (682), through the command line and then through HTTP.
  ws->set_versao_cte("3.00");
  const CliRun voided = ws->cli({"inutiliza-intervalo-cte", k_cnpj, "Numeracao pulada por falha", "1", "100", "110"});
  EXPECT_EQ(voided.field("cStat"), "102") << voided.text();
  EXPECT_EQ(voided.field("xMotivo"), "Inutilização de número homologado");
  EXPECT_NE(decoded(voided.field("RetWS")).find("<retInutCTe"), std::string::npos);
  EXPECT_TRUE(voided.has_line("Inutilizando CT-es de 100 a 110")) << voided.text();
  const HttpRun again = ws->get(std::string("/inutiliza-intervalo-cte?cnpj=") + k_cnpj +
                                "&j=Numeracao%20pulada%20por%20falha&serie=1&ini=100&fim=110",
                                {"X-Versao-CTe: 3.00"});
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.field("cstat"), "682") << again.body;
  EXPECT_EQ(again.field("xmotivo"), "Rejeição: Já existe pedido de inutilização com a mesma faixa de inutilização");
  // The homologation stays the processed voiding of that range (one name);
  // the refusal is kept under a name of its own.
  EXPECT_EQ(files_ending(ws->dir() / "xml", "-procInutCTe.xml"), 1);
  EXPECT_EQ(files_ending(ws->dir() / "xml", "-procInutCTe-682.xml"), 1);
}

// --- MDF-e: authorization, open list, closing, JSON cancellation, validation -------

TEST_F(TransmissaoE2E, MDFeFromTransmissionToClosingAndCancellation) {
  start({});

  const CliRun first = ws->cli({"transmite-mdfe-xml", write("mdfe1.xml", mdfe_xml(1)).string()});
  EXPECT_EQ(first.field("cStat"), "100") << first.text();
  EXPECT_EQ(first.field("xMotivo"), "Autorizado o uso do MDF-e");
  EXPECT_EQ(first.field("xml"), k_absent);
  const std::string proc1 = processed(mdfe_key(1), "mdfe");
  EXPECT_NE(proc1.find("<mdfeProc"), std::string::npos) << proc1.substr(0, 300);
  std::map<int, std::string> prot = {{1, first.field("Protocolo")}};
  EXPECT_EQ(all_of(proc1, "<nProt>([0-9]+)</nProt>"), std::vector<std::string>{prot[1]});
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    const HttpRun run = ws->post("/transmite-mdfe", mdfe_xml(n), k_documento);
    EXPECT_EQ(run.status, 200) << run.body;
    EXPECT_EQ(run.field("cstat"), "100") << run.body;
    EXPECT_EQ(decoded(run.field("xml")), processed(mdfe_key(n), "mdfe"));
    prot[n] = run.field("protocolo");
  }
  const HttpRun duplicate = ws->post("/transmite-mdfe", mdfe_xml(1), k_documento);
  EXPECT_EQ(duplicate.field("cstat"), "100") << duplicate.body;
  EXPECT_EQ(duplicate.field("protocolo"), prot[1]);
  EXPECT_EQ(duplicate.field("recuperado"), "S");
  EXPECT_EQ(decoded(duplicate.field("xml")), proc1);
  EXPECT_EQ(processed(mdfe_key(1), "mdfe"), proc1);

  // The three are open.
  const CliRun open = ws->cli({"consulta-mdfe-nao-encerrado", k_cnpj});
  std::set<std::string> listed;
  for (const char* field : {"MDFe 0", "MDFe 1", "MDFe 2"}) listed.insert(open.field(field));
  std::set<std::string> expected;
  for (int n : {1, 2, 3}) expected.insert("Chave: " + mdfe_key(n) + " Protocolo: " + prot[n]);
  EXPECT_EQ(listed, expected) << open.text();
  EXPECT_EQ(open.field("MDFe 3"), k_absent);

  // Closed by key and from the document in a body; cancelled from JSON with
  // the sequence number as a string and the key's name in another case.
  const CliRun closed = ws->cli({"encerra-mdfe-por-chave", mdfe_key(1), prot[1]});
  EXPECT_EQ(closed.field("cStat"), "135") << closed.text();
  EXPECT_EQ(closed.field("xMotivo"), "Evento registrado e vinculado a MDF-e");
  const HttpRun closed_body = ws->post("/encerra-mdfe", processed(mdfe_key(2), "mdfe"), k_documento);
  EXPECT_EQ(closed_body.status, 200) << closed_body.body;
  EXPECT_EQ(closed_body.field("cstat"), "135") << closed_body.body;
  const nlohmann::json cancel = {{"Chave", mdfe_key(3)},         {"cnpj_cpf", k_cnpj},
                                 {"num_seq_evento", "1"},          {"num_protocolo", prot[3]},
                                 {"justificativa", "Viagem cancelada pelo cliente"}, {"num_lote", 7}};
  const HttpRun cancelled = ws->post("/cancela-mdfe", cancel.dump(), k_documento);
  EXPECT_EQ(cancelled.status, 200) << cancelled.body;
  EXPECT_EQ(cancelled.field("cstat"), "135") << cancelled.body;
  EXPECT_EQ(cancelled.field("nprot").size(), 15u);
  EXPECT_EQ(cancelled.field("error"), k_absent);
  EXPECT_NE(decoded(cancelled.field("retws")).find("<retEventoMDFe"), std::string::npos);
  EXPECT_TRUE(fs::exists(ws->xml_dir() / "7-ped-eve.xml"));

  const CliRun none_open = ws->cli({"consulta-mdfe-nao-encerrado", k_cnpj});
  EXPECT_EQ(none_open.exit_code, 0);
  EXPECT_EQ(none_open.field("MDFe 0"), k_absent) << none_open.text();
  EXPECT_EQ(none_open.field("Error"), k_absent) << none_open.text();
  const auto situation = [&](int n) { return ws->cli({"consulta-mdfe", mdfe_key(n)}).field("cStat"); };
  EXPECT_EQ(situation(1), "132");
  EXPECT_EQ(situation(2), "132");
  EXPECT_EQ(situation(3), "101");

  // In contingency a manifest is signed with emission type 2.
  const HttpRun svc = ws->post("/transmite-mdfe", mdfe_xml(4), {"X-Versao-Protocolo: 2", "X-Tipo-Emissao: 7"});
  EXPECT_EQ(svc.field("cstat"), "100") << svc.body;
  EXPECT_NE(decoded(svc.field("xml")).find("<tpEmis>2</tpEmis>"), std::string::npos);
  EXPECT_EQ(decoded(svc.field("xml")), processed(mdfe_key(4, k_cnpj, '2'), "mdfe"));

  // Validation alone: a manifest that passes gives no field, a broken one
  // "cStat" -1; nothing reaches the simulator.
  const int before = requests();
  const fs::path valid = write("valida.xml", proc1);
  const CliRun ok = ws->cli({"valida-mdfe-xml", valid.string()});
  EXPECT_EQ(ok.field("cStat"), k_absent) << ok.text();
  EXPECT_EQ(ok.field("Error"), k_absent) << ok.text();
  const fs::path bad = write("quebrado.xml", replace_all(proc1, "<UFIni>PR</UFIni>", "<UFIni>XX</UFIni>"));
  const CliRun ko = ws->cli({"valida-mdfe-xml", bad.string()});
  EXPECT_EQ(ko.field("cStat"), "-1") << ko.text();
  EXPECT_NE(ko.field("xMotivo").find("UFIni"), std::string::npos) << ko.text();
  EXPECT_EQ(requests(), before);
}

// --- Refusals and a batch still in processing ------------------------------------

TEST_F(TransmissaoE2E, RefusalsAndProcessingLoop) {
  // The batch refused on submission: its cStat/xMotivo, no receipt query.
  start({"--profile", "reject"});
  const CliRun lot = ws->cli({"transmite-cte-xml", write("r1.xml", cte_xml(1)).string()});
  EXPECT_EQ(lot.field("cStat"), "999") << lot.text();
  EXPECT_EQ(lot.field("xMotivo"), "Rejeição: Erro não catalogado");
  const HttpRun lot_http = ws->post("/transmite-mdfe", mdfe_xml(1), k_documento);
  EXPECT_EQ(lot_http.status, 200) << lot_http.body;
  EXPECT_EQ(lot_http.field("cstat"), "999") << lot_http.body;
  EXPECT_EQ(lot_http.field("xmotivo"), "Rejeição: Erro não catalogado");
  EXPECT_EQ(requests("/cte/CTeRetRecepcao "), 0);
  EXPECT_EQ(requests("/mdfe/MDFeRetRecepcao "), 0);

  // The document refused in its protocol: the protocol's cStat/xMotivo, no
  // processed document.
  start({"--profile", "protocol-reject"});
  const std::string k_213 = "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital";
  const CliRun cte = ws->cli({"transmite-cte-xml", write("p1.xml", cte_xml(1)).string()});
  EXPECT_EQ(cte.field("cStat"), "213") << cte.text();
  EXPECT_EQ(cte.field("xMotivo"), k_213);
  EXPECT_EQ(processed(cte_key(1), "cte").find("<cteProc"), std::string::npos);
  const HttpRun mdfe = ws->post("/transmite-mdfe", mdfe_xml(1), k_documento);
  EXPECT_EQ(mdfe.field("cstat"), "213") << mdfe.body;
  EXPECT_EQ(mdfe.field("xmotivo"), k_213);
  EXPECT_EQ(processed(mdfe_key(1), "mdfe").find("<mdfeProc"), std::string::npos);

  // Still processing: the receipt is queried until it leaves 105, at most
  // Tentativas + 1 (six) times.
  const struct {
    const char* pending;
    int queries;
    const char* cStat;
    const char* xMotivo;
  } k_cases[] = {
      {"5", 6, "100", "Autorizado o uso do CT-e"},
      {"6", 6, "105", "Lote em processamento"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.pending);
    start({"--profile", "processing", "--pending", c.pending});
    const HttpRun run = ws->post("/transmite-cte", cte_xml(1), k_documento);
    EXPECT_EQ(run.field("cstat"), c.cStat) << run.body;
    EXPECT_EQ(run.field("xmotivo"), c.xMotivo);
    EXPECT_EQ(requests("/cte/CTeRecepcao "), 1);
    EXPECT_EQ(requests("/cte/CTeRetRecepcao "), c.queries) << sim->log();
  }
}

// --- The SOAP header names the state whose section serves the call ----------------

// The CT-e sample as a document of Minas Gerais (cUF 31), whose section (MG)
// serves no other state; the settings say SP.
std::string cte_mg_xml(int n) { return replace_all(cte_xml(n), "<cUF>43</cUF>", "<cUF>31</cUF>"); }
std::string cte_mg_key(int n, char tpEmis = '1') {
  return e2e::with_check_digit(std::string("311201") + k_cnpj + "57001" + digits9(n) + tpEmis + "00000004");
}
// Of Mato Grosso do Sul (cUF 50), whose contingency is SVC-RS.
std::string cte_ms_xml(int n) { return replace_all(cte_xml(n), "<cUF>43</cUF>", "<cUF>50</cUF>"); }
std::string cte_ms_key(int n, char tpEmis = '1') {
  return e2e::with_check_digit(std::string("501201") + k_cnpj + "57001" + digits9(n) + tpEmis + "00000004");
}

TEST_F(TransmissaoE2E, HeaderStateIsTheDocumentsInEverySection) {
  start({});
  const std::string justificativa = "Cancelamento por erro de digitacao";

  // Normal section (MG): batch, receipt query, situation query and
  // cancellation all go to MG with cUF 31; the protocol is saved.
  const CliRun run = ws->cli({"transmite-cte-xml", write("mg1.xml", cte_mg_xml(1)).string()});
  EXPECT_EQ(run.field("cStat"), "100") << run.text() << sim->log();
  EXPECT_EQ(all_of(processed(cte_mg_key(1), "cte"), "<nProt>([0-9]+)</nProt>"),
            std::vector<std::string>{run.field("Protocolo")});
  const CliRun cancel = ws->cli({"cancela-cte-por-chave", cte_mg_key(1), justificativa});
  EXPECT_EQ(cancel.field("cStat"), "135") << cancel.text() << sim->log();
  EXPECT_EQ(ws->cli({"consulta-cte", cte_mg_key(1)}).field("cStat"), "101");

  // Contingency (SVC-RS, served at the SVRS addresses, which serve no MG):
  // an emitter of MG transmits and cancels a CT-e of MS; every header says MS.
  const std::vector<std::string> svc_rs = {"X-Versao-Protocolo: 2", "X-Tipo-Emissao: 7", "X-UF-Emissor: MG"};
  const HttpRun svc = ws->post("/transmite-cte", cte_ms_xml(2), svc_rs);
  EXPECT_EQ(svc.field("cstat"), "100") << svc.body << sim->log();
  EXPECT_EQ(decoded(svc.field("xml")), processed(cte_ms_key(2, '7'), "cte"));
  const HttpRun svc_cancel = ws->post("/cancela-cte?justificativa=Cancelamento%20por%20erro%20no%20frete",
                                      processed(cte_ms_key(2, '7'), "cte"), svc_rs);
  EXPECT_EQ(svc_cancel.field("cstat"), "135") << svc_cancel.body << sim->log();

  // Every request was served: no header named a state its section refuses.
  EXPECT_EQ(sim->log().find("cStat 410"), std::string::npos) << sim->log();
  EXPECT_EQ(sim->log().find("cStat 513"), std::string::npos) << sim->log();
  EXPECT_GE(requests("/cte/CTeRetRecepcao "), 2);
}

// --- Lost answers and duplicates -----------------------------------------------------

TEST_F(TransmissaoE2E, LostAnswerIsNeverResentAndDuplicatesAnswerTheRegisteredOutcome) {
  // The first three state-changing requests are registered and their answer lost.
  start({"--profile", "lost-answer", "--lose", "3"});
  const std::string k_desconhecido = "Resultado desconhecido: o pedido pode ter sido registrado pela SEFAZ";

  // 1, 2: a batch whose answer is lost is an Error naming the key, sent once.
  const CliRun lost_cli = ws->cli({"transmite-cte-xml", write("l1.xml", cte_xml(1)).string()});
  EXPECT_EQ(lost_cli.field("cStat"), k_absent) << lost_cli.text();
  EXPECT_NE(lost_cli.field("Error").find(k_desconhecido), std::string::npos) << lost_cli.text();
  EXPECT_NE(lost_cli.field("Error").find(cte_key(1)), std::string::npos) << lost_cli.text();
  const HttpRun lost_http = ws->post("/transmite-cte", cte_xml(2), k_documento);
  EXPECT_EQ(lost_http.status, 500) << lost_http.body;
  EXPECT_NE(lost_http.body.find(k_desconhecido), std::string::npos) << lost_http.body;
  EXPECT_NE(lost_http.body.find(cte_key(2)), std::string::npos) << lost_http.body;
  EXPECT_EQ(requests("/cte/CTeRecepcao "), 2) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRetRecepcao "), 0) << sim->log();
  // SEFAZ authorized both.
  EXPECT_EQ(ws->cli({"consulta-cte", cte_key(1)}).field("cStat"), "100");

  // 3: the cancellation goes on the connection the situation query opened;
  // when its answer is lost it is not written again.
  const std::string justificativa = "Cancelamento por erro de digitacao";
  const CliRun lost_event = ws->cli({"cancela-cte-por-chave", cte_key(1), justificativa});
  EXPECT_EQ(lost_event.field("cStat"), k_absent) << lost_event.text();
  EXPECT_NE(lost_event.field("Error").find(k_desconhecido), std::string::npos) << lost_event.text();
  EXPECT_EQ(requests("/cte/CTeRecepcaoEventoV4"), 1) << sim->log();
  EXPECT_EQ(sim->log().find("cStat 631"), std::string::npos) << sim->log();

  // Sent again, each is answered as a duplicate and the registered outcome is
  // read back: the authorization (processed document saved as on a first
  // success) and the event (its processed event saved), marked "Recuperado".
  // The lost cancellation is registered: it is the protocol in force.
  const std::string registered1 = ws->cli({"consulta-cte", cte_key(1)}).field("Protocolo");
  const CliRun again_cli = ws->cli({"transmite-cte-xml", write("l1b.xml", cte_xml(1)).string()});
  EXPECT_EQ(again_cli.field("cStat"), "100") << again_cli.text() << sim->log();
  EXPECT_EQ(again_cli.field("xMotivo"), "Autorizado o uso do CT-e");
  EXPECT_EQ(again_cli.field("Recuperado"), "S");
  const std::string proc1 = processed(cte_key(1), "cte");
  EXPECT_NE(proc1.find("<cteProc"), std::string::npos) << proc1.substr(0, 300);
  EXPECT_EQ(all_of(proc1, "<nProt>([0-9]+)</nProt>"), std::vector<std::string>{again_cli.field("Protocolo")});
  EXPECT_EQ(all_of(proc1, "(<protCTe)").size(), 1u);

  const HttpRun again_http = ws->post("/transmite-cte", cte_xml(2), k_documento);
  EXPECT_EQ(again_http.field("cstat"), "100") << again_http.body;
  EXPECT_EQ(again_http.field("recuperado"), "S");
  EXPECT_EQ(decoded(again_http.field("xml")), processed(cte_key(2), "cte"));
  EXPECT_EQ(all_of(processed(cte_key(2), "cte"), "<nProt>([0-9]+)</nProt>"),
            std::vector<std::string>{again_http.field("protocolo")});

  const CliRun event_again = ws->cli({"cancela-cte-por-chave", cte_key(1), justificativa});
  EXPECT_EQ(event_again.field("cStat"), "135") << event_again.text() << sim->log();
  EXPECT_EQ(event_again.field("Recuperado"), "S");
  EXPECT_EQ(event_again.field("nProt").size(), 15u);
  EXPECT_EQ(event_again.field("nProt"), registered1); // the cancellation in force
  EXPECT_EQ(files_ending(ws->dir() / "xml", "-procEventoCTe.xml"), 1);

  // Over HTTP: a cancellation answered normally, then the same one answered 631.
  const std::string body2 = processed(cte_key(2), "cte");
  const HttpRun first = ws->post("/cancela-cte?justificativa=Cancelamento%20por%20erro%20no%20frete", body2);
  EXPECT_EQ(first.field("cstat"), "135") << first.body;
  EXPECT_EQ(first.field("recuperado"), k_absent);
  const HttpRun second = ws->post("/cancela-cte?justificativa=Cancelamento%20por%20erro%20no%20frete", body2);
  EXPECT_EQ(second.field("cstat"), "135") << second.body << sim->log();
  EXPECT_EQ(second.field("nprot"), first.field("nprot"));
  EXPECT_EQ(second.field("recuperado"), "S");

  // The same number under another key (another cCT) stays a rejection (539).
  const std::string other = replace_all(cte_xml(1), "<cCT>00000004</cCT>", "<cCT>00000005</cCT>");
  const CliRun different = ws->cli({"transmite-cte-xml", write("l1c.xml", other).string()});
  EXPECT_EQ(different.field("cStat"), "539") << different.text();
  EXPECT_EQ(different.field("xMotivo").rfind("Rejeição: Duplicidade de CT-e, com diferença na Chave de Acesso [chCTe: " +
                                                 cte_key(1) + "][nProt:" + again_cli.field("Protocolo") + "][dhAut: ",
                                             0),
            0u)
      << different.text();
  EXPECT_EQ(different.field("Recuperado"), k_absent);
}

TEST_F(TransmissaoE2E, ReceiptQueryFailureIsAnUnknownOutcomeNeverSuccess) {
  const std::string k_sem_resultado = "Resultado do lote ainda não conhecido: o lote foi recebido pela SEFAZ (recibo ";
  // HTTP 500 on the receipt query, through the command line.
  start({"--profile", "receipt-http500"});
  const CliRun cli = ws->cli({"transmite-cte-xml", write("r1.xml", cte_xml(1)).string()});
  EXPECT_EQ(cli.field("cStat"), k_absent) << cli.text();
  EXPECT_EQ(cli.field("xMotivo"), k_absent) << cli.text();
  const std::string error = cli.field("Error");
  EXPECT_EQ(error.rfind(k_sem_resultado, 0), 0u) << cli.text();
  const auto receipts = all_of(error, "recibo ([0-9]{15})\\)");
  ASSERT_EQ(receipts.size(), 1u) << error;
  EXPECT_NE(error.find(cte_key(1)), std::string::npos) << error;
  // The receipt and the request stay saved; the document is authorized.
  EXPECT_EQ(files_ending(ws->dir() / "xml", "-env-lot.xml"), 1);
  EXPECT_EQ(files_ending(ws->dir() / "xml", "-rec.xml"), 2); // the batch's answer and the receipt request
  EXPECT_EQ(files_ending(ws->dir() / "xml", receipts.front() + "-ped-rec.xml"), 1);
  EXPECT_EQ(ws->cli({"consulta-cte", cte_key(1)}).field("cStat"), "100");

  // A dropped connection on the receipt query of an MDF-e batch, through HTTP.
  start({"--profile", "receipt-drop"});
  const HttpRun http = ws->post("/transmite-mdfe", mdfe_xml(1), {"X-Versao-Protocolo: 2", "X-Modo-Envio-MDFe: Lote"});
  EXPECT_EQ(http.status, 500) << http.body;
  EXPECT_EQ(http.field("cstat"), k_absent) << http.body;
  EXPECT_EQ(http.field("error").rfind(k_sem_resultado, 0), 0u) << http.body;
  EXPECT_NE(http.field("error").find(mdfe_key(1)), std::string::npos) << http.body;
  EXPECT_EQ(ws->cli({"consulta-mdfe", mdfe_key(1)}).field("cStat"), "100");
}

// --- Concurrency -----------------------------------------------------------------

TEST_F(TransmissaoE2E, SixteenSynchronousMDFeOfFourEmittersAtOnce) {
  // Where only the synchronous reception is open, with the emitter's CNPJ
  // checked against its certificate on every manifest.
  start({"--check-cnpj", "--mdfe-batch-disabled"});
  const std::vector<std::string> k_tokens = {"EMS1", "EMS2", "EMS3", "EMS4"};
  std::map<std::string, std::string> cnpj;
  for (size_t i = 0; i < k_tokens.size(); ++i) {
    cnpj[k_tokens[i]] = cnpj_of("2" + std::to_string(i + 1) + "22233300" + "01");
    ws->add_emitter(k_tokens[i], e2e::make_client_pfx(pki, m_tmp.path() / "emitters-sinc", cnpj[k_tokens[i]]));
  }
  struct Job {
    std::string token;
    int number;
    std::string key;
    HttpRun answer;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < 16; ++i) {
    const std::string& token = k_tokens[i % 4];
    jobs.push_back({token, 300 + i, mdfe_key(300 + i, cnpj[token]), {}});
  }
  ws->start_http();
  std::vector<std::thread> threads;
  for (auto& job : jobs)
    threads.emplace_back([&ws = *ws, &job, &cnpj] {
      job.answer = ws.post("/transmite-mdfe", mdfe_xml(job.number, cnpj[job.token]),
                           {"X-Versao-Protocolo: 2", "X-Token-Emissor: " + job.token});
    });
  for (auto& t : threads) t.join();

  std::set<std::string> protocols;
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.key);
    EXPECT_EQ(job.answer.status, 200) << job.answer.body;
    EXPECT_EQ(job.answer.field("cstat"), "100") << job.answer.body;
    protocols.insert(job.answer.field("protocolo"));
    const std::string xml = decoded(job.answer.field("xml"));
    EXPECT_EQ(all_of(xml, "Id=\"MDFe([0-9]{44})\""), std::vector<std::string>{job.key});
    EXPECT_EQ(all_of(xml, "<chMDFe>([0-9]{44})</chMDFe>"), std::vector<std::string>{job.key});
    EXPECT_EQ(all_of(xml, "<nProt>([0-9]+)</nProt>"), std::vector<std::string>{job.answer.field("protocolo")});
    const std::string file = job.key + "-mdfe.xml";
    for (const auto& token : k_tokens)
      EXPECT_EQ(fs::exists(ws->xml_dir(token) / file), token == job.token) << token;
    EXPECT_EQ(test::read_file(ws->xml_dir(job.token) / file), xml);
  }
  for (const auto& token : k_tokens) {
    EXPECT_EQ(files_ending(ws->xml_dir(token), "-mdfe.xml"), 4) << token;
    EXPECT_EQ(files_ending(ws->xml_dir(token), "-env-lot.xml"), 4) << token;
  }
  // One synchronous request per manifest, none to the batch services.
  EXPECT_EQ(requests("/mdfe/MDFeRecepcaoSinc "), 16) << sim->log();
  EXPECT_EQ(requests("/mdfe/MDFeRecepcao "), 0) << sim->log();
  EXPECT_EQ(requests("/mdfe/MDFeRetRecepcao "), 0) << sim->log();
  EXPECT_EQ(protocols.size(), 16u);
}

TEST_F(TransmissaoE2E, TwentyTransmissionsOfFourEmittersAtOnce) {
  // Each batch is answered 105 once, so that all twenty are in flight together.
  start({"--check-cnpj", "--profile", "processing", "--pending", "1"});
  const std::vector<std::string> k_tokens = {"EMP1", "EMP2", "EMP3", "EMP4"};
  std::map<std::string, std::string> cnpj;
  for (size_t i = 0; i < k_tokens.size(); ++i) {
    cnpj[k_tokens[i]] = cnpj_of("1" + std::to_string(i + 1) + "22233300" + "01");
    ws->add_emitter(k_tokens[i], e2e::make_client_pfx(pki, m_tmp.path() / "emitters", cnpj[k_tokens[i]]));
  }
  struct Job {
    std::string token;
    bool cte;
    int number;
    std::string key;
    HttpRun answer;
  };
  std::vector<Job> jobs;
  for (int i = 0; i < 20; ++i) {
    const std::string& token = k_tokens[i % 4];
    const bool cte = i % 5 != 4; // four CT-e and one MDF-e per emitter
    const int number = 100 + i;
    jobs.push_back({token, cte, number, cte ? cte_key(number, cnpj[token]) : mdfe_key(number, cnpj[token]), {}});
  }

  ws->start_http();
  std::vector<std::thread> threads;
  for (auto& job : jobs)
    threads.emplace_back([&ws = *ws, &job, &cnpj] {
      const std::string body = job.cte ? cte_xml(job.number, cnpj[job.token]) : mdfe_xml(job.number, cnpj[job.token]);
      job.answer = ws.post(job.cte ? "/transmite-cte" : "/transmite-mdfe", body,
                           {"X-Versao-Protocolo: 2", "X-Token-Emissor: " + job.token});
    });
  for (auto& t : threads) t.join();

  std::set<std::string> protocols;
  for (const auto& job : jobs) {
    SCOPED_TRACE(job.key);
    EXPECT_EQ(job.answer.status, 200) << job.answer.body;
    EXPECT_EQ(job.answer.field("cstat"), "100") << job.answer.body;
    protocols.insert(job.answer.field("protocolo"));
    const std::string xml = decoded(job.answer.field("xml"));
    EXPECT_EQ(all_of(xml, "Id=\"(?:CTe|MDFe)([0-9]{44})\""), std::vector<std::string>{job.key});
    const std::string file = job.key + (job.cte ? "-cte.xml" : "-mdfe.xml");
    for (const auto& token : k_tokens)
      EXPECT_EQ(fs::exists(ws->xml_dir(token) / file), token == job.token) << token;
    EXPECT_EQ(test::read_file(ws->xml_dir(job.token) / file), xml);
  }
  // Five documents and five batches, each with its own exchange files.
  for (const auto& token : k_tokens) {
    EXPECT_EQ(files_ending(ws->xml_dir(token), "-cte.xml") + files_ending(ws->xml_dir(token), "-mdfe.xml"), 5)
        << token;
    EXPECT_EQ(files_ending(ws->xml_dir(token), "-env-lot.xml"), 5) << token;
  }
  // One submission per document, each authorized with a protocol of its own.
  EXPECT_EQ(requests("/cte/CTeRecepcao ") + requests("/mdfe/MDFeRecepcaoSinc "), 20);
  EXPECT_EQ(protocols.size(), 20u);

  // Then a correction letter for every CT-e at once: each answer carries its
  // own key's event and a PDF. The 3.00 documents' events go in layout 3.00
  // (4.00 refuses cancelling a CT-e that has a correction letter).
  threads.clear();
  std::map<std::string, HttpRun> letters;
  std::mutex guard;
  for (const auto& job : jobs) {
    if (!job.cte) continue;
    threads.emplace_back([&ws = *ws, &job, &letters, &guard] {
      const nlohmann::json carta = {
          {"nSeqEvento", 1},
          {"cte", util::base64_encode(test::read_file(ws.xml_dir(job.token) / (job.key + "-cte.xml")))},
          {"correcoes", {{"compl", "xObs", "CARTA DE " + job.token}}}};
      HttpRun run =
          ws.post("/carta-correcao-cte", carta.dump(), {"X-Token-Emissor: " + job.token, "X-Versao-CTe: 3.00"});
      const std::lock_guard lock(guard);
      letters[job.key] = std::move(run);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(letters.size(), 16u);
  for (const auto& [key, run] : letters) {
    SCOPED_TRACE(key);
    EXPECT_EQ(run.field("cstat"), "135") << run.body;
    const std::string evento = decoded(run.field("xml"));
    EXPECT_EQ(all_of(evento, "<chCTe>([0-9]{44})</chCTe>"), (std::vector<std::string>{key, key}));
    EXPECT_EQ(decoded(run.field("pdf")).rfind("%PDF-", 0), 0u);
  }

  // Then every CT-e cancelled at once from its document: each event is
  // answered for its own key and kept in its own emitter's folder.
  threads.clear();
  std::map<std::string, HttpRun> cancelled;
  for (const auto& job : jobs) {
    if (!job.cte) continue;
    threads.emplace_back([&ws = *ws, &job, &cancelled, &guard] {
      const std::string body = test::read_file(ws.xml_dir(job.token) / (job.key + "-cte.xml"));
      HttpRun run = ws.post("/cancela-cte?justificativa=Cancelamento%20em%20lote%20de%20teste", body,
                            {"X-Token-Emissor: " + job.token, "X-Versao-CTe: 3.00"});
      const std::lock_guard lock(guard);
      cancelled[job.key] = std::move(run);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(cancelled.size(), 16u);
  for (const auto& job : jobs) {
    if (!job.cte) continue;
    SCOPED_TRACE(job.key);
    EXPECT_EQ(cancelled[job.key].field("cstat"), "135") << cancelled[job.key].body;
    const std::string file = "110111" + job.key + "01-procEventoCTe.xml";
    for (const auto& token : k_tokens)
      EXPECT_EQ(fs::exists(ws->xml_dir(token) / "eventos" / file), token == job.token) << token;
  }
}

} // namespace
