// The job API end to end ("/v2/documentos") against sefaz-sim: documents
// queued durably, sent by the lanes, settled exactly once (the simulator's
// simulator received as many submissions as documents), idempotency, a lost answer
// settled by a situation query, and a server killed with jobs in flight.

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using e2e::cnpj_of;
using e2e::digits9;
using e2e::HttpRun;
using e2e::replace_all;
using e2e::sample;
using e2e::Workspace;

constexpr const char* k_cnpj = "11222333000181"; // the test PKI's client certificate
constexpr const char* k_cnpj_amostra = "12ABC34501DE35";

std::string cte400_xml(int n, const std::string& cnpj = k_cnpj, const std::string& cCT = "12345678") {
  return replace_all(replace_all(replace_all(sample("v4/cte57_v4.00_rtc_signed_testcert.xml"),
                                             k_cnpj_amostra, cnpj),
                                 "<nCT>1234</nCT>", "<nCT>" + std::to_string(n) + "</nCT>"),
                     "<cCT>12345678</cCT>", "<cCT>" + cCT + "</cCT>");
}
std::string cte400_key(int n, const std::string& cnpj = k_cnpj, const std::string& cCT = "12345678") {
  return e2e::with_check_digit("432612" + cnpj + "57001" + digits9(n) + "1" + cCT);
}

class FilaE2E : public e2e::SimE2E {
protected:
  void start(const std::vector<std::string>& sim_options = {}) {
    const fs::path root = m_tmp.path() / ("run" + std::to_string(++m_runs));
    fs::create_directories(root / "work");
    sim = std::make_unique<simtest::SimProcess>(pki, root / "state", sim_options);
    ws = std::make_unique<Workspace>(root / "work", pki, sim->port());
  }

  // Requests the simulator received for the service `path`.
  int requests(const std::string& path) const { return e2e::count("\n" + sim->log(), "\nPOST " + path + " "); }

  // GET of the job until it is final or `seconds` pass (a generous bound,
  // each wait a long poll, no sleep).
  HttpRun final_state(const std::string& key, const std::vector<std::string>& headers = {},
                      int seconds = 120) {
    HttpRun run;
    for (int i = 0; i < seconds; ++i) {
      run = ws->get("/v2/documentos/" + key, headers);
      const std::string s = run.field("status");
      if (run.status != 200 || (s != "na_fila" && s != "enviando" && s != "pendente"))
        return run;
      // The job has not changed yet: look again in a second.
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return run;
  }

};

constexpr const char* k_recepcao = "/cte/CTeRecepcaoSincV4";
constexpr const char* k_consulta = "/cte/CTeConsultaV4";

TEST_F(FilaE2E, QueuedDocumentIsAuthorizedOnceAndIdempotent) {
  start();
  const std::string key = cte400_key(1);
  const HttpRun queued = ws->post("/v2/documentos?aguardar=60", cte400_xml(1));
  ASSERT_EQ(queued.status, 200) << queued.body << sim->log() << ws->server_log(); // final within the wait
  EXPECT_EQ(queued.field("status"), "autorizado") << queued.body;
  EXPECT_EQ(queued.field("chave"), key);
  ASSERT_TRUE(queued.json["cStat"].is_number()) << queued.body;
  EXPECT_EQ(queued.json["cStat"].get<int>(), 100);
  const std::string protocolo = queued.field("protocolo");
  EXPECT_EQ(protocolo.size(), 15u) << queued.body;

  // Its state, and the links to the processed document.
  const HttpRun state = ws->get("/v2/documentos/" + key);
  EXPECT_EQ(state.status, 200) << state.body;
  EXPECT_EQ(state.field("protocolo"), protocolo);
  const std::string xml_link = state.json["links"].value("xml", "");
  ASSERT_FALSE(xml_link.empty()) << state.body;
  const HttpRun proc = ws->get(xml_link);
  EXPECT_EQ(proc.status, 200);
  EXPECT_NE(proc.body.find("<cteProc"), std::string::npos) << proc.body.substr(0, 200);

  // The same request again: the same job (200), nothing sent.
  const HttpRun again = ws->post("/v2/documentos", cte400_xml(1));
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.field("protocolo"), protocolo);
  // The same idempotency key with other content: 409.
  const HttpRun ref = ws->post("/v2/documentos", cte400_xml(2), {"Idempotency-Key: pedido-7"});
  EXPECT_EQ(ref.status, 202) << ref.body;
  const HttpRun conflict = ws->post("/v2/documentos", cte400_xml(3), {"Idempotency-Key: pedido-7"});
  EXPECT_EQ(conflict.status, 409) << conflict.body;
  EXPECT_EQ(conflict.field("chave"), cte400_key(2));
  EXPECT_NE(conflict.field("erro").find("pedido-7"), std::string::npos) << conflict.body;
  // The document of key 1 under another key: the job that holds it.
  EXPECT_EQ(ws->post("/v2/documentos", cte400_xml(1), {"Idempotency-Key: outro"}).status, 409);

  EXPECT_EQ(final_state(cte400_key(2)).field("status"), "autorizado");
  EXPECT_EQ(requests(k_recepcao), 2) << "one each for keys 1 and 2: the repeated request sent nothing\n" << sim->log();

  // A layout the queue does not send, and a body that is no document.
  const HttpRun v3 = ws->post("/v2/documentos", sample("cte-rodoviario-nao-assinado.xml"));
  EXPECT_EQ(v3.status, 422) << v3.body;
  EXPECT_FALSE(v3.field("erro").empty());
  EXPECT_EQ(ws->post("/v2/documentos", "{}").status, 422);
  EXPECT_EQ(ws->get("/v2/documentos/" + cte400_key(99)).status, 404);

  // Listing, a page at a time.
  const HttpRun page = ws->get("/v2/documentos?estado=autorizado&limite=1");
  ASSERT_EQ(page.status, 200) << page.body;
  ASSERT_EQ(page.json["documentos"].size(), 1u);
  const std::string next = page.json["proxima_pagina"].get<std::string>();
  const HttpRun page2 = ws->get("/v2/documentos?estado=autorizado&limite=1&pagina=" + next);
  ASSERT_EQ(page2.json["documentos"].size(), 1u) << page2.body;
  EXPECT_TRUE(page2.json["proxima_pagina"].is_null());
  EXPECT_NE(page.json["documentos"][0]["chave"], page2.json["documentos"][0]["chave"]);
}

TEST_F(FilaE2E, ABurstOfSeveralEmittersIsAuthorizedExactlyOnce) {
  start({"--latency-ms", "5-40"});
  const std::vector<std::string> tokens = {"EMF1", "EMF2", "EMF3"};
  std::map<std::string, std::string> cnpj;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    cnpj[tokens[i]] = cnpj_of("4" + std::to_string(i + 1) + "22233300" + "01");
    ws->add_emitter(tokens[i], e2e::make_client_pfx(pki, m_tmp.path() / "emitters", cnpj[tokens[i]]));
  }
  ws->start_http();
  std::vector<std::pair<std::string, std::string>> keys; // token, key
  std::vector<std::thread> threads;
  std::mutex guard;
  std::vector<long> statuses;
  for (int i = 0; i < 18; ++i) {
    const std::string token = tokens[static_cast<std::size_t>(i) % tokens.size()];
    keys.emplace_back(token, cte400_key(100 + i, cnpj[token]));
    threads.emplace_back([&, token, i] {
      const HttpRun r = ws->post("/v2/documentos", cte400_xml(100 + i, cnpj[token]),
                                 {"X-Token-Emissor: " + token});
      const std::lock_guard<std::mutex> lock(guard);
      statuses.push_back(r.status);
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 202), 18);
  for (const auto& [token, key] : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(final_state(key, {"X-Token-Emissor: " + token}).field("status"), "autorizado");
  }
  EXPECT_EQ(requests(k_recepcao), 18) << "each document once\n" << sim->log();
  EXPECT_EQ(e2e::count(sim->log(), "678"), 0) << sim->log();
}

TEST_F(FilaE2E, ALostAnswerIsSettledByASituationQueryWithoutResending) {
  start({"--profile", "lost-answer", "--lose", "1"});
  const std::string key = cte400_key(5);
  const HttpRun queued = ws->post("/v2/documentos", cte400_xml(5));
  EXPECT_EQ(queued.status, 202) << queued.body;
  const HttpRun done = final_state(key);
  EXPECT_EQ(done.field("status"), "autorizado") << done.body << sim->log() << ws->server_log();
  EXPECT_EQ(requests(k_recepcao), 1) << "settled by the query, never sent again\n" << sim->log();
  EXPECT_GE(requests(k_consulta), 1);
  // The processed document was saved by the query.
  EXPECT_TRUE(fs::exists(ws->xml_dir() / (key + "-cte.xml")));
}

// SEFAZ's block (678) of the situation queries freezes that lane: the job
// stays pending, and no query follows the one refused. (The block comes
// from queries made beside the queue: a key asked twice within the hour.)
TEST_F(FilaE2E, ABlockFreezesTheLaneAndTheJobStaysPending) {
  start({"--profile", "lost-answer", "--lose", "1", "--limit", "key-queries-per-hour=1"});
  ws->cli({"consulta-cte", cte400_key(60)});
  EXPECT_EQ(ws->cli({"consulta-cte", cte400_key(60)}).field("cStat"), "678") << sim->log();
  const std::string key = cte400_key(6);
  ASSERT_EQ(ws->post("/v2/documentos", cte400_xml(6)).status, 202);
  HttpRun run;
  const auto cstat = [&run] { return run.json.is_object() ? run.json.value("cStat", 0) : 0; };
  for (int i = 0; i < 120 && cstat() != 678; ++i) {
    run = ws->get("/v2/documentos/" + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  EXPECT_EQ(run.field("status"), "pendente") << run.body;
  EXPECT_EQ(cstat(), 678) << run.body;
  EXPECT_EQ(requests(k_consulta), 3) << "nothing more asked of a blocked service\n" << sim->log();
  EXPECT_EQ(requests(k_recepcao), 1) << "never sent again without a query saying SEFAZ lacks it";
}

// A paused service (108) is tried again after the back-off, once the
// authorizer's status says it is in operation.
TEST_F(FilaE2E, APausedServiceIsTriedAgainWhenItsStatusIsInOperation) {
  start({"--pause", "1"});
  const std::string key = cte400_key(7);
  ASSERT_EQ(ws->post("/v2/documentos", cte400_xml(7)).status, 202);
  EXPECT_EQ(final_state(key).field("status"), "autorizado");
  EXPECT_EQ(requests(k_recepcao), 2) << sim->log();
  EXPECT_EQ(requests("/cte/CTeStatusServicoV4"), 1) << sim->log();
}

TEST_F(FilaE2E, KilledServerSettlesEveryJobExactlyOnceAfterRestart) {
  start({"--latency-ms", "50-150"});
  ws->start_http();
  std::vector<std::string> keys;
  for (int i = 0; i < 12; ++i) {
    keys.push_back(cte400_key(300 + i));
    const HttpRun r = ws->post("/v2/documentos", cte400_xml(300 + i));
    ASSERT_EQ(r.status, 202) << r.body;
  }
  // Killed with requests in flight, then started again on the same folder.
  ws->stop_http_with(SIGKILL);
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(final_state(key).field("status"), "autorizado");
  }
  EXPECT_EQ(requests(k_recepcao), 12) << "each document once\n" << sim->log();
}

} // namespace
