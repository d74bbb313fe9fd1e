// The records of what the tax authority holds, end to end (command line and
// HTTP against sefaz-sim): a situation answer with the nested protocol
// wrapper, the CT-e OS reception, refusals that must not replace an
// authorization record, and the recovery of an authorization that could not
// be saved (full disk, a crash between the answer and the rename).

#include "e2e/sim_workspace.hpp"
#include "util/base64.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>

namespace fs = std::filesystem;

namespace {

using e2e::CliRun;
using e2e::count;
using e2e::first;
using e2e::HttpRun;
using e2e::Workspace;
using e2e::replace_all;
using e2e::digits9;
using e2e::decoded;
using e2e::sample;

constexpr const char* k_absent = "<absent>";
constexpr const char* k_cnpj = "11222333000181"; // the test PKI's client certificate
const std::vector<std::string> k_documento = {"X-Versao-Protocolo: 2"};

fs::path schema(const std::string& relative) { return test::shared_dir() / "schemas" / relative; }

std::string cte_xml(int n) {
  return replace_all(replace_all(sample("cte-rodoviario-nao-assinado.xml"), "78408960000182", k_cnpj),
                     "<nCT>4</nCT>", "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string cte_key(int n) { return e2e::with_check_digit("431201" + std::string(k_cnpj) + "57001" + digits9(n) + "100000004"); }
std::string mdfe_xml(int n) {
  return replace_all(replace_all(sample("mdfe-rodoviario-nao-assinado.xml"), "76676436000167", k_cnpj),
                     "<nMDF>50000</nMDF>", "<nMDF>" + std::to_string(n) + "</nMDF>");
}
std::string mdfe_key(int n) { return e2e::with_check_digit("411908" + std::string(k_cnpj) + "58001" + digits9(n) + "100043755"); }
// The CT-e OS sample (model 67, rodoOS) as a document of the test emitter.
std::string cteos_xml(int n) {
  return replace_all(replace_all(sample("cteOS-nao-assinado.xml"), "99999999999999", k_cnpj), "<nCT>1</nCT>",
                     "<nCT>" + std::to_string(n) + "</nCT>");
}
std::string cteos_key(int n) { return e2e::with_check_digit("411708" + std::string(k_cnpj) + "67001" + digits9(n) + "100004403"); }

class RegistrosE2E : public e2e::SimE2E {
protected:
  int requests(const std::string& path) const { return count("\n" + sim->log(), "\nPOST " + path); }
  std::string stored(const std::string& key, const char* kind) const {
    const fs::path file = ws->xml_dir() / (key + "-" + kind + ".xml");
    return fs::exists(file) ? test::read_file(file) : std::string();
  }
  // Whether `xml` passes the official schema `xsd` (errors in the failure message).
  static ::testing::AssertionResult valid(const std::string& xml, const std::string& xsd) {
    std::string errors;
    if (simtest::validates(xml, schema(xsd), &errors)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << xsd << ": " << errors << "\n" << xml.substr(0, 400);
  }
};

// A situation answered with <protCTe><protCTe><infProt> (the official
// retConsSit* schemas allow it) leaves a processed document with exactly one
// protocol element, valid against its schema.
TEST_F(RegistrosE2E, NestedProtocolWrapperLeavesAValidProcessedDocument) {
  start({"--nested-protocol"});
  const CliRun cte = ws->cli({"transmite-cte-xml", write("cte.xml", cte_xml(1)).string()});
  ASSERT_EQ(cte.field("cStat"), "100") << cte.text();
  const HttpRun mdfe = ws->post("/transmite-mdfe", mdfe_xml(1), k_documento);
  ASSERT_EQ(mdfe.field("cstat"), "100") << mdfe.body;

  // Command line: the situation of the stored CT-e, which the answer rewrites.
  const fs::path cte_file = ws->xml_dir() / (cte_key(1) + "-cte.xml");
  const CliRun query = ws->cli({"consulta-cte", cte_file.string()});
  EXPECT_EQ(query.field("cStat"), "100") << query.text();
  EXPECT_EQ(query.field("Protocolo"), cte.field("Protocolo"));
  const std::string proc_cte = stored(cte_key(1), "cte");
  EXPECT_EQ(count(proc_cte, "<protCTe"), 1) << proc_cte;
  EXPECT_EQ(count(proc_cte, "<infProt"), 1);
  EXPECT_TRUE(valid(proc_cte, "CTe/procCTe_v3.00.xsd"));

  // HTTP: the situation of the processed MDF-e sent in the body.
  const HttpRun situation = ws->post("/consulta-mdfe", stored(mdfe_key(1), "mdfe"), k_documento);
  EXPECT_EQ(situation.status, 200) << situation.body;
  EXPECT_EQ(situation.field("cstat"), "100") << situation.body;
  const std::string answered = decoded(situation.field("xml"));
  EXPECT_EQ(count(answered, "<protMDFe"), 1) << answered;
  EXPECT_TRUE(valid(answered, "MDFe/procMDFe_v3.00.xsd"));
  const std::string proc_mdfe = stored(mdfe_key(1), "mdfe");
  EXPECT_EQ(count(proc_mdfe, "<protMDFe"), 1) << proc_mdfe;
  EXPECT_TRUE(valid(proc_mdfe, "MDFe/procMDFe_v3.00.xsd"));
  EXPECT_EQ(first(proc_mdfe, "<nProt>([0-9]+)</nProt>"), mdfe.field("protocolo"));
}

// --- MDF-e: the synchronous reception, and the batch only on request ---------------

// By default a manifest goes alone, compressed and without SOAP header, to
// MDFeRecepcaoSinc, and is answered with the same fields as by the batch;
// "Sincrono" may be written in any case. The batch reception is never called.
TEST_F(RegistrosE2E, MDFeIsAuthorizedSynchronouslyByDefault) {
  start({"--mdfe-batch-disabled"});
  const CliRun cli = ws->cli({"transmite-mdfe-xml", write("m1.xml", mdfe_xml(1)).string()});
  EXPECT_EQ(cli.field("cStat"), "100") << cli.text() << sim->log();
  EXPECT_EQ(cli.field("xMotivo"), "Autorizado o uso do MDF-e");
  EXPECT_EQ(cli.field("Protocolo").size(), 15u) << cli.text();
  EXPECT_EQ(cli.field("Error"), k_absent) << cli.text();
  const std::string proc1 = stored(mdfe_key(1), "mdfe");
  EXPECT_NE(proc1.find("<mdfeProc"), std::string::npos) << proc1.substr(0, 300);
  EXPECT_TRUE(valid(proc1, "MDFe/procMDFe_v3.00.xsd"));
  EXPECT_EQ(first(proc1, "<nProt>([0-9]+)</nProt>"), cli.field("Protocolo"));
  EXPECT_EQ(count(proc1, "<protMDFe"), 1) << proc1;

  const HttpRun http = ws->post("/transmite-mdfe", mdfe_xml(2), {"X-Versao-Protocolo: 2", "X-Modo-Envio-MDFe: SINCRONO"});
  EXPECT_EQ(http.status, 200) << http.body;
  EXPECT_EQ(http.field("cstat"), "100") << http.body;
  EXPECT_EQ(http.field("xmotivo"), "Autorizado o uso do MDF-e");
  EXPECT_EQ(http.field("protocolo").size(), 15u);
  EXPECT_EQ(decoded(http.field("xml")), stored(mdfe_key(2), "mdfe"));
  EXPECT_TRUE(valid(decoded(http.field("xml")), "MDFe/procMDFe_v3.00.xsd"));

  // The request files keep the signed manifests as sent, before compression
  // (two processes may draw the same batch number in one second: the second
  // file then takes a "-2" before ".xml").
  int pedidos = 0;
  const std::regex pedido_lote(".*-env-lot(-[0-9]+)?\\.xml");
  for (const auto& f : fs::directory_iterator(ws->xml_dir())) {
    const std::string name = f.path().filename().string();
    if (!std::regex_match(name, pedido_lote)) continue;
    ++pedidos;
    const std::string pedido = test::read_file(f.path());
    EXPECT_NE(pedido.find("<MDFe xmlns="), std::string::npos) << pedido.substr(0, 200);
  }
  EXPECT_EQ(pedidos, 2);
  EXPECT_EQ(requests("/mdfe/MDFeRecepcaoSinc "), 2) << sim->log();
  EXPECT_EQ(requests("/mdfe/MDFeRecepcao "), 0) << sim->log();
  EXPECT_EQ(requests("/mdfe/MDFeRetRecepcao "), 0) << sim->log();
  EXPECT_EQ(sim->log().find("SOAP header ignored"), std::string::npos) << sim->log();
  EXPECT_EQ(ws->cli({"consulta-mdfe", mdfe_key(1)}).field("cStat"), "100");
}

// A synchronous reception whose answer is lost is an unknown outcome (an
// Error naming the key), never sent again by itself; sent again, the
// duplicate answers the registered authorization, saved as on a first one.
TEST_F(RegistrosE2E, MDFeSyncLostAnswerIsUnknownThenRecovered) {
  start({"--profile", "lost-answer", "--lose", "1"});
  const CliRun lost = ws->cli({"transmite-mdfe-xml", write("l1.xml", mdfe_xml(1)).string()});
  EXPECT_EQ(lost.field("cStat"), k_absent) << lost.text();
  EXPECT_NE(lost.field("Error").find("Resultado desconhecido"), std::string::npos) << lost.text();
  EXPECT_NE(lost.field("Error").find(mdfe_key(1)), std::string::npos) << lost.text();
  EXPECT_EQ(requests("/mdfe/MDFeRecepcaoSinc "), 1) << sim->log();
  EXPECT_EQ(stored(mdfe_key(1), "mdfe").find("<mdfeProc"), std::string::npos);

  const HttpRun again = ws->post("/transmite-mdfe", mdfe_xml(1), k_documento);
  EXPECT_EQ(again.field("cstat"), "100") << again.body << sim->log();
  EXPECT_EQ(again.field("recuperado"), "S") << again.body;
  const std::string proc = stored(mdfe_key(1), "mdfe");
  EXPECT_EQ(decoded(again.field("xml")), proc);
  EXPECT_TRUE(valid(proc, "MDFe/procMDFe_v3.00.xsd"));
  EXPECT_EQ(first(proc, "<nProt>([0-9]+)</nProt>"), again.field("protocolo"));
  EXPECT_EQ(ws->cli({"consulta-mdfe", mdfe_key(1)}).field("Protocolo"), again.field("protocolo"));
}

// "Lote" keeps the batch path for peers that still have it; where SEFAZ
// switched it off (996) the answer is an Error saying to use "Sincrono". An
// unknown mode is an Error naming it, before anything is sent. The setting
// comes from the INI file or from the header.
TEST_F(RegistrosE2E, MDFeModeLoteAndUnknownModes) {
  start({});
  const HttpRun lote = ws->post("/transmite-mdfe", mdfe_xml(1), {"X-Versao-Protocolo: 2", "X-Modo-Envio-MDFe: Lote"});
  EXPECT_EQ(lote.field("cstat"), "100") << lote.body << sim->log();
  EXPECT_TRUE(valid(decoded(lote.field("xml")), "MDFe/procMDFe_v3.00.xsd"));
  EXPECT_EQ(requests("/mdfe/MDFeRecepcao "), 1) << sim->log();
  EXPECT_EQ(requests("/mdfe/MDFeRetRecepcao "), 1) << sim->log();
  EXPECT_EQ(requests("/mdfe/MDFeRecepcaoSinc "), 0) << sim->log();

  const HttpRun unknown = ws->post("/transmite-mdfe", mdfe_xml(2), {"X-Versao-Protocolo: 2", "X-Modo-Envio-MDFe: Assincrono"});
  EXPECT_EQ(unknown.field("cstat"), k_absent) << unknown.body;
  EXPECT_NE(unknown.field("error").find("\"Assincrono\""), std::string::npos) << unknown.body;
  EXPECT_EQ(requests("/mdfe/"), 2) << sim->log();

  start({"--mdfe-batch-disabled"});
  std::ofstream(ws->dir() / "Config.ini", std::ios::app) << "ModoEnvioMDFe=Lote\n";
  const CliRun off_cli = ws->cli({"transmite-mdfe-xml", write("m3.xml", mdfe_xml(3)).string()});
  const HttpRun off_http = ws->post("/transmite-mdfe", mdfe_xml(4), {"X-Versao-Protocolo: 2", "X-Modo-Envio-MDFe: lote"});
  for (const std::string& error : {off_cli.field("Error"), off_http.field("error")}) {
    EXPECT_NE(error.find("\"Sincrono\""), std::string::npos) << error;
    EXPECT_NE(error.find("996"), std::string::npos) << error;
  }
  EXPECT_EQ(off_cli.field("cStat"), k_absent) << off_cli.text();
  EXPECT_EQ(off_http.field("cstat"), k_absent) << off_http.body;
  EXPECT_EQ(requests("/mdfe/MDFeRecepcao "), 2) << sim->log();
  EXPECT_EQ(requests("/mdfe/MDFeRetRecepcao "), 0) << sim->log();
  EXPECT_EQ(stored(mdfe_key(3), "mdfe").find("<mdfeProc"), std::string::npos);

    std::ofstream(ws->dir() / "Config.ini") << "[Dados]\nTokenCliente=E2E\n[WebService]\nAmbiente=1\nUF=SP\nModoEnvioMDFe=Fila\n";
  const CliRun bad_ini = ws->cli({"transmite-mdfe-xml", write("m5.xml", mdfe_xml(5)).string()});
  EXPECT_NE(bad_ini.field("Error").find("\"Fila\""), std::string::npos) << bad_ini.text();
  EXPECT_EQ(requests("/mdfe/"), 2) << sim->log();
}

// A CT-e OS goes alone to its own synchronous reception (CTeRecepcaoOS,
// answered by retCTeOS) and is answered with the same fields as a CT-e.
TEST_F(RegistrosE2E, CTeOSGoesToItsOwnReception) {
  start({});
  const CliRun cli = ws->cli({"transmite-cte-xml", write("os1.xml", cteos_xml(1)).string()});
  EXPECT_EQ(cli.field("cStat"), "100") << cli.text();
  EXPECT_EQ(cli.field("xMotivo"), "Autorizado o uso do CT-e");
  EXPECT_EQ(cli.field("Protocolo").size(), 15u) << cli.text();
  const std::string proc1 = stored(cteos_key(1), "cte");
  EXPECT_NE(proc1.find("<cteOSProc"), std::string::npos) << proc1.substr(0, 300);
  EXPECT_TRUE(valid(proc1, "CTe/procCTeOS_v3.00.xsd"));
  EXPECT_EQ(first(proc1, "<nProt>([0-9]+)</nProt>"), cli.field("Protocolo"));

  const HttpRun http = ws->post("/transmite-cte", cteos_xml(2), k_documento);
  EXPECT_EQ(http.status, 200) << http.body;
  EXPECT_EQ(http.field("cstat"), "100") << http.body;
  EXPECT_EQ(http.field("xmotivo"), "Autorizado o uso do CT-e");
  EXPECT_EQ(http.field("protocolo").size(), 15u);
  EXPECT_EQ(decoded(http.field("xml")), stored(cteos_key(2), "cte"));
  EXPECT_TRUE(valid(decoded(http.field("xml")), "CTe/procCTeOS_v3.00.xsd"));

  EXPECT_EQ(requests("/cte/CTeRecepcaoOS "), 2) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRecepcao "), 0) << sim->log();
  EXPECT_EQ(requests("/cte/CTeRetRecepcao "), 0) << sim->log();
  EXPECT_EQ(ws->cli({"consulta-cte", cteos_key(1)}).field("cStat"), "100");
}

// A voiding refused as already done (682) never replaces the record of the
// range's homologation (102); it is kept under a name of its own.
TEST_F(RegistrosE2E, RefusedVoidingLeavesTheHomologationRecord) {
  start({});
  // Voiding exists only in the 3.00 layout.
  ws->set_versao_cte("3.00");
  const CliRun voided = ws->cli({"inutiliza-intervalo-cte", k_cnpj, "Numeracao pulada por falha", "1", "200", "210"});
  ASSERT_EQ(voided.field("cStat"), "102") << voided.text();
  const std::string nProt = first(decoded(voided.field("RetWS")), "<nProt>([0-9]+)</nProt>");
  ASSERT_EQ(nProt.size(), 15u);

  fs::path record;
  for (const auto& f : fs::recursive_directory_iterator(ws->dir() / "xml"))
    if (f.path().filename().string().find("-procInutCTe.xml") != std::string::npos) record = f.path();
  ASSERT_FALSE(record.empty());
  const std::string homologation = test::read_file(record);

  const HttpRun http = ws->get(std::string("/inutiliza-intervalo-cte?cnpj=") + k_cnpj +
                               "&j=Numeracao%20pulada%20por%20falha&serie=1&ini=200&fim=210",
                               {"X-Versao-CTe: 3.00"});
  EXPECT_EQ(http.field("cstat"), "682") << http.body;
  const CliRun again = ws->cli({"inutiliza-intervalo-cte", k_cnpj, "Numeracao pulada por falha", "1", "200", "210"});
  EXPECT_EQ(again.field("cStat"), "682") << again.text();

  EXPECT_EQ(test::read_file(record), homologation);
  EXPECT_EQ(first(homologation, "<retInutCTe.*<cStat>([0-9]+)</cStat>"), "102");
  EXPECT_EQ(first(homologation, "<nProt>([0-9]+)</nProt>"), nProt);
  fs::path refusal = record;
  refusal.replace_filename(replace_all(record.filename().string(), "-procInutCTe.xml", "-procInutCTe-682.xml"));
  ASSERT_TRUE(fs::exists(refusal));
  EXPECT_EQ(first(test::read_file(refusal), "<retInutCTe.*<cStat>([0-9]+)</cStat>"), "682");
}

// Full disk when the homologated voiding's record is saved: the command
// fails with the saving's failure, never answers 102 as if the range's record
// were kept.
TEST_F(RegistrosE2E, VoidingWhoseRecordCannotBeSavedIsAFailure) {
  start({});
  ws->set_versao_cte("3.00");
  const CliRun voided = ws->cli({"inutiliza-intervalo-cte", k_cnpj, "Numeracao pulada por falha", "1", "200", "210"});
  ASSERT_EQ(voided.field("cStat"), "102") << voided.text();
  // A limit the exchange files pass and the record does not.
  long record = 0, others = 0;
  for (const auto& f : fs::recursive_directory_iterator(ws->dir() / "xml")) {
    if (!f.is_regular_file()) continue;
    const long size = static_cast<long>(f.file_size());
    if (f.path().filename().string().find("-procInutCTe.xml") != std::string::npos)
      record = size;
    else
      others = std::max(others, size);
  }
  ASSERT_GT(record, others + 200);
  ws->limit_file_size((record + others) / 2);

  const CliRun full = ws->cli({"inutiliza-intervalo-cte", k_cnpj, "Numeracao pulada por falha", "1", "300", "310"});
  EXPECT_EQ(full.field("cStat"), k_absent) << full.text();
  EXPECT_NE(full.field("Error"), k_absent) << full.text();
  EXPECT_EQ(requests("/cte/CTeInutilizacao"), 2) << sim->log();
}

// Full disk between the authorization and the saving: the answer is an
// Error that still carries cStat, the protocol and the processed XML; a
// situation query then completes the document stored unprocessed.
TEST_F(RegistrosE2E, AuthorizationThatCouldNotBeSavedIsAnsweredAndCompletedLater) {
  start({});
  // The sizes of one transmission's files, to put a limit that the signed
  // document and the batch pass and the processed document does not.
  ASSERT_EQ(ws->cli({"transmite-cte-xml", write("c1.xml", cte_xml(1)).string()}).field("cStat"), "100");
  long batch = 0;
  for (const auto& f : fs::directory_iterator(ws->xml_dir()))
    if (f.path().filename().string().find("-env-lot.xml") != std::string::npos)
      batch = std::max<long>(batch, static_cast<long>(fs::file_size(f.path())));
  const long processed = static_cast<long>(stored(cte_key(1), "cte").size());
  ASSERT_GT(processed, batch + 200);
  ws->limit_file_size((processed + batch) / 2);

  const CliRun full = ws->cli({"transmite-cte-xml", write("c2.xml", cte_xml(2)).string()});
  EXPECT_EQ(full.field("cStat"), "100") << full.text();
  EXPECT_EQ(full.field("Protocolo").size(), 15u) << full.text();
  EXPECT_NE(full.field("Error"), k_absent) << full.text();
  const std::string carried = decoded(full.field("xml"));
  EXPECT_TRUE(valid(carried, "CTe/procCTe_v3.00.xsd"));
  EXPECT_EQ(first(carried, "<nProt>([0-9]+)</nProt>"), full.field("Protocolo"));
  EXPECT_EQ(stored(cte_key(2), "cte").find("<cteProc"), std::string::npos);

  // HTTP: the same.
  const HttpRun http = ws->post("/transmite-cte", cte_xml(3), k_documento);
  EXPECT_EQ(http.status, 500) << http.body;
  EXPECT_EQ(http.field("cstat"), "100") << http.body;
  EXPECT_EQ(http.field("protocolo").size(), 15u);
  EXPECT_NE(http.field("error"), k_absent);
  EXPECT_TRUE(valid(decoded(http.field("xml")), "CTe/procCTe_v3.00.xsd"));
  EXPECT_EQ(stored(cte_key(3), "cte").find("<cteProc"), std::string::npos);

  // Disk space again: a situation query by key completes each stored
  // document, through HTTP and through the command line.
  ws->limit_file_size(0);
  ws->stop_http();
  const HttpRun query_http = ws->get("/consulta-cte?chave=" + cte_key(2));
  EXPECT_EQ(query_http.field("cstat"), "100") << query_http.body;
  EXPECT_EQ(query_http.field("error"), k_absent) << query_http.body;
  const std::string completed2 = stored(cte_key(2), "cte");
  EXPECT_TRUE(valid(completed2, "CTe/procCTe_v3.00.xsd"));
  EXPECT_EQ(first(completed2, "<nProt>([0-9]+)</nProt>"), full.field("Protocolo"));

  const CliRun query_cli = ws->cli({"consulta-cte", cte_key(3)});
  EXPECT_EQ(query_cli.field("cStat"), "100") << query_cli.text();
  const std::string completed3 = stored(cte_key(3), "cte");
  EXPECT_TRUE(valid(completed3, "CTe/procCTe_v3.00.xsd"));
  EXPECT_EQ(first(completed3, "<nProt>([0-9]+)</nProt>"), http.field("protocolo"));
}

// Temporary files of an interrupted save (a process killed before its
// rename) are dealt with at start: a complete processed document takes the
// place of the unprocessed one, anything else is removed.
TEST_F(RegistrosE2E, OrphanedTemporaryFilesAreCompletedOrRemovedAtStart) {
  start({});
  const HttpRun sent = ws->post("/transmite-cte", cte_xml(1), k_documento);
  ASSERT_EQ(sent.field("cstat"), "100") << sent.body;
  const std::string proc = decoded(sent.field("xml"));
  const std::string signed_only = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
                                  proc.substr(proc.find("<CTe "), proc.find("</CTe>") + 6 - proc.find("<CTe "));
  const fs::path doc = ws->xml_dir() / (cte_key(1) + "-cte.xml");
  const auto leave = [&](const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  };
  // No process has these numbers (above the kernel's largest pid).
  const auto orphan = [&](const fs::path& file, int pid) {
    fs::path p = file;
    p += ".tmp" + std::to_string(pid) + "-0";
    return p;
  };

  // Command line: the stored document is the signed one and the complete
  // processed one sits in a leftover.
  leave(doc, signed_only);
  leave(orphan(doc, 999999990), proc);
  leave(orphan(ws->xml_dir() / "outro-pro-rec.xml", 999999991), "<retConsReciCTe");
  ws->cli({"versao"});
  EXPECT_EQ(test::read_file(doc), proc);
  EXPECT_FALSE(fs::exists(orphan(doc, 999999990)));
  EXPECT_FALSE(fs::exists(orphan(ws->xml_dir() / "outro-pro-rec.xml", 999999991)));

  // Server start: a half-written processed document is removed, the
  // stored one left as it was.
  leave(orphan(doc, 999999992), proc.substr(0, proc.size() / 2));
  ws->stop_http();
  ws->start_http();
  EXPECT_EQ(ws->get("/versao").status, 200);
  EXPECT_EQ(test::read_file(doc), proc);
  EXPECT_FALSE(fs::exists(orphan(doc, 999999992)));
}

} // namespace
