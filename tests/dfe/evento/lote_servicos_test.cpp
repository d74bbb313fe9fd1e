/*
 * Tests CT-e batch submission through EnviarLote with its receipt query, and MDF-e synchronous
 * reception through EnviarSincrono. EngineSequencial hands out queued answers one per request and
 * records every envelope. ColecaoDeTeste stands in for the document collection, counting
 * signatures and keeping the protocol written back to each document. The Transmissao fixture
 * builds a submission service and a receipt query over the same engine and collection, and records
 * each wait the query asks for instead of sleeping. The tests cover status handling, the query
 * limit, duplicate recovery, digest matching, and the unknown-outcome exception raised when
 * transport fails or an answer cannot be read.
 */
#include "dfe/cte/cte_envio.hpp"
#include "dfe/mdfe/mdfe_envio.hpp"
#include "util/gzip_base64.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/ws/descricoes.hpp"
#include "dfe/ws/fake_engine.hpp"
#include "evento_support.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace {

using test::RespostaSoap;

// Key of the default document and of every protocol built below, so each protocol answer names the
// document under test.
constexpr const char* k_chave = "35131075892067000187570040000001081211931320";

// Answers in turn, and records every request.
class EngineSequencial : public test::FakeEngine {
public:
  using test::FakeEngine::FakeEngine;
  // Taken from the front, one per request; once the queue is empty, each further request gets an
  // empty answer.
  std::deque<std::string> Respostas;
  // Every envelope in the order it was sent, including one whose transport fails; its size is the
  // request count that FalhaTransporteApos is compared with.
  std::vector<std::string> Envelopes;
  // From this many requests on (counting all so far), the transport fails; -1 never.
  int FalhaTransporteApos = -1;
  std::string EnviarRequisicao(const std::string& envelope, const std::string& url,
                               const std::string& tipo, const std::string& acao) override {
    Envelopes.push_back(envelope);
    // The envelope is recorded before this check, so the failing request counts too. With the
    // value 1, the first request (size 1) passes and the second (size 2 > 1) fails; with 0, the
    // very first request fails.
    if (FalhaTransporteApos >= 0 && static_cast<int>(Envelopes.size()) > FalhaTransporteApos)
      FalhaTransporte = "Erro Interno: 56";
    // The queued answer is placed in the base class's Resposta before the base method runs, so
    // each request consumes exactly one queued answer.
    Resposta = Respostas.empty() ? std::string() : Respostas.front();
    if (!Respostas.empty())
      Respostas.pop_front();
    return FakeEngine::EnviarRequisicao(envelope, url, tipo, acao);
  }
  // Requests sent as never to be repeated by the transport.
  int Unicas = 0;
  std::string EnviarRequisicaoUnica(const std::string& envelope, const std::string& url,
                                    const std::string& tipo, const std::string& acao) override {
    ++Unicas;
    // Goes through the same path as ordinary requests, so a unique request also records its
    // envelope and consumes a queued answer.
    return EnviarRequisicao(envelope, url, tipo, acao);
  }
};

// Per-document state that the collection reports, plus the protocol written back. The default
// environment is 2 and the default digest equals the digVal that ret_reci uses, so a default
// document matches an authorising answer.
struct Documento {
  std::string chave = k_chave;
  int tpAmb = 2;
  std::string digest = "DIGEST=";
  int cStat = 0;
  std::string xMotivo;
  // The `aplicar` flag from the last AplicarProtocolo call; the tests read it as whether the
  // protocol was applied to the document.
  bool aplicado = false;
};

class ColecaoDeTeste : public dfe::IDocumentosLote {
public:
  // Starts with one default document; tests clear, resize or overwrite this vector to set the
  // batch size.
  std::vector<Documento> Docs{Documento{}};
  // Counts AssinarEValidar calls, so a test can check that the batch is signed once however many
  // receipt queries follow.
  int Assinaturas = 0;
  std::size_t Quantidade() const override { return Docs.size(); }
  void AssinarEValidar() override { ++Assinaturas; }
  std::string Chave(std::size_t i) const override { return Docs[i].chave; }
  // The number is 108 plus the index, so the first document reports as "108", as in the error line
  // "108->204-...".
  std::string Numero(std::size_t i) const override { return std::to_string(108 + i); }
  int tpAmb(std::size_t i) const override { return Docs[i].tpAmb; }
  int cUF(std::size_t) const override { return 35; }
  // Ignores the index: every document yields the same CTe under k_chave.
  std::string XmlAssinado(std::size_t) const override {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe "
           "xmlns=\"http://www.portalfiscal.inf.br/cte\">"
           "<infCte Id=\"CTe" +
           std::string(k_chave) + "\"/></CTe>";
  }
  std::string DigestValue(std::size_t i) const override { return Docs[i].digest; }
  // Status and reason are stored even when `aplicar` is false, so a rejected protocol can still be
  // read back through cStatProtocolo and xMotivoProtocolo.
  void AplicarProtocolo(std::size_t i, const dfe::TProtDFe& p, bool aplicar,
                        const std::string&) override {
    Docs[i].cStat = p.cStat;
    Docs[i].xMotivo = p.xMotivo;
    Docs[i].aplicado = aplicar;
  }
  // Only the status is reset; xMotivo and the applied flag keep their last values.
  void LimparProtocolo(std::size_t i) override { Docs[i].cStat = 0; }
  int cStatProtocolo(std::size_t i) const override { return Docs[i].cStat; }
  std::string xMotivoProtocolo(std::size_t i) const override { return Docs[i].xMotivo; }
};

// Submission answer whose reason is "Lote <cStat>" and which always carries receipt
// 351000000000001. For example, ret_envi(225) yields the reason "Lote 225", which is the error
// text the refusal test expects.
std::string ret_envi(int cStat) {
  return RespostaSoap("cteRecepcaoLoteResult",
                      "<retEnviCte versao=\"3.00\"><tpAmb>2</tpAmb><cStat>" +
                          std::to_string(cStat) + "</cStat><xMotivo>Lote " + std::to_string(cStat) +
                          "</xMotivo><cUF>35</cUF><infRec><nRec>351000000000001</nRec>"
                          "<tMed>1</tMed></infRec></retEnviCte>");
}

// Receipt answer with batch status `cStat` and reason "Recibo <cStat>". A zero cStatProt leaves
// out protCTe, so the batch has no protocol yet; otherwise one protocol for k_chave carries nProt
// 135000000000001, digVal and "Protocolo <cStatProt>".
std::string ret_reci(int cStat, int cStatProt = 0, const std::string& digVal = "DIGEST=") {
  std::string prot;
  if (cStatProt)
    prot = "<protCTe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><chCTe>" + std::string(k_chave) +
           "</chCTe><nProt>135000000000001</nProt><digVal>" + digVal + "</digVal><cStat>" +
           std::to_string(cStatProt) + "</cStat><xMotivo>Protocolo " + std::to_string(cStatProt) +
           "</xMotivo></infProt></protCTe>";
  return RespostaSoap("cteRetRecepcaoResult",
                      "<retConsReciCTe versao=\"3.00\"><tpAmb>2</tpAmb><nRec>351000000000001"
                      "</nRec><cStat>" +
                          std::to_string(cStat) + "</cStat><xMotivo>Recibo " +
                          std::to_string(cStat) + "</xMotivo><cUF>35</cUF>" + prot +
                          "</retConsReciCTe>");
}

struct Transmissao : ::testing::Test {
  EngineSequencial engine;
  ColecaoDeTeste colecao;
  std::vector<int> esperas;
  dfe::TRecepcaoDFe envio{engine, dfe::ws::k_modelo_cte, dfe::cte::DescricaoLoteCTe(), colecao};
  // With these parameters, ProcessandoCincoVezesDepoisAutorizado expects at most six receipt
  // queries and five waits of 1000 ms. The lambda only records the requested wait, so the tests
  // run without sleeping.
  dfe::TRetRecepcaoDFe consulta{
      engine, dfe::ws::k_modelo_cte, dfe::cte::DescricaoLoteCTe(), colecao,
      dfe::TParametrosConsulta{5, 1000, 0, [this](int ms) { esperas.push_back(ms); }}};

  // Returns the exception text, or an empty string on success. The lot id "202401020304051" is the
  // name the submission file is saved under.
  std::string enviar() {
    try {
      dfe::EnviarLote(envio, consulta, colecao, engine, dfe::cte::DescricaoLoteCTe(),
                      "202401020304051");
    } catch (const dfe::EDFeException& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(Transmissao, ProcessandoCincoVezesDepoisAutorizado) {
  // Trace: 103 accepts the batch, five 105 answers keep it processing, and the sixth query gets
  // 104 with protocol 100. That gives six queries with a wait before each of the five retries.
  engine.Respostas = {ret_envi(103), ret_reci(105), ret_reci(105),     ret_reci(105),
                      ret_reci(105), ret_reci(105), ret_reci(104, 100)};
  EXPECT_EQ(enviar(), "");
  EXPECT_EQ(consulta.Consultas, 6);
  EXPECT_EQ(esperas, (std::vector<int>(5, 1000)));
  EXPECT_TRUE(colecao.Docs[0].aplicado);
  EXPECT_EQ(consulta.cStat, 100);
  EXPECT_EQ(consulta.Protocolo, "135000000000001");
  EXPECT_EQ(colecao.Assinaturas, 1);
  // The request file is named after the lot id, and the processed file after the receipt number
  // from ret_envi.
  EXPECT_EQ(engine.Arquivos.count("202401020304051-env-lot.xml"), 1u);
  EXPECT_EQ(engine.Arquivos.count("351000000000001-pro-rec.xml"), 1u);
  const std::string lote = engine.Arquivos["202401020304051-env-lot.xml"];
  EXPECT_EQ(
      lote.rfind("<enviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><idLote>"
                 "202401020304051</idLote><CTe xmlns=",
                 0),
      0u)
      << lote;
  // The receipt request that was actually sent must validate against the official consReciCTe
  // schema.
  EXPECT_EQ(test::evento::ErrosSchema(engine.Arquivos["351000000000001-ped-rec.xml"], "CTe",
                                      "consReciCTe_v3.00.xsd"),
            "");
}

TEST_F(Transmissao, SempreProcessandoParaNaSextaConsulta) {
  // Seven 105 answers are queued but only six are consumed: after the sixth query the service
  // stops. Envios counts the submission plus six queries, and the error is the last receipt's
  // reason.
  engine.Respostas = {ret_envi(103)};
  for (int i = 0; i < 7; ++i)
    engine.Respostas.push_back(ret_reci(105));
  EXPECT_EQ(enviar(), "Recibo 105");
  EXPECT_EQ(consulta.Consultas, 6);
  EXPECT_EQ(engine.Envios, 7);
}

TEST_F(Transmissao, ProtocoloRejeitadoNaoGeraProcessado) {
  // A 204 protocol is reported per document as number, status and reason. The document is not
  // applied, and the query keeps the protocol's status and reason rather than the batch's.
  engine.Respostas = {ret_envi(103), ret_reci(104, 204)};
  const std::string erro = enviar();
  EXPECT_NE(erro.find("Conhecimento(s) não confirmados:\r\n108->204-Protocolo 204\r\n"),
            std::string::npos)
      << erro;
  EXPECT_FALSE(colecao.Docs[0].aplicado);
  EXPECT_EQ(consulta.cStat, 204);
  EXPECT_EQ(consulta.xMotivo, "Protocolo 204");
}

TEST_F(Transmissao, LoteRecusadoNaoConsultaRecibo) {
  // A refused submission (225) stops at the first request: no receipt query is sent and the
  // query's status stays 0.
  engine.Respostas = {ret_envi(225)};
  EXPECT_EQ(enviar(), "Lote 225");
  EXPECT_EQ(engine.Envios, 1);
  EXPECT_EQ(envio.Retorno.cStat, 225);
  EXPECT_EQ(consulta.cStat, 0);
}

TEST_F(Transmissao, FalhasAntesDeEnviar) {
  // Each case is rejected before anything is sent: a document in environment 1 against the
  // configured one, an empty batch, and 51 documents against the maximum of 50.
  colecao.Docs[0].tpAmb = 1;
  EXPECT_EQ(enviar(), "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                      "(Configuracoes.WebServices.Ambiente)");
  colecao.Docs.clear();
  EXPECT_EQ(enviar(), "ERRO: Nenhum CT-e adicionado ao Lote");
  // resize fills the new slots with default Documentos, so only the count triggers the failure.
  colecao.Docs.resize(51);
  EXPECT_EQ(
      enviar(),
      "ERRO: Conjunto de CT-e transmitidos (máximo de 50 CT-e) excedido. Quantidade atual: 51");
  EXPECT_EQ(engine.Envios, 0);
}

// A receipt answer whose one protocol is `cStat` with `xMotivo`.
std::string ret_reci_motivo(int cStat, const std::string& xMotivo) {
  // Batch status 104 with a single protocol that has no nProt and no digVal, so only the duplicate
  // reason can lead to the registered protocol.
  return RespostaSoap("cteRetRecepcaoResult",
                      "<retConsReciCTe versao=\"3.00\"><tpAmb>2</tpAmb><nRec>351000000000001</nRec>"
                      "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
                      "<protCTe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><chCTe>" +
                          std::string(k_chave) + "</chCTe><cStat>" + std::to_string(cStat) +
                          "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protCTe></retConsReciCTe>");
}

// A situation answer carrying the authorisation `nProt` with `digVal`, in
// the wrapper-in-wrapper shape some authorisers use.
std::string ret_sit(const std::string& nProt, const std::string& digVal) {
  // Returned directly by the ConsultarSituacao callback, so it carries no SOAP wrapper. The nested
  // protCTe is the shape the recovery must still read.
  return "<retConsSitCTe versao=\"3.00\"><tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
         "<cUF>35</cUF><protCTe versao=\"3.00\"><protCTe versao=\"3.00\"><infProt Id=\"CTe" + nProt +
         "\"><tpAmb>2</tpAmb><chCTe>" + std::string(k_chave) + "</chCTe><nProt>" + nProt +
         "</nProt><digVal>" + digVal + "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e"
         "</xMotivo></infProt></protCTe></protCTe></retConsSitCTe>";
}

TEST_F(Transmissao, DuplicidadeDoMesmoDocumentoRecuperaOProtocoloRegistrado) {
  const std::string k_204 = "Rejeição: Duplicidade de CT-e [nProt:135000000000077][dhAut: 2026-01-02T03:04:05-03:00]";
  // Recovery happens only when the situation query returns the protocol named in the 204 reason
  // and its digVal equals the document's digest. A different digest or a different nProt leaves
  // the rejection standing, and 539 never triggers a query.
  const struct {
    const char* why;
    int cStat;
    std::string xMotivo;
    std::string situacao; // "" when no situation query is expected
    bool recuperado;
  } k_casos[] = {
      {"204 of this document: the registered protocol", 204, k_204, ret_sit("135000000000077", "DIGEST="), true},
      {"another document under the key (digest differs)", 204, k_204, ret_sit("135000000000077", "OUTRO="), false},
      {"the query names another protocol", 204, k_204, ret_sit("135000000000078", "DIGEST="), false},
      {"539 (another key) is never recovered", 539,
       "Rejeição: Duplicidade de CT-e, com diferença na Chave de Acesso [chCTe: " + std::string(k_chave) +
           "][nProt:135000000000077][dhAut: 2026-01-02T03:04:05-03:00]",
       "", false},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> consultadas;
    // Replaced for each case, so the keys recorded and the answer given belong to that case only.
    consulta.ConsultarSituacao = [&](const std::string& chave) {
      consultadas.push_back(chave);
      return c.situacao;
    };
    engine.Respostas = {ret_envi(103), ret_reci_motivo(c.cStat, c.xMotivo)};
    const std::string erro = enviar();
    EXPECT_EQ(consulta.Recuperado, c.recuperado);
    EXPECT_EQ(colecao.Docs[0].aplicado, c.recuperado);
    // Exactly one situation query for each 204 case, and none for 539, whose situacao is empty.
    EXPECT_EQ(consultadas.size(), c.situacao.empty() ? 0u : 1u);
    if (c.recuperado) {
      EXPECT_EQ(erro, "");
      EXPECT_EQ(consulta.cStat, 100);
      EXPECT_EQ(consulta.xMotivo, "Autorizado o uso do CT-e");
      EXPECT_EQ(consulta.Protocolo, "135000000000077");
      EXPECT_EQ(consultadas.front(), k_chave);
    } else {
      // Without recovery, the query keeps the rejection's own status and reason from the receipt
      // answer.
      EXPECT_EQ(consulta.cStat, c.cStat) << erro;
      EXPECT_EQ(consulta.xMotivo, c.xMotivo);
    }
  }
}

TEST_F(Transmissao, ResultadoDesconhecidoNuncaEhSucesso) {
  // The receipt query fails in transport: the batch was received, its result is unknown.
  engine.Respostas = {ret_envi(103)};
  // The submission (request 1) is answered; the receipt query (request 2) fails in transport.
  engine.FalhaTransporteApos = 1;
  try {
    dfe::EnviarLote(envio, consulta, colecao, engine, dfe::cte::DescricaoLoteCTe(), "202401020304051");
    ADD_FAILURE() << "no failure";
  } catch (const dfe::EResultadoDesconhecido& e) {
    EXPECT_EQ(e.Recibo, "351000000000001");
    EXPECT_EQ(e.Chaves, k_chave);
    const std::string texto = e.what();
    EXPECT_EQ(texto.rfind("Resultado do lote ainda não conhecido: o lote foi recebido pela SEFAZ (recibo "
                          "351000000000001), mas a consulta do recibo falhou. Consulte a situação pela chave: " +
                              std::string(k_chave),
                          0),
              0u)
        << texto;
  }
  // The submission is the request never repeated; the receipt query may be.
  EXPECT_EQ(engine.Unicas, 1);
  // Two requests in all: the submission and one failed receipt query.
  EXPECT_EQ(engine.Envios, 2);

  // The submission's answer is lost: unknown too, with no receipt.
  engine.Respostas.clear();
  // Envelopes already holds 2 from the first half, and the threshold is 0, so every request fails
  // from here on, the submission included.
  engine.FalhaTransporteApos = 0;
  try {
    dfe::EnviarLote(envio, consulta, colecao, engine, dfe::cte::DescricaoLoteCTe(), "202401020304052");
    ADD_FAILURE() << "no failure";
  } catch (const dfe::EResultadoDesconhecido& e) {
    EXPECT_EQ(e.Recibo, "");
    EXPECT_EQ(e.Chaves, k_chave);
    EXPECT_NE(std::string(e.what()).find("Resultado desconhecido: o pedido pode ter sido registrado pela SEFAZ"),
              std::string::npos)
        << e.what();
  }
}

// A submission or receipt answer that cannot be read leaves the outcome
// unknown and says why, never an empty failure read as status 0.
TEST_F(Transmissao, RespostaIlegivelEhResultadoDesconhecido) {
  // Not XML at all.
  const std::string ilegivel_envio = RespostaSoap("cteRecepcaoLoteResult", "Servico temporariamente indisponivel");
  // Well-formed XML, but without the expected receipt element.
  const std::string ilegivel_recibo = RespostaSoap("cteRetRecepcaoResult", "<outroElemento><cStat>104</cStat></outroElemento>");
  const struct {
    const char* why;
    std::deque<std::string> respostas;
    const char* recibo;
  } k_casos[] = {
      {"the submission's answer", {ilegivel_envio}, ""},
      {"the receipt query's answer", {ret_envi(103), ilegivel_recibo}, "351000000000001"},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    engine.Respostas = c.respostas;
    try {
      dfe::EnviarLote(envio, consulta, colecao, engine, dfe::cte::DescricaoLoteCTe(), "202401020304051");
      ADD_FAILURE() << "no failure";
    } catch (const dfe::EResultadoDesconhecido& e) {
      EXPECT_EQ(e.Recibo, c.recibo);
      EXPECT_NE(std::string(e.what()).find("Resposta do webservice não é um XML válido: "), std::string::npos)
          << e.what();
    }
    // In both cases the document is left without an applied protocol.
    EXPECT_FALSE(colecao.Docs[0].aplicado);
  }
}

TEST_F(Transmissao, DigestDiferente) {
  // The protocol's digVal "OUTRO=" differs from the document's "DIGEST=", so an authorised
  // protocol is still refused.
  engine.Respostas = {ret_envi(103), ret_reci(104, 100, "OUTRO=")};
  EXPECT_EQ(enviar(), "DigestValue do documento " + std::string(k_chave) + " não confere.");
  // With the engine's Digest switched off, the same mismatching answer is accepted.
  engine.Digest = false;
  engine.Respostas = {ret_envi(103), ret_reci(104, 100, "OUTRO=")};
  EXPECT_EQ(enviar(), "");
}

} // namespace

// --- MDF-e synchronous reception ---------------------------------------------------

namespace {

constexpr const char* k_chave_mdfe = "41190811222333000181580010000000011000437550";

// Reuses the collection as it stands; only the first document's key and the signed XML become
// MDF-e.
class ManifestoDeTeste : public ColecaoDeTeste {
public:
  ManifestoDeTeste() { Docs[0].chave = k_chave_mdfe; }
  std::string XmlAssinado(std::size_t) const override {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
           "<infMDFe Id=\"MDFe" + std::string(k_chave_mdfe) + "\" versao=\"3.00\"/></MDFe>";
  }
};

// Statuses are passed as text so that 4-digit codes can be written unchanged. An empty cStatProt
// leaves out protMDFe, and the reason then comes from retMDFe as "Retorno <cStat>".
std::string ret_mdfe(const std::string& cStat, const std::string& cStatProt) {
  std::string prot;
  if (!cStatProt.empty())
    prot = "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><chMDFe>" + std::string(k_chave_mdfe) +
           "</chMDFe><dhRecbto>2026-12-15T13:00:02-03:00</dhRecbto><nProt>941260000000001</nProt>"
           "<digVal>DIGEST=</digVal><cStat>" + cStatProt + "</cStat><xMotivo>Protocolo " + cStatProt +
           "</xMotivo></infProt></protMDFe>";
  return RespostaSoap("mdfeRecepcaoResult", "<retMDFe versao=\"3.00\"><tpAmb>2</tpAmb><cUF>41</cUF>"
                                            "<verAplic>RS1</verAplic><cStat>" + cStat +
                                                "</cStat><xMotivo>Retorno " + cStat + "</xMotivo>" + prot +
                                                "</retMDFe>");
}

struct RecepcaoSincronaMDFe : ::testing::Test {
  // The engine is set to the MDF-e namespace, PR and code 41 before any test sends.
  RecepcaoSincronaMDFe() {
    engine.Namespace = "http://www.portalfiscal.inf.br/mdfe";
    engine.Uf = "PR";
    engine.UfCodigo = 41;
  }
  EngineSequencial engine{"MDFe", "MDFeServicos"};
  ManifestoDeTeste colecao;
  dfe::TRecepcaoSincronaDFe envio{engine, dfe::ws::k_modelo_mdfe, dfe::mdfe::DescricaoLoteMDFe(),
                                  dfe::mdfe::DescricaoRecepcaoSinc(), colecao};
  std::string enviar() {
    try {
      dfe::EnviarSincrono(envio, colecao, engine, dfe::mdfe::DescricaoLoteMDFe(), "202612151300021");
    } catch (const dfe::EDFeException& e) {
      return e.what();
    }
    return {};
  }
};

} // namespace

// The bare signed MDFe, without declaration, GZip + Base64 as the text of
// mdfeDadosMsg; no SOAP header; once, on a connection of its own.
TEST_F(RecepcaoSincronaMDFe, SendsTheCompressedManifestWithoutHeader) {
  engine.Respostas = {ret_mdfe("100", "100")};
  EXPECT_EQ(enviar(), "");
  ASSERT_EQ(engine.Envelopes.size(), 1u);
  EXPECT_EQ(engine.Unicas, 1);
  const std::string& env = engine.Envelopes[0];
  EXPECT_EQ(env.find("Header"), std::string::npos) << env;
  const std::string abre = "<mdfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc\">";
  const auto ini = env.find(abre);
  ASSERT_NE(ini, std::string::npos) << env;
  const auto fim = env.find("</mdfeDadosMsg>", ini);
  // Text between the opening mdfeDadosMsg tag and its closing tag, which is the compressed,
  // encoded payload.
  const std::string texto = env.substr(ini + abre.size(), fim - ini - abre.size());
  const std::string esperado = "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe Id=\"MDFe" +
                               std::string(k_chave_mdfe) + "\" versao=\"3.00\"/></MDFe>";
  // Decoding must give the signed MDFe without the XML declaration that XmlAssinado puts in front.
  EXPECT_EQ(util::gzip_base64_decode(texto), esperado);
  EXPECT_EQ(engine.AcaoEnviada, "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc/mdfeRecepcao");
  EXPECT_EQ(engine.UrlEnviada, "https://mdfe-homologacao.svrs.rs.gov.br/ws/MDFeRecepcaoSinc/MDFeRecepcaoSinc.asmx");
  // The request file is the document as sent, before compression.
  EXPECT_EQ(engine.Arquivos["202612151300021-env-lot.xml"], esperado);
  EXPECT_TRUE(colecao.Docs[0].aplicado);
  EXPECT_EQ(dfe::ResultadoSincrono(envio).Protocolo, "941260000000001");
}

// cStat has 3 or 4 digits: a 4-digit status passes through unchanged,
// from the protocol or, without one, from retMDFe.
TEST_F(RecepcaoSincronaMDFe, StatusOfThreeOrFourDigits) {
  const struct {
    const char* why;
    const char* cStat;
    const char* cStatProt;
    int esperado;
    bool autorizado;
  } k_cases[] = {
      {"authorized", "100", "100", 100, true},
      {"a 4-digit rejection in the protocol", "1004", "1004", 1004, false},
      {"a 4-digit refusal without protocol", "1999", "", 1999, false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // The document is reset for each case, because an earlier case may already have applied a
    // protocol to it.
    colecao.Docs[0] = Documento{};
    colecao.Docs[0].chave = k_chave_mdfe;
    engine.Respostas = {ret_mdfe(c.cStat, c.cStatProt)};
    const std::string erro = enviar();
    const dfe::TResultadoEnvio r = dfe::ResultadoSincrono(envio);
    EXPECT_EQ(r.cStat, c.esperado);
    // The reason comes from the protocol when one is present, and from retMDFe otherwise, as
    // ret_mdfe builds them.
    EXPECT_EQ(r.xMotivo, std::string(c.cStatProt[0] ? "Protocolo " : "Retorno ") + c.cStat);
    EXPECT_EQ(erro.empty(), c.autorizado) << erro;
    EXPECT_EQ(colecao.Docs[0].aplicado, c.autorizado);
  }
}

// Written but unanswered: an unknown outcome naming the key, never a status.
TEST_F(RecepcaoSincronaMDFe, LostAnswerIsAnUnknownOutcome) {
  // The first request already fails, so the manifest is written but no answer arrives.
  engine.FalhaTransporteApos = 0;
  EXPECT_THROW(
      {
        try {
          dfe::EnviarSincrono(envio, colecao, engine, dfe::mdfe::DescricaoLoteMDFe(), "1");
        } catch (const dfe::EResultadoDesconhecido& e) {
          EXPECT_EQ(e.Chaves, k_chave_mdfe);
          // Rethrown after the key is checked, so EXPECT_THROW still sees the exception type.
          throw;
        }
      },
      dfe::EResultadoDesconhecido);
  // The manifest is sent once and not repeated after the lost answer.
  EXPECT_EQ(engine.Envelopes.size(), 1u);
}
