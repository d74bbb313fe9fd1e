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
using e2e::replace_all;
using e2e::sample;

// Expected value where a run must not have the field at all; CLI and HTTP field() results are
// compared with it.
constexpr const char* k_absent = "<absent>";
// First line of every command-line run of this workspace, checked as lines[0].
constexpr const char* k_banner = "Emissor: E2E Ambiente: Homologacao";

// A test PKI, one simulator and one workspace pointing at it.
class QueriesE2E : public e2e::SimE2E {
protected:
  // Requests the simulator answered so far (one log line each).
  int sim_requests() const {
    // The leading "\n" lets a POST on the very first log line count like the others, since only
    // "\nPOST " is searched; resuming at at + 1 counts each such line once.
    const std::string log = "\n" + sim->log();
    int n = 0;
    for (size_t at = log.find("\nPOST "); at != std::string::npos; at = log.find("\nPOST ", at + 1)) ++n;
    return n;
  }

};

// Date-time fields print as "dd/mm/yyyy hh:nn:ss" (a bare date at midnight).
bool is_br_datetime(const std::string& s) {
  // regex_match needs the whole string to fit, so a two-digit year or trailing text fails, while a
  // date alone without the time passes.
  static const std::regex k_dt(R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?)");
  return std::regex_match(s, k_dt);
}

// --- Service status and taxpayer registry ------------------------------------------

TEST_F(QueriesE2E, ServiceStatusAndRegistryThroughCommandLineAndHttp) {
  // No options: the simulator gives its default answers (cStat 107 for status).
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
    // The CLI prints eight lines: the banner, the progress line, then six fields; the ASSERT keeps
    // the index checks below in range.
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

    // The same command over HTTP answers with lowercase field names and, on success, no "error"
    // field.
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
  // The record is compared as a whole, so an added, missing or reordered field fails.
  EXPECT_EQ(cnpj.lines, k_record) << cnpj.text();

  // 14 characters ask by CNPJ, anything else by CPF (the request kept in the
  // emitter's folder shows which; requests of one second get "-2", "-3" ...).
  const auto requests_naming = [&](const std::string& element) {
    // Counts the saved registry requests in the emitter's folder (14-digit name, "-ped-cad",
    // optional "-n") whose text contains `element`; counting rather than expecting one file also
    // covers requests made in the same second.
    int n = 0;
    for (const auto& f : fs::directory_iterator(ws->xml_dir()))
      if (std::regex_match(f.path().filename().string(), std::regex("[0-9]{14}-ped-cad(-[0-9]+)?\\.xml")) &&
          test::read_file(f.path()).find(element) != std::string::npos)
        ++n;
    return n;
  };
  EXPECT_EQ(requests_naming("<CNPJ>11222333000181</CNPJ>"), 1);
  // An 11-digit document is asked by CPF, and exactly one saved request carries the CPF element.
  const CliRun cpf = ws->cli({"consulta-cadastro-nfe", "12345678909", "SP"});
  EXPECT_EQ(cpf.field("Motivo"), "Consulta cadastro com uma ocorrência") << cpf.text();
  EXPECT_EQ(requests_naming("<CPF>12345678909</CPF>"), 1);

  // Wrong check digits: an Error, and nothing is asked.
  const CliRun wrong = ws->cli({"consulta-cadastro-nfe", "11222333000180", "SP"});
  EXPECT_EQ(
      wrong.field("Error"),
      "CNPJ/CPF \"11222333000180\" inválido: confira os dígitos verificadores (nada foi enviado)")
      << wrong.text();
  // No saved request mentions the refused number, which shows nothing was sent.
  EXPECT_EQ(requests_naming("11222333000180"), 0);
  // An answer without a record: only the reason. An alphanumeric CNPJ goes
  // out, and the registry's schema (numeric CNPJ only) refuses it.
  const std::string k_falha_schema = "Rejeição: Falha no schema XML";
  // The lowercase alphanumeric CNPJ is sent; the answer has no record, so only the banner and the
  // Motivo line are printed.
  const CliRun none = ws->cli({"consulta-cadastro-nfe", "12abc34501de35", "SP"});
  ASSERT_EQ(none.lines.size(), 2u) << none.text();
  EXPECT_EQ(none.lines[1].rfind("Motivo: " + k_falha_schema, 0), 0u) << none.text();

  // Registry, CT-e engine: four log lines and no field.
  const CliRun cte = ws->cli({"consulta-cadastro-cte", "11222333000181", "SP"});
  EXPECT_EQ(cte.lines, (std::vector<std::string>{k_banner, "Motivo     : Consulta cadastro com uma ocorrência",
                                                 "Nome       : CONTRIBUINTE SIMULADO LTDA",
                                                 "IndCredCTe : a SEFAZ não fornece a informação.",
                                                 "Situacao   : Habilitado."}))
      << cte.text();
  const CliRun cte_wrong = ws->cli({"consulta-cadastro-cte", "11222333000180", "SP"});
  EXPECT_NE(cte_wrong.field("Error").find("inválido"), std::string::npos) << cte_wrong.text();
  const CliRun cte_none = ws->cli({"consulta-cadastro-cte", "12ABC34501DE35", "SP"});
  // Unlike the NF-e engine, the CT-e engine still prints its three field labels with empty values
  // when there is no record, hence five lines.
  ASSERT_EQ(cte_none.lines.size(), 5u) << cte_none.text();
  EXPECT_EQ(cte_none.lines[1].rfind("Motivo     : " + k_falha_schema, 0), 0u) << cte_none.text();
  EXPECT_EQ(std::vector<std::string>(cte_none.lines.begin() + 2, cte_none.lines.end()),
            (std::vector<std::string>{"Nome       : ", "IndCredCTe : ", "Situacao   : "}))
      << cte_none.text();

  // The same over HTTP: query values are the arguments in order.
  const HttpRun nfe_http = ws->get("/consulta-cadastro-nfe?doc=11222333000181&uf=SP");
  EXPECT_EQ(nfe_http.status, 200);
  EXPECT_EQ(nfe_http.field("nome"), "CONTRIBUINTE SIMULADO LTDA") << nfe_http.body;
  EXPECT_EQ(nfe_http.field("cep"), "1001000");
  EXPECT_EQ(nfe_http.field("situacao"), "Habilitado.");
  EXPECT_NE(
      ws->get("/consulta-cadastro-nfe?doc=11222333000180&uf=SP").field("error").find("inválido"),
      std::string::npos);
  const HttpRun cte_http = ws->get("/consulta-cadastro-cte?doc=11222333000181&uf=SP");
  EXPECT_EQ(cte_http.status, 200);
  // Over HTTP the CT-e registry returns an empty JSON object; its lines go only to the server log,
  // checked next.
  EXPECT_EQ(cte_http.json, nlohmann::json::object()) << cte_http.body;
  EXPECT_NE(ws->server_log().find("Nome       : CONTRIBUINTE SIMULADO LTDA"), std::string::npos);
}

// --- Situation of a document by its access key --------------------------------------

constexpr const char* k_cte_sample = "derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml";
// Each key is the one inside the sample beside it; replace_all swaps it out to make further seeded
// documents.
constexpr const char* k_cte_key = "41181028796029000140570260000000081486169211";
constexpr const char* k_mdfe_sample = "derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml";
constexpr const char* k_mdfe_key = "24201201243220000109580010000010891973448530";
constexpr const char* k_nfe_sample = "nfe-procNFe-4.00.xml";
constexpr const char* k_nfe_key = "43180906929383000163550010000000261000010301";

// One event of proc_evento: the evento half is built from tpEvento, nSeq and detail, the
// registration half from xEvento, dhRegEvento and nProt.
struct Event {
  const char* tpEvento;
  int nSeq;
  const char* detail; // content of detEvento
  const char* xEvento;
  const char* dhRegEvento;
  const char* nProt;
};

// A registered event (procEventoCTe / procEventoMDFe) of document `key`.
std::string proc_evento(const std::string& model, const std::string& key, const Event& e) {
  // Any model other than "CTe" gets the MDF-e namespace and, below, the "MDF-e" wording.
  const std::string ns = model == "CTe" ? "http://www.portalfiscal.inf.br/cte" : "http://www.portalfiscal.inf.br/mdfe";
  const std::string seq = std::to_string(e.nSeq);
  // The Id uses a two-digit sequence (nSeq 1 gives "01") while nSeqEvento keeps "1".
  const std::string seq2 = (e.nSeq < 10 ? "0" : "") + seq;
  const std::string ch = "ch" + model;
  // cOrgao is the key's first two characters and CNPJ its 14 characters from index 6; dhEvento is
  // dhRegEvento with characters 17–18 replaced, so a registration at 10:00:05 gives an event at
  // 10:00:00. The registration always has cStat 135.
  return "<procEvento" + model + " xmlns=\"" + ns + "\" versao=\"3.00\"><evento" + model +
         " versao=\"3.00\"><infEvento Id=\"ID" + e.tpEvento + key + seq2 + "\"><cOrgao>" + key.substr(0, 2) +
         "</cOrgao><tpAmb>2</tpAmb><CNPJ>" + key.substr(6, 14) + "</CNPJ><" + ch + ">" + key + "</" + ch +
         "><dhEvento>" + std::string(e.dhRegEvento).replace(17, 2, "00") + "</dhEvento><tpEvento>" + e.tpEvento +
         "</tpEvento><nSeqEvento>" + seq + "</nSeqEvento><detEvento versaoEvento=\"3.00\">" + e.detail +
         "</detEvento></infEvento></evento" + model + "><retEvento" + model +
         " versao=\"3.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SIM</verAplic><cOrgao>" + key.substr(0, 2) +
         "</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a " + (model == "CTe" ? "CT-e" : "MDF-e") +
         "</xMotivo><" + ch + ">" + key + "</" + ch + "><tpEvento>" + e.tpEvento + "</tpEvento><xEvento>" + e.xEvento +
         "</xEvento><nSeqEvento>" + seq + "</nSeqEvento><dhRegEvento>" + e.dhRegEvento + "</dhRegEvento><nProt>" +
         e.nProt + "</nProt></infEvento></retEvento" + model + "></procEvento" + model + ">";
}

// Its nProt is the authorised CT-e's protocol in the cases table below.
constexpr const char* k_canc_cte =
    "<evCancCTe><descEvento>Cancelamento</descEvento><nProt>141180000090673</nProt>"
    "<xJust>Cancelamento para teste de consulta</xJust></evCancCTe>";
// Shared by both correction letters, which differ only in nSeq, time and protocol.
constexpr const char* k_cce_cte =
    "<evCCeCTe><descEvento>Carta de Correcao</descEvento><infCorrecao><grupoAlterado>compl</grupoAlterado>"
    "<campoAlterado>xObs</campoAlterado><valorAlterado>Nova observacao</valorAlterado></infCorrecao>"
    "<xCondUso>A Carta de Correcao e disciplinada pelo Art. 58-B do CONVENIO/SINIEF 06/89: Fica permitida a "
    "utilizacao de carta de correcao, para regularizacao de erro ocorrido na emissao de documentos fiscais "
    "relativos a prestacao de servico de transporte, desde que o erro nao esteja relacionado com: I - as "
    "variaveis que determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, "
    "quantidade, valor da prestacao;II - a correcao de dados cadastrais que implique mudanca do emitente, "
    "tomador, remetente ou do destinatario;III - a data de emissao ou de saida.</xCondUso></evCCeCTe>";
// Its dtEnc, cUF and cMun reappear in "Evento 1" of the closed MDF-e query.
constexpr const char* k_enc_mdfe =
    "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>924200000006190</nProt><dtEnc>2020-12-17</dtEnc>"
    "<cUF>24</cUF><cMun>2408102</cMun></evEncMDFe>";
constexpr const char* k_canc_mdfe =
    "<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>924200000006190</nProt>"
    "<xJust>Cancelamento para teste de consulta</xJust></evCancMDFe>";

TEST_F(QueriesE2E, SituationByKeyAndNFeFileThroughCommandLineAndHttp) {
  // Authorised documents, a cancelled CT-e whose correction letter came
  // before the cancellation and one whose letter came after it, a closed and
  // a cancelled MDF-e, and an NF-e whose returned digest differs from its own.
  const std::string cte_canc_last = e2e::with_number(k_cte_key, 9001);
  const std::string cte_canc_first = e2e::with_number(k_cte_key, 9002);
  const std::string mdfe_closed = e2e::with_number(k_mdfe_key, 9001);
  const std::string mdfe_canc = e2e::with_number(k_mdfe_key, 9002);
  const std::string nfe_other = e2e::with_number(k_nfe_key, 27);
  const std::string cte = sample(k_cte_sample), mdfe = sample(k_mdfe_sample), nfe = sample(k_nfe_sample);
  // The NF-e copy gets the new key, number 27 and a cDV taken from the new key's last character
  // (index 43), so the document agrees with its key.
  const std::string nfe_other_doc =
      replace_all(replace_all(replace_all(nfe, k_nfe_key, nfe_other), "<nNF>26</nNF>", "<nNF>27</nNF>"),
                  "<cDV>1</cDV>", "<cDV>" + nfe_other.substr(43) + "</cDV>");
  // One letter is registered before the cancellation and one after it; both cancelled CT-e cases
  // below expect cStat 101 with the cancellation's protocol, so a later letter does not hide the
  // cancellation.
  const Event canc_cte{"110111", 1, k_canc_cte, "Cancelamento", "2018-11-05T10:00:05-03:00", "141180000099001"};
  const Event cce_before{"110110", 1, k_cce_cte, "Carta de Correcao", "2018-11-04T09:00:05-03:00", "141180000099002"};
  const Event cce_after{"110110", 2, k_cce_cte, "Carta de Correcao", "2018-11-06T09:00:05-03:00", "141180000099003"};
  const Event enc_mdfe{"110112", 1, k_enc_mdfe, "Encerramento", "2020-12-17T10:00:05-03:00", "924200000007001"};
  const Event canc_mdfe{"110111", 1, k_canc_mdfe, "Cancelamento", "2020-12-18T08:30:05-03:00", "924200000007002"};
  // The seed files for cte2 and cte3 also list the letter and the cancellation in opposite orders.
  const std::vector<std::string> seeds = {
      write("seed/cte.xml", cte),
      write("seed/cte2.xml", replace_all(cte, k_cte_key, cte_canc_last)),
      write("seed/cte2-cce.xml", proc_evento("CTe", cte_canc_last, cce_before)),
      write("seed/cte2-canc.xml", proc_evento("CTe", cte_canc_last, canc_cte)),
      write("seed/cte3.xml", replace_all(cte, k_cte_key, cte_canc_first)),
      write("seed/cte3-canc.xml", proc_evento("CTe", cte_canc_first, canc_cte)),
      write("seed/cte3-cce.xml", proc_evento("CTe", cte_canc_first, cce_after)),
      write("seed/mdfe.xml", mdfe),
      write("seed/mdfe2.xml", replace_all(mdfe, k_mdfe_key, mdfe_closed)),
      write("seed/mdfe2-enc.xml", proc_evento("MDFe", mdfe_closed, enc_mdfe)),
      write("seed/mdfe3.xml", replace_all(mdfe, k_mdfe_key, mdfe_canc)),
      write("seed/mdfe3-canc.xml", proc_evento("MDFe", mdfe_canc, canc_mdfe)),
      write("seed/nfe.xml", nfe),
      write("seed/nfe2.xml", replace_all(nfe_other_doc, "<digVal>Hwr3X8T6PR7EUzdSHZYeHpn14e4=</digVal>",
                                         "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal>")),
  };
  std::vector<std::string> options;
  // Each seed becomes a "--seed <path>" pair for the simulator.
  for (const auto& s : seeds) options.insert(options.end(), {"--seed", s});
  start(options);

  const struct {
    const char* why;
    std::vector<std::string> args;
    const char* cStat;
    const char* xMotivo;
    const char* Protocolo;
    const char* DhRecbto;
    const char* digVal;
  } k_cases[] = {
      {"authorised CT-e", {"consulta-cte", k_cte_key}, "100", "Autorizado o uso do CT-e", "141180000090673",
       "31/10/2018 17:47:28", "pM+XzX/BXXqXZ8AWf2eaYTC/NuM="},
      {"cancellation after a correction letter", {"consulta-cte", cte_canc_last}, "101",
       "Cancelamento de CT-e homologado", "141180000099001", "05/11/2018 10:00:05", "pM+XzX/BXXqXZ8AWf2eaYTC/NuM="},
      {"correction letter after the cancellation", {"consulta-cte", cte_canc_first}, "101",
       "Cancelamento de CT-e homologado", "141180000099001", "05/11/2018 10:00:05", "pM+XzX/BXXqXZ8AWf2eaYTC/NuM="},
      {"unknown CT-e", {"consulta-cte", e2e::with_number(k_cte_key, 9999)}, "217",
       "Rejeição: CT-e não consta na base de dados da SEFAZ", k_absent, k_absent, k_absent},
      {"authorised MDF-e", {"consulta-mdfe", k_mdfe_key}, "100", "Autorizado o uso do MDF-e", "924200000006190",
       "16/12/2020 11:26:28", "1rr3VzbMYN7vjhRvg21y0eMm/fU="},
      {"cancelled MDF-e", {"consulta-mdfe", mdfe_canc}, "101", "Cancelamento de MDF-e homologado", "924200000007002",
       "18/12/2020 08:30:05", "1rr3VzbMYN7vjhRvg21y0eMm/fU="},
      {"unknown MDF-e", {"consulta-mdfe", e2e::with_number(k_mdfe_key, 9999)}, "217",
       "Rejeição: MDF-e não consta na base de dados da SEFAZ", k_absent, k_absent, k_absent},
      {"authorised NF-e by key", {"consulta-nfe", k_nfe_key}, "100", "Autorizado o uso da NF-e", "143180006932433",
       "25/09/2018 16:21:05", "Hwr3X8T6PR7EUzdSHZYeHpn14e4="},
      {"key with blanks around it", {"consulta-nfe", std::string(" ") + k_nfe_key + " "}, "100",
       "Autorizado o uso da NF-e", "143180006932433", "25/09/2018 16:21:05", "Hwr3X8T6PR7EUzdSHZYeHpn14e4="},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const CliRun run = ws->cli(c.args);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.field("Error"), k_absent) << run.text();
    EXPECT_EQ(run.field("cStat"), c.cStat) << run.text();
    EXPECT_EQ(run.field("xMotivo"), c.xMotivo);
    EXPECT_EQ(run.field("Protocolo"), c.Protocolo);
    EXPECT_EQ(run.field("DhRecbto"), c.DhRecbto);
    EXPECT_EQ(run.field("digVal"), c.digVal);

    const std::string command = c.args[0];
    // Blanks are escaped as %20 so the blank-padded key reaches the server as typed and must be
    // trimmed there too.
    const HttpRun http = ws->get("/" + command + "?chave=" + replace_all(c.args[1], " ", "%20"));
    EXPECT_EQ(http.status, 200) << http.body;
    EXPECT_EQ(http.field("cstat"), c.cStat) << http.body;
    EXPECT_EQ(http.field("xmotivo"), c.xMotivo);
    EXPECT_EQ(http.field("protocolo"), c.Protocolo);
    EXPECT_EQ(http.field("dhrecbto"), c.DhRecbto);
    EXPECT_EQ(http.field("digval"), c.digVal);
  }

  // The MDF-e query lists the events returned with the situation.
  const CliRun closed = ws->cli({"consulta-mdfe", mdfe_closed});
  // The closing event makes the situation 132, not 100.
  EXPECT_EQ(closed.field("cStat"), "132") << closed.text();
  EXPECT_EQ(closed.field("xMotivo"), "Encerramento de MDF-e homologado");
  EXPECT_EQ(closed.field("Evento 1"), "Data: 17/12/2020 10:00:00 Desc: Encerramento cOrgao: 24 cUF: 24 cMun: 2408102");
  EXPECT_TRUE(closed.has_line("Consultando MDF-e " + mdfe_closed)) << closed.text();
  // A closed MDF-e still answers the authorisation protocol its answer carries.
  EXPECT_EQ(closed.field("Protocolo"), "924200000006190");
  EXPECT_EQ(closed.field("DhRecbto"), "16/12/2020 11:26:28");
  const HttpRun closed_http = ws->get("/consulta-mdfe?chave=" + mdfe_closed);
  EXPECT_EQ(closed_http.field("evento_1"),
            "Data: 17/12/2020 10:00:00 Desc: Encerramento cOrgao: 24 cUF: 24 cMun: 2408102");
  EXPECT_EQ(closed_http.field("protocolo"), "924200000006190") << closed_http.body;
  EXPECT_EQ(closed_http.field("dhrecbto"), "16/12/2020 11:26:28");

  // NF-e by file: the document is saved with the returned protocol under its
  // key, whatever the file was called.
  const fs::path nota = ws->dir() / "nota-autorizada.xml";
  std::ofstream(nota) << nfe;
  const CliRun by_file = ws->cli({"consulta-nfe", nota.string()});
  EXPECT_TRUE(by_file.has_line("Consultando NF-e 26 série 1")) << by_file.text();
  EXPECT_EQ(by_file.field("cStat"), "100");
  EXPECT_EQ(by_file.field("Protocolo"), "143180006932433");
  EXPECT_EQ(by_file.field("digVal"), "Hwr3X8T6PR7EUzdSHZYeHpn14e4=");
  std::vector<fs::path> saved;
  // The whole workspace is searched, so exactly one "<key>-nfe.xml" anywhere proves the file name
  // came from the key, not from nota-autorizada.xml.
  for (const auto& f : fs::recursive_directory_iterator(ws->dir()))
    if (f.path().filename() == std::string(k_nfe_key) + "-nfe.xml") saved.push_back(f.path());
  ASSERT_EQ(saved.size(), 1u) << by_file.text();
  const std::string proc = test::read_file(saved[0]);
  EXPECT_NE(proc.find("<nfeProc"), std::string::npos) << proc.substr(0, 300);
  EXPECT_NE(proc.find("<nProt>143180006932433</nProt>"), std::string::npos);
  EXPECT_NE(proc.find("<infNFe Id=\"NFe" + std::string(k_nfe_key) + "\""), std::string::npos);

  // A returned digest that differs from the document's own fails the query.
  const fs::path other = ws->dir() / "nota-divergente.xml";
  std::ofstream(other) << nfe_other_doc;
  const CliRun mismatch = ws->cli({"consulta-nfe", other.string()});
  // The mismatch is reported in the Error field; the exit code stays 0.
  EXPECT_EQ(mismatch.exit_code, 0);
  EXPECT_NE(mismatch.field("Error").find("DigestValue do documento " + nfe_other + " não confere."), std::string::npos)
      << mismatch.text();

  // A key with a wrong check digit is refused before anything is sent.
  const int before = sim_requests();
  for (const auto& [command, key] : {std::pair<std::string, std::string>{"consulta-cte", k_cte_key},
                                     {"consulta-mdfe", k_mdfe_key},
                                     {"consulta-nfe", k_nfe_key}}) {
    SCOPED_TRACE(command);
    std::string bad = key;
    // The last digit is moved on by one, with '9' wrapping to '0', so the key keeps its length and
    // digits but its check digit no longer fits.
    bad.back() = bad.back() == '9' ? '0' : static_cast<char>(bad.back() + 1);
    const std::string refusal = "Chave \"" + bad + "\" inválida.";
    const CliRun run = ws->cli({command, bad});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.field("Error"), refusal) << run.text();
    const HttpRun http = ws->get("/" + command + "?chave=" + bad);
    // Over HTTP the same refusal comes back with status 500.
    EXPECT_EQ(http.status, 500);
    EXPECT_EQ(http.field("error"), refusal) << http.body;
  }
  // The simulator's request count is unchanged, so neither the CLI nor the HTTP runs sent
  // anything.
  EXPECT_EQ(sim_requests(), before);
}

// --- The transport module ----------------------------------------------------------

// The HTTPS transport is a module loaded by the first exchange: without it a
// status reports the missing file and sends nothing; it is found beside the
// executable and in ../lib/sefaz-monitor as installed.
TEST_F(QueriesE2E, TransportModuleIsFoundBesideOrInTheLibraryFolder) {
  start({});
  const fs::path beside = ws->dir() / "sefaz-monitor-https.so";
  const fs::path installed = ws->dir().parent_path() / "lib" / "sefaz-monitor" / "sefaz-monitor-https.so";
  fs::create_directories(installed.parent_path());
  const fs::path kept = ws->dir().parent_path() / "sefaz-monitor-https.so";
  // The module is moved out of both searched places so the "no module" case finds none; it is
  // restored at the end.
  fs::rename(beside, kept);
  const struct {
    const char* why;
    const fs::path* module; // where the module is; null: nowhere
  } k_cases[] = {
      {"no module", nullptr},
      {"installed library folder", &installed},
      {"beside the executable", &beside},
  };
  // Cases run in table order; each copy is removed after its case, so every case sees the module
  // only where it says.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    if (c.module) fs::copy_file(kept, *c.module, fs::copy_options::overwrite_existing);
    const int before = sim_requests();
    const CliRun run = ws->cli({"status-sefaz-cte"});
    EXPECT_EQ(run.exit_code, 0) << run.text();
    if (c.module) {
      EXPECT_EQ(run.field("cStat"), "107") << run.text();
      EXPECT_EQ(sim_requests(), before + 1);
    } else {
      // The error names the path beside the executable, even though the library folder is searched
      // as well.
      EXPECT_NE(run.field("Error").find("Módulo de transporte HTTPS não carregado (" + beside.string() +
                                        "): arquivo não encontrado"),
                std::string::npos)
          << run.text();
      EXPECT_EQ(run.field("cStat"), k_absent);
      // Without the module nothing reaches the simulator.
      EXPECT_EQ(sim_requests(), before);
    }
    if (c.module) fs::remove(*c.module);
  }
  fs::rename(kept, beside);
}

// --- Unavailable or misbehaving authorisers --------------------------------------------

TEST_F(QueriesE2E, FaultProfilesGiveTheirErrorTextAndNothingCrashes) {
  // The status query puts this text before the transport's error; the situation and registry
  // queries start their Error with "\n" and the transport's text instead.
  const std::string status_prefix = "WebService Consulta Status serviço:\n- Inativo ou Inoperante tente novamente.\n";
  const struct {
    const char* why;
    std::vector<std::string> options;
    // Start of "Error" for status-sefaz-cte and for consulta-cte (the
    // situation query adds nothing before the transport's text); empty when
    // the answer is a SEFAZ status instead.
    std::string error;
    const char* cStat;
  } k_cases[] = {
      {"HTTP 500 with a SOAP fault", {"--profile", "http500"}, "Erro Interno: 0\nErro HTTP: 500\nURL: https://", ""},
      {"an answer that is not XML", {"--profile", "garbage"},
       "Erro ao obter resposta do webservice.\nService Unavailable - Zero size object", ""},
      {"connection reset without an answer", {"--profile", "drop"}, "Erro Interno: 56\nErro HTTP: 0\nURL: https://", ""},
      // The client waits TimeOut (5000 ms) for an answer that comes after 8 s.
      {"answer later than the time-out", {"--profile", "slow", "--delay-ms", "8000"},
       "Erro Interno: 28\nErro HTTP: 0\nURL: https://", ""},
      {"every request rejected", {"--profile", "reject"}, "", "999"},
      {"CT-e status 113 is reported like any other", {"--status-cstat", "113"}, "", "113"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // Each case starts the simulator again with its own options.
    start(c.options);
    const CliRun status = ws->cli({"status-sefaz-cte"});
    EXPECT_EQ(status.exit_code, 0) << status.text();
    const HttpRun http = ws->get("/status-sefaz-cte");
    if (!c.error.empty()) {
      EXPECT_EQ(status.field("Error").rfind(status_prefix + c.error, 0), 0u) << status.text();
      EXPECT_EQ(status.field("cStat"), k_absent);
      EXPECT_EQ(http.status, 500) << http.body;
      // The HTTP error text is compared after turning CRLF into LF.
      EXPECT_EQ(replace_all(http.field("error"), "\r\n", "\n").rfind(status_prefix + c.error, 0), 0u) << http.body;
    } else {
      EXPECT_EQ(status.field("Error"), k_absent) << status.text();
      EXPECT_EQ(status.field("cStat"), c.cStat);
      EXPECT_EQ(http.status, 200) << http.body;
      EXPECT_EQ(http.field("cstat"), c.cStat) << http.body;
    }
    if (std::string(c.why).find("time-out") != std::string::npos) continue; // one slow exchange each way is enough

    const CliRun situation = ws->cli({"consulta-cte", k_cte_key});
    const CliRun registry = ws->cli({"consulta-cadastro-nfe", "11222333000181", "SP"});
    if (!c.error.empty()) {
      EXPECT_EQ(situation.field("Error").rfind("\n" + c.error, 0), 0u) << situation.text();
      EXPECT_EQ(registry.field("Error").rfind("\n" + c.error, 0), 0u) << registry.text();
    } else if (std::string(c.cStat) == "999") {
      EXPECT_EQ(situation.field("cStat"), "999") << situation.text();
      EXPECT_EQ(situation.field("xMotivo"), "Rejeição: Erro não catalogado");
      EXPECT_EQ(registry.lines, (std::vector<std::string>{k_banner, "Motivo: Rejeição: Erro não catalogado"}));
    }
    // The server is still there after the failure.
    EXPECT_EQ(ws->get("/versao").field("versao"), "2.0.20.0");
  }

  // Status 113 comes with its observation; the MDF-e service answers it too.
  const CliRun mdfe = ws->cli({"status-sefaz-mdfe"});
  EXPECT_EQ(mdfe.field("cStat"), "113") << mdfe.text();
  EXPECT_EQ(mdfe.field("xObs"), "Situação escolhida na partida do simulador (--status-cstat)");
  EXPECT_EQ(mdfe.field("Error"), k_absent);
}

} // namespace
