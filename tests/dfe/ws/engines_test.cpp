// The query services on the real engines: address table replacement, schema
// folder version, the NF-e collection brought up to date.

#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_transmissao.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/cte/messages.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_ws_servicos.hpp"
#include "dfe/nfe/nfe_engine.hpp"
#include "dfe/nfe/nfe_ws_servicos.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <vector>

namespace {

// Records the last request made through the installed function and answers with resposta. The
// lambda captures this, so the Troca must outlive every send through the engine. resposta is read
// at call time, so changing it between calls changes the next answer.
struct Troca {
  std::string envelope, url, acao;
  std::string resposta;
  dfe::ws::TEnviarRequisicao funcao() {
    return [this](const std::string& e, const std::string& u, const std::string&,
                  const std::string& a, dfe::ws::TReenvio) {
      envelope = e;
      url = u;
      acao = a;
      // The third argument and the resend flag are ignored.
      return resposta;
    };
  }
};

std::string soap(const std::string& elemento, const std::string& conteudo) {
  return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><" + elemento +
         ">" + conteudo + "</" + elemento + "></s:Body></s:Envelope>";
}

std::string amostra(const std::string& nome) {
  return test::read_file(test::shared_dir() / "samples" / nome);
}

std::string trocar(std::string texto, const std::string& de, const std::string& para) {
  // The search resumes after the text just inserted, so a replacement that contains de is not
  // matched again. For example, "<CTe " becomes "<GTVe " once per occurrence.
  for (auto at = texto.find(de); at != std::string::npos; at = texto.find(de, at + para.size()))
    texto.replace(at, de.size(), para);
  return texto;
}

// Saves go to the temporary folder, and the services file points to a name that nothing writes
// into that folder. Unless a test sets another file, the engine uses the addresses it has when no
// file is present.
void configurar(dfe::TDFeEngine& e, const test::TempDir& dir) {
  e.Configuracoes().Arquivos().SetPathSalvar(dir.path().string());
  e.Configuracoes().Arquivos().SetIniServicos((dir.path() / "nenhum.ini").string());
}

} // namespace

TEST(EnginesWS, ReplacementFileReplacesOneModelOnly) {
  test::TempDir dir;
  // The replacement file defines one entry for CT-e status in SP homologation. The MDF-e engine is
  // configured without it, and its expected URL shows that it still uses its usual address.
  const auto ini = dir.write(
      "CTeServicos.ini", "[CTe_SP_H]\nCTeStatusServico_3.00=https://127.0.0.1:8443/cte/status\n");
  dfe::cte::TCTeEngine cte;
  configurar(cte, dir);
  cte.Configuracoes().Arquivos().SetIniServicos(ini.string());
  dfe::mdfe::TMDFeEngine mdfe;
  configurar(mdfe, dir);

  Troca t;
  t.resposta = soap("cteStatusServicoCTResult",
                    "<retConsStatServCte><cStat>107</cStat></retConsStatServCte>");
  auto& ws = cte.WebServices();
  ws.Adaptador().Enviar = t.funcao();
  ws.Adaptador().Abrir = {}; // the fake exchange presents no certificate
  EXPECT_TRUE(ws.StatusServico.Processar());
  EXPECT_EQ(t.url, "https://127.0.0.1:8443/cte/status");

  Troca m;
  m.resposta = soap("mdfeStatusServicoMDFResult",
                    "<retConsStatServMDFe><cStat>107</cStat></retConsStatServMDFe>");
  mdfe.WebServices().Adaptador().Enviar = m.funcao();
  mdfe.WebServices().Adaptador().Abrir = {}; // the fake exchange presents no certificate
  EXPECT_TRUE(mdfe.WebServices().StatusServico.Processar());
  EXPECT_EQ(m.url,
            "https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeStatusServico/MDFeStatusServico.asmx");

  // The process keeps the file's table; an engine made after the file
  // changed (here as long as before, only its modification time tells)
  // reads it again.
  const auto antes = std::filesystem::last_write_time(ini);
  dir.write("CTeServicos.ini", "[CTe_SP_H]\nCTeStatusServico_3.00=https://127.0.0.1:8444/cte/status\n");
  // The new time is set two seconds past the earlier one, so the files differ by modification time
  // even though their sizes match.
  std::filesystem::last_write_time(ini, antes + std::chrono::seconds(2));
  dfe::cte::TCTeEngine outra;
  configurar(outra, dir);
  outra.Configuracoes().Arquivos().SetIniServicos(ini.string());
  Troca o;
  o.resposta = t.resposta;
  outra.WebServices().Adaptador().Enviar = o.funcao();
  outra.WebServices().Adaptador().Abrir = {};
  EXPECT_TRUE(outra.WebServices().StatusServico.Processar());
  EXPECT_EQ(o.url, "https://127.0.0.1:8444/cte/status");
}

TEST(EnginesWS, ContingencyFormAndSchemaFolderChooseSectionAndVersion) {
  test::TempDir dir;
  dfe::cte::TCTeEngine cte;
  configurar(cte, dir);
  cte.Configuracoes().Arquivos().SetPathSchemas((test::shared_dir() / "schemas" / "CTe").string());
  // With SVC-RS as the emission form and MG as the state, the lookup must use the contingency
  // section; the expected URL checks this.
  cte.Configuracoes().Geral().SetFormaEmissao(dfe::TTipoEmissao::teSVCRS);
  cte.Configuracoes().WebServices().SetUF("MG");
  Troca t;
  t.resposta = soap("cteStatusServicoCTResult", "<cStat>107</cStat>");
  auto& ws = cte.WebServices();
  ws.Adaptador().Enviar = t.funcao();
  ws.Adaptador().Abrir = {}; // the fake exchange presents no certificate
  ws.StatusServico.Processar();
  EXPECT_EQ(t.url,
            "https://cte-homologacao.svrs.rs.gov.br/ws/ctestatusservico/CteStatusServico.asmx");

  // The CT-e schema folder has consCad 2.00 only: the registry request uses it.
  t.resposta = soap("consultaCadastro4Result",
                    "<retConsCad><infCons><cStat>111</cStat></infCons></retConsCad>");
  // The answer was replaced above, and the same Troca stays installed, so this request reuses it.
  ws.ConsultaCadastro.SetCNPJ("11222333000181");
  ws.ConsultaCadastro.Processar();
  EXPECT_NE(ws.ConsultaCadastro.DadosMsg.find("versao=\"2.00\""), std::string::npos);
}

TEST(EnginesWS, NFeFileQueriedAndSavedAsNfeProc) {
  test::TempDir dir;
  dfe::nfe::TNFeEngine nfe;
  configurar(nfe, dir);
  nfe.Configuracoes().Arquivos().SetPathNFe(dir.path().string());
  nfe.Configuracoes().WebServices().SetUF("RS");
  auto& ws = nfe.WebServices();
  std::string xml = test::read_file(test::shared_dir() / "samples" / "nfe-procNFe-4.00.xml");
  ws.NotasFiscais.CarregarXml(xml);
  // ASSERT stops the test before the index below when the sample did not load as exactly one note.
  ASSERT_EQ(ws.NotasFiscais.Count(), 1u);
  EXPECT_EQ(ws.NotasFiscais[0].nNF, 26);
  EXPECT_EQ(ws.NotasFiscais[0].serie, 1);
  const std::string chave = "43180906929383000163550010000000261000010301";
  EXPECT_EQ(ws.NotasFiscais[0].Chave, chave);

  const auto prot_ini = xml.find("<protNFe");
  // The closing tag is ten characters long, so adding 10 keeps "</protNFe>" in the substring.
  const std::string prot = xml.substr(prot_ini, xml.find("</protNFe>") + 10 - prot_ini);
  Troca t;
  t.resposta =
      soap("nfeResultMsg",
           "<retConsSitNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           "<tpAmb>2</tpAmb><verAplic>RS</verAplic><cStat>100</cStat><xMotivo>Autorizado o "
           "uso da NF-e</xMotivo><cUF>43</cUF><dhRecbto>2026-01-01T10:00:00-03:00</dhRecbto>"
           "<chNFe>" +
               chave + "</chNFe>" + prot + "</retConsSitNFe>");
  ws.Adaptador().Enviar = t.funcao();
  ws.Adaptador().Abrir = {}; // the fake exchange presents no certificate
  // The answer carries the sample's own protocol, so the query attaches it and the saved file
  // becomes a procNFe.
  EXPECT_TRUE(ws.ConsultarDocumentos({}));
  EXPECT_EQ(t.url, "https://nfe-homologacao.sefazrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx");
  EXPECT_EQ(ws.Consulta.Protocolo, "143180006932433");
  const auto gravados = ws.NotasFiscais.GravarXml(chave + "-nfe.xml");
  ASSERT_EQ(gravados.size(), 1u);
  // xmllint exits with 0 only when the saved file validates against the procNFe schema; on failure
  // its error output is printed.
  const auto r = test::run_process(
      "/usr/bin/xmllint",
      {"--noout", "--schema",
       (test::shared_dir() / "schemas" / "NFe" / "procNFe_v4.00.xsd").string(), gravados[0]});
  EXPECT_EQ(r.exit_code, 0) << r.err;

  // A protocol whose digest differs from the document's is refused.
  t.resposta.replace(t.resposta.find("Hwr3X8T6PR7EUzdSHZYeHpn14e4="), 4, "AAAA");
  // The digest in the answer's protocol has just had its first four characters changed, so it no
  // longer matches the document's digest, and the query must throw with the exact message checked
  // below.
  try {
    ws.ConsultarDocumentos({});
    FAIL() << "accepted";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "\r\nDigestValue do documento " + chave + " não confere.");
  }
}

// A CT-e transmission takes CT-e (the batch) or one CT-e OS (its own
// reception); anything else is refused with an Error before any request.
TEST(EnginesWS, CTeTransmissionRefusesWhatNoReceptionTakesBeforeSending) {
  const std::string cte = amostra("cte-rodoviario-nao-assinado.xml");
  const std::string os = amostra("cteOS-nao-assinado.xml");
  // The same content under the GTV-e element and model 64.
  const std::string gtve =
      trocar(trocar(trocar(cte, "<CTe ", "<GTVe "), "</CTe>", "</GTVe>"), "<mod>57</mod>",
             "<mod>64</mod>");
  // Each case lists the documents to load and the text the error must contain.
  struct Caso {
    std::vector<std::string> documentos;
    std::string erro;
  };
  const Caso casos[] = {
      {{gtve}, std::string(dfe::cte::msg::k_documento_sem_servico) + "GTVe"},
      {{cte, gtve}, std::string(dfe::cte::msg::k_documento_sem_servico) + "GTVe"},
      {{cte, os}, dfe::cte::msg::k_documentos_misturados},
      {{os, os}, std::string(dfe::cte::msg::k_max_documentos_os) + "2"},
  };
  for (const Caso& caso : casos) {
    test::TempDir dir;
    dfe::cte::TCTeEngine engine;
    configurar(engine, dir);
    for (const std::string& documento : caso.documentos)
      engine.Conhecimentos().CarregarXml(documento);
    // Checking the count first shows that every document was loaded, so a later refusal comes from
    // the transmission step and not from loading.
    ASSERT_EQ(engine.Conhecimentos().Count(), caso.documentos.size()) << caso.erro;
    Troca t;
    engine.WebServices().Adaptador().Enviar = t.funcao();
    engine.WebServices().Adaptador().Abrir = {}; // the fake exchange presents no certificate
    try {
      engine.Transmissao().Enviar("1");
      ADD_FAILURE() << "accepted: " << caso.erro;
    } catch (const dfe::EDFeException& e) {
      EXPECT_NE(std::string(e.what()).find(caso.erro), std::string::npos) << e.what();
    }
    // An empty URL means the exchange was never called, so the refusal came before any request was
    // sent.
    EXPECT_TRUE(t.url.empty()) << caso.erro << " sent to " << t.url;
  }
}
