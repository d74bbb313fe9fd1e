#include "dfe/cte/cte_envio.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/ws/descricoes.hpp"
#include "dfe/ws/fake_engine.hpp"
#include "evento_support.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace {

using test::RespostaSoap;

constexpr const char* k_chave = "35131075892067000187570040000001081211931320";

// Answers in turn, and records every request.
class EngineSequencial : public test::FakeEngine {
public:
  std::deque<std::string> Respostas;
  std::vector<std::string> Envelopes;
  std::string EnviarRequisicao(const std::string& envelope, const std::string& url,
                               const std::string& tipo, const std::string& acao) override {
    Envelopes.push_back(envelope);
    Resposta = Respostas.empty() ? std::string() : Respostas.front();
    if (!Respostas.empty())
      Respostas.pop_front();
    return FakeEngine::EnviarRequisicao(envelope, url, tipo, acao);
  }
};

struct Documento {
  std::string chave = k_chave;
  int tpAmb = 2;
  std::string digest = "DIGEST=";
  int cStat = 0;
  std::string xMotivo;
  bool aplicado = false;
};

class ColecaoDeTeste : public dfe::IDocumentosLote {
public:
  std::vector<Documento> Docs{Documento{}};
  int Assinaturas = 0;
  std::size_t Quantidade() const override { return Docs.size(); }
  void AssinarEValidar() override { ++Assinaturas; }
  std::string Chave(std::size_t i) const override { return Docs[i].chave; }
  std::string Numero(std::size_t i) const override { return std::to_string(108 + i); }
  int tpAmb(std::size_t i) const override { return Docs[i].tpAmb; }
  int cUF(std::size_t) const override { return 35; }
  std::string XmlAssinado(std::size_t) const override {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe "
           "xmlns=\"http://www.portalfiscal.inf.br/cte\">"
           "<infCte Id=\"CTe" +
           std::string(k_chave) + "\"/></CTe>";
  }
  std::string DigestValue(std::size_t i) const override { return Docs[i].digest; }
  void AplicarProtocolo(std::size_t i, const dfe::TProtDFe& p, bool aplicar,
                        const std::string&) override {
    Docs[i].cStat = p.cStat;
    Docs[i].xMotivo = p.xMotivo;
    Docs[i].aplicado = aplicar;
  }
  void LimparProtocolo(std::size_t i) override { Docs[i].cStat = 0; }
  int cStatProtocolo(std::size_t i) const override { return Docs[i].cStat; }
  std::string xMotivoProtocolo(std::size_t i) const override { return Docs[i].xMotivo; }
};

std::string ret_envi(int cStat) {
  return RespostaSoap("cteRecepcaoLoteResult",
                      "<retEnviCte versao=\"3.00\"><tpAmb>2</tpAmb><cStat>" +
                          std::to_string(cStat) + "</cStat><xMotivo>Lote " + std::to_string(cStat) +
                          "</xMotivo><cUF>35</cUF><infRec><nRec>351000000000001</nRec>"
                          "<tMed>1</tMed></infRec></retEnviCte>");
}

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
  dfe::TRetRecepcaoDFe consulta{
      engine, dfe::ws::k_modelo_cte, dfe::cte::DescricaoLoteCTe(), colecao,
      dfe::TParametrosConsulta{5, 1000, 0, [this](int ms) { esperas.push_back(ms); }}};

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
  engine.Respostas = {ret_envi(103), ret_reci(105), ret_reci(105),     ret_reci(105),
                      ret_reci(105), ret_reci(105), ret_reci(104, 100)};
  EXPECT_EQ(enviar(), "");
  EXPECT_EQ(consulta.Consultas, 6);
  EXPECT_EQ(esperas, (std::vector<int>(5, 1000)));
  EXPECT_TRUE(colecao.Docs[0].aplicado);
  EXPECT_EQ(consulta.cStat, 100);
  EXPECT_EQ(consulta.Protocolo, "135000000000001");
  EXPECT_EQ(colecao.Assinaturas, 1);
  EXPECT_EQ(engine.Arquivos.count("202401020304051-env-lot.xml"), 1u);
  EXPECT_EQ(engine.Arquivos.count("351000000000001-pro-rec.xml"), 1u);
  const std::string lote = engine.Arquivos["202401020304051-env-lot.xml"];
  EXPECT_EQ(
      lote.rfind("<enviCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"3.00\"><idLote>"
                 "202401020304051</idLote><CTe xmlns=",
                 0),
      0u)
      << lote;
  EXPECT_EQ(test::evento::ErrosSchema(engine.Arquivos["351000000000001-ped-rec.xml"], "CTe",
                                      "consReciCTe_v3.00.xsd"),
            "");
}

TEST_F(Transmissao, SempreProcessandoParaNaSextaConsulta) {
  engine.Respostas = {ret_envi(103)};
  for (int i = 0; i < 7; ++i)
    engine.Respostas.push_back(ret_reci(105));
  EXPECT_EQ(enviar(), "Recibo 105");
  EXPECT_EQ(consulta.Consultas, 6);
  EXPECT_EQ(engine.Envios, 7);
}

TEST_F(Transmissao, ProtocoloRejeitadoNaoGeraProcessado) {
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
  engine.Respostas = {ret_envi(225)};
  EXPECT_EQ(enviar(), "Lote 225");
  EXPECT_EQ(engine.Envios, 1);
  EXPECT_EQ(envio.Retorno.cStat, 225);
  EXPECT_EQ(consulta.cStat, 0);
}

TEST_F(Transmissao, FalhasAntesDeEnviar) {
  colecao.Docs[0].tpAmb = 1;
  EXPECT_EQ(enviar(), "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
                      "(Configuracoes.WebServices.Ambiente)");
  colecao.Docs.clear();
  EXPECT_EQ(enviar(), "ERRO: Nenhum CT-e adicionado ao Lote");
  colecao.Docs.resize(51);
  EXPECT_EQ(
      enviar(),
      "ERRO: Conjunto de CT-e transmitidos (máximo de 50 CT-e) excedido. Quantidade atual: 51");
  EXPECT_EQ(engine.Envios, 0);
}

TEST_F(Transmissao, DigestDiferente) {
  engine.Respostas = {ret_envi(103), ret_reci(104, 100, "OUTRO=")};
  EXPECT_EQ(enviar(), "DigestValue do documento " + std::string(k_chave) + " não confere.");
  engine.Digest = false;
  engine.Respostas = {ret_envi(103), ret_reci(104, 100, "OUTRO=")};
  EXPECT_EQ(enviar(), "");
}

} // namespace
