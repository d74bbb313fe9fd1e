// Every MDF-e event through the generic command ("evento-mdfe" with a JSON
// file, POST /evento-mdfe with a JSON body) against sefaz-sim: each type
// registered once on a manifest authorized synchronously, the refusals of
// the manifest's state, and details that do not fit their schema, which are
// Errors sent nowhere.

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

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

std::string mdfe_xml(int n) {
  return replace_all(
      replace_all(sample("mdfe-rodoviario-nao-assinado.xml"), "76676436000167", k_cnpj),
      "<nMDF>50000</nMDF>", "<nMDF>" + std::to_string(n) + "</nMDF>");
}
std::string mdfe_key(int n) {
  return e2e::with_check_digit("411908" + std::string(k_cnpj) + "58001" + digits9(n) + "100043755");
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[11];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// The details of the table, "PROT" standing for the manifest's protocol.
json detail(const std::string& text, const std::string& nProt) {
  return json::parse(replace_all(text, "PROT", nProt));
}

const std::string k_pagamento =
    R"({"xNome": "Transportes Teste", "CNPJ": "11222333000181",
        "Comp": [{"tpComp": "01", "vComp": "150.00"}, {"tpComp": "99", "vComp": "10.50", "xComp": "Estadia"}],
        "vContrato": "160.50", "indPag": "1", "vAdiant": "50.00",
        "infPrazo": [{"nParcela": "001", "dVenc": "2030-01-10", "vParcela": "110.50"}],
        "infBanc": {"codBanco": "001", "codAgencia": "1234"}})";

class EventosMDFeE2E : public e2e::SimE2E {
protected:
  void SetUp() override { start(); }
  // Authorizes manifest `n` synchronously; its protocol.
  std::string authorize(int n) {
    const CliRun run =
        ws->cli({"transmite-mdfe-xml",
                 m_tmp.write("m" + std::to_string(n) + ".xml", mdfe_xml(n)).string()});
    EXPECT_EQ(run.field("cStat"), "100") << run.text() << sim->log();
    return run.field("Protocolo");
  }
  int event_requests() const {
    return count("\n" + sim->log(), "\nPOST /mdfe/MDFeRecepcaoEvento ");
  }

  // One event through the command line or HTTP: cStat, xMotivo, Protocolo,
  // DhRegEvento, Error and (HTTP) the processed event.
  struct Outcome {
    std::string cStat, xMotivo, Protocolo, DhRegEvento, Error, xml;
  };
  Outcome send(bool http, const json& pedido) {
    if (http) {
      const HttpRun r = ws->post("/evento-mdfe", pedido.dump(), k_documento);
      EXPECT_EQ(r.status, r.field("error") == k_absent ? 200 : 500) << r.body;
      return {r.field("cstat"),       r.field("xmotivo"), r.field("protocolo"),
              r.field("dhregevento"), r.field("error"),   decoded(r.field("xml"))};
    }
    const CliRun r = ws->cli(
        {"evento-mdfe",
         m_tmp.write("evento" + std::to_string(++m_files) + ".json", pedido.dump()).string()});
    return {r.field("cStat"),       r.field("xMotivo"), r.field("Protocolo"),
            r.field("DhRegEvento"), r.field("Error"),   ""};
  }
  static json pedido(const std::string& key, int tpEvento, int nSeq, const json& detalhe) {
    return {{"chave", key}, {"tpEvento", tpEvento}, {"nSeqEvento", nSeq}, {"detalhe", detalhe}};
  }

  int m_files = 0;
};

// Each type once, alternately through the two front ends: answered 135 with
// its protocol and time, the procEventoMDFe saved in "eventos" (valid against
// its schema, the same text HTTP answers), descEvento taken from the schema.
// After the closing the manifest is no longer listed as open.
TEST_F(EventosMDFeE2E, EachEventTypeIsRegisteredOnce) {
  const std::string prot1 = authorize(1);
  const std::string prot2 = authorize(2);
  const struct {
    const char* why;
    int manifest;
    int tpEvento;
    int nSeq;
    std::string detalhe;
    const char* descEvento;
  } k_cases[] = {
      {"driver inclusion, a nested group", 1, 110114, 1,
       R"({"condutor": {"xNome": "Maria da Silva", "CPF": "52998224725"}})", "Inclusao Condutor"},
      {"a second driver takes sequence 2", 1, 110114, 2,
       R"({"condutor": {"CPF": "11144477735", "xNome": "Jose Souza"}})", "Inclusao Condutor"},
      {"DF-e inclusion, a repeated group", 1, 110115, 1,
       R"({"nProt": "PROT", "cMunCarrega": 4106902, "xMunCarrega": "Curitiba",
           "infDoc": [{"cMunDescarga": 4209102, "xMunDescarga": "Joinville", "chNFe": ")" +
           e2e::with_check_digit("4119081122233300018155001000000001100000001") + R"("}]})",
       "Inclusao DF-e"},
      {"payment of the operation, lists inside lists", 1, 110116, 1,
       R"({"nProt": "PROT", "infViagens": {"qtdViagens": "00001", "nroViagem": "00001"}, "infPag": [)" +
           k_pagamento + "]}",
       "Pagamento Operacao MDF-e"},
      {"service confirmation", 1, 110117, 1, R"({"nProt": "PROT"})",
       "Confirmacao Servico Transporte"},
      {"payment change, one payment given as an object", 1, 110118, 1,
       R"({"nProt": "PROT", "infPag": )" + k_pagamento + "}", "Alteracao Pagamento Servico MDFe"},
      {"closing", 1, 110112, 1,
       R"({"nProt": "PROT", "dtEnc": ")" + today() + R"(", "cUF": 42, "cMun": 4209102})",
       "Encerramento"},
      {"cancellation of the other manifest", 2, 110111, 1,
       R"({"nProt": "PROT", "xJust": "Viagem cancelada pelo cliente"})", "Cancelamento"},
  };
  bool http = false;
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    http = !http;
    const std::string key = mdfe_key(c.manifest);
    const Outcome o = send(
        http, pedido(key, c.tpEvento, c.nSeq, detail(c.detalhe, c.manifest == 1 ? prot1 : prot2)));
    EXPECT_EQ(o.cStat, "135") << o.xMotivo << o.Error << sim->log();
    EXPECT_EQ(o.xMotivo, "Evento registrado e vinculado a MDF-e");
    EXPECT_EQ(o.Protocolo.size(), 15u) << o.Protocolo;
    EXPECT_EQ(o.DhRegEvento.size(), 19u) << o.DhRegEvento;
    EXPECT_EQ(o.Error, k_absent);
    char seq[3];
    std::snprintf(seq, sizeof seq, "%02d", c.nSeq);
    const fs::path file = ws->xml_dir() / "eventos" /
                          (std::to_string(c.tpEvento) + key + seq + "-procEventoMDFe.xml");
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string saved = test::read_file(file);
    std::string errors;
    EXPECT_TRUE(simtest::validates(
        saved, test::shared_dir() / "schemas/MDFe/procEventoMDFe_v3.00.xsd", &errors))
        << errors;
    EXPECT_NE(saved.find("<descEvento>" + std::string(c.descEvento) + "</descEvento>"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<nProt>" + o.Protocolo + "</nProt>"), std::string::npos);
    if (http) {
      EXPECT_EQ(o.xml, saved.substr(saved.find("<procEventoMDFe")))
          << "the saved text, without its declaration";
    }
  }
  EXPECT_EQ(ws->cli({"consulta-mdfe", mdfe_key(1)}).field("cStat"), "132");
  EXPECT_EQ(ws->cli({"consulta-mdfe", mdfe_key(2)}).field("cStat"), "101");
  const CliRun open = ws->cli({"consulta-mdfe-nao-encerrado", k_cnpj});
  EXPECT_EQ(open.field("MDFe 0"), k_absent) << open.text();
  EXPECT_EQ(open.field("Error"), k_absent) << open.text();
}

// What the manifest's state refuses comes back as the answer's cStat and
// xMotivo; a request that does not fit its schema is an Error and reaches
// no one. The seed's closing keeps its own answer beside the generic one.
TEST_F(EventosMDFeE2E, RefusalsByStateAndByDetail) {
  const std::string prot1 = authorize(1);
  const std::string prot3 = authorize(3);
  const std::string key1 = mdfe_key(1), key3 = mdfe_key(3);
  const json fechar = {{"nProt", prot1}, {"dtEnc", today()}, {"cUF", "42"}, {"cMun", "4209102"}};

  const struct {
    const char* why;
    json pedido;
    const char* cStat;   // "" for an Error
    const char* message; // part of xMotivo or of the Error
  } k_cases[] = {
      {"a driver with a wrong CPF check digit",
       pedido(key1, 110114, 1, {{"condutor", {{"xNome", "Fulano"}, {"CPF", "52998224724"}}}}),
       "645", "CPF do condutor inválido"},
      {"another manifest's protocol", pedido(key1, 110117, 1, {{"nProt", prot3}}), "222",
       "Protocolo de Autorização"},
      {"closing in a municipality of another state",
       pedido(key1, 110112, 1,
              {{"nProt", prot1}, {"dtEnc", today()}, {"cUF", "41"}, {"cMun", "4209102"}}),
       "614", "diverge da UF"},
      {"closing", pedido(key1, 110112, 1, fechar), "135", "vinculado a MDF-e"},
      {"closing again", pedido(key1, 110112, 2, fechar), "636", "sequencial do evento"},
      {"cancelling a closed manifest",
       pedido(key1, 110111, 1, {{"nProt", prot1}, {"xJust", "Cancelamento depois do fim"}}), "609",
       "encerrado"},
      {"a driver into a closed manifest",
       pedido(key1, 110114, 3, {{"condutor", {{"xNome", "Fulano"}, {"CPF", "52998224725"}}}}),
       "609", "encerrado"},
      {"a DF-e into a closed manifest",
       pedido(key1, 110115, 2,
              {{"nProt", prot1},
               {"cMunCarrega", "4106902"},
               {"xMunCarrega", "Curitiba"},
               {"infDoc",
                {{{"cMunDescarga", "4209102"},
                  {"xMunDescarga", "Joinville"},
                  {"chNFe", std::string(44, '1')}}}}}),
       "609", "encerrado"},
      {"a member the schema does not have",
       pedido(key3, 110114, 1, {{"condutor", {{"xNome", "Fulano"}, {"CPFs", "52998224725"}}}}), "",
       "evIncCondutorMDFe/condutor/CPFs"},
      {"a required element missing", pedido(key3, 110114, 1, {{"condutor", {{"xNome", "Fulano"}}}}),
       "", "CPF"},
      {"a value the schema refuses", pedido(key3, 110117, 1, {{"nProt", "123"}}), "", "nProt"},
      {"a list for an element that does not repeat",
       pedido(key3, 110117, 1, {{"nProt", {prot3, prot3}}}), "", "evConfirmaServMDFe/nProt"},
      {"a text for a group", pedido(key3, 110114, 1, {{"condutor", "Fulano"}}), "",
       "evIncCondutorMDFe/condutor"},
      {"an event type MDF-e does not have", pedido(key3, 110110, 1, json::object()), "", "110110"},
      {"a key with a wrong check digit",
       pedido(key3.substr(0, 43) + (key3[43] == '1' ? "2" : "1"), 110117, 1, {{"nProt", prot3}}),
       "", "Chave de acesso"},
  };
  bool http = false;
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    http = !http;
    const int before = event_requests();
    const Outcome o = send(http, c.pedido);
    if (*c.cStat) {
      EXPECT_EQ(o.cStat, c.cStat) << o.xMotivo << o.Error;
      EXPECT_NE(o.xMotivo.find(c.message), std::string::npos) << o.xMotivo;
      EXPECT_EQ(event_requests(), before + 1);
    } else {
      EXPECT_NE(o.Error.find(c.message), std::string::npos) << o.Error;
      EXPECT_EQ(o.cStat, k_absent);
      EXPECT_EQ(event_requests(), before) << "nothing is sent";
    }
  }
  EXPECT_EQ(ws->cli({"consulta-mdfe", key3}).field("cStat"), "100");

  // The seed's closing of an already closed manifest: the registered one
  // read back (the same type, key and sequence).
  const CliRun seed = ws->cli({"encerra-mdfe-por-chave", key1, prot1});
  EXPECT_EQ(seed.field("cStat"), "135") << seed.text();
}

} // namespace
