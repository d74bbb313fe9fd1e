/*
 * Tests the CT-e and MDF-e event services, CT-e number voiding and the MDF-e query for manifests
 * not yet closed, each against a FakeEngine holding one canned answer. AssinadorDeTeste appends a
 * placeholder signature and validates every request against the official schemas, so the tests
 * also check what is built and sent. They check the SOAP action and envelope prefix, the names and
 * contents of the saved files, the limits and validation failures hit before sending, and that an
 * unreadable answer fails with a message instead of being read as status 0 or as a refusal.
 */
#include "dfe/chave_acesso.hpp"
#include "dfe/cte/cte_env_evento.hpp"
#include "dfe/cte/cte_inutilizacao.hpp"
#include "dfe/cte/model/cte_tipos.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/mdfe/mdfe_env_evento.hpp"
#include "dfe/mdfe/mdfe_nao_encerrados.hpp"
#include "dfe/mdfe/model/mdfe_tipos.hpp"
#include "dfe/ws/fake_engine.hpp"
#include "evento_support.hpp"
#include "support/test_support.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

namespace {

using dfe::TTipoEvento;
using test::FakeEngine;
using test::RespostaSoap;
using test::evento::ErrosSchema;

// Key of the CT-e that the cancellation event targets and that the canned answers name.
constexpr const char* k_chave = "35131075892067000187570040000001081211931320";

// Signs by appending a placeholder Signature after the signed element, and
// validates with xmllint against the official schemas: the requests the
// services build are checked for real, only the signature values are fake.
class AssinadorDeTeste : public dfe::IAssinadorServico {
public:
  // Schema folder handed to ErrosSchema; the MDF-e tests set it to "MDFe".
  std::string Pasta = "CTe";
  // When not empty, Assinar throws it as a runtime_error, which lets a test exercise the
  // signing-failure message.
  std::string FalhaAssinatura;
  // Every schema name asked for, in call order, so a test can check which schemas a request was
  // validated against.
  std::vector<std::string> Schemas;

  std::string Assinar(const std::string& xml, const std::string&,
                      const std::string& elemento) override {
    if (!FalhaAssinatura.empty())
      throw std::runtime_error(FalhaAssinatura);
    dfe::xml::TGerador g;
    dfe::xml::GerarSignature(g, test::evento::AssinaturaFicticia("#ID"));
    std::string s = xml;
    const std::string fecho = "</" + elemento + ">";
    // The Signature goes right after the first closing tag of the signed element, inside any
    // enclosing element.
    s.insert(s.find(fecho) + fecho.size(), g.ArquivoFormatoXML());
    return s;
  }
  dfe::TResultadoSchema Validar(const std::string& xml, const std::string& schema) override {
    Schemas.push_back(schema);
    const std::string erros = ErrosSchema(xml, Pasta, schema);
    // Valid exactly when xmllint reports no errors; the error text is returned either way.
    return {erros.empty(), erros};
  }
};

std::string ret_evento(const std::string& modelo, int cStat, const std::string& chave,
                       const std::string& tipo) {
  // The answer element, namespace and key tag all follow the model: retEventoCTe with chCTe, or
  // retEventoMDFe with chMDFe.
  const std::string ns = modelo == "CTe" ? dfe::cte::k_namespace_cte : dfe::mdfe::k_namespace_mdfe;
  return "<retEvento" + modelo + " versao=\"3.00\" xmlns=\"" + ns +
         "\"><infEvento><tpAmb>2</tpAmb>" + "<verAplic>SIM</verAplic><cOrgao>35</cOrgao><cStat>" +
         std::to_string(cStat) + "</cStat><xMotivo>Motivo " + std::to_string(cStat) +
         "</xMotivo><ch" + modelo + ">" + chave + "</ch" + modelo + "><tpEvento>" + tipo +
         "</tpEvento><xEvento>Evento</xEvento><nSeqEvento>1</nSeqEvento>" +
         "<dhRegEvento>2024-01-02T03:04:05-03:00</dhRegEvento><nProt>135240000000009</nProt></"
         "infEvento></retEvento" +
         modelo + ">";
}

struct CancelamentoCTe : ::testing::Test {
  FakeEngine engine;
  AssinadorDeTeste assinador;
  dfe::cte::TEventoCTe eventos;
  dfe::cte::TCTeEnvEvento servico{engine, eventos, assinador};

  void SetUp() override {
    // One fully filled cancellation event, so each test only has to break the part it exercises.
    auto& e = eventos.Add().InfEvento;
    e.tpEvento = TTipoEvento::teCancelamento;
    e.chCTe = k_chave;
    e.CNPJ = "75892067000187";
    e.dhEvento = 45000.5;
    e.detEvento.nProt = "135130000000001";
    e.detEvento.xJust = "Cancelamento por erro de digitacao";
  }
  // Passes the loaded documents and the protocol lookup through to EnviarEvento, with lot id 7.
  std::string enviar(std::vector<dfe::TDocumentoEvento> docs = {},
                     std::function<std::string(const std::string&)> c = {}) {
    try {
      dfe::cte::EnviarEvento(servico, eventos, engine, docs, c, 7);
    } catch (const dfe::EDFeException& e) {
      return e.what();
    }
    return {};
  }
};

TEST_F(CancelamentoCTe, AceitoGravaProcEventoValido) {
  engine.Resposta =
      RespostaSoap("cteRecepcaoEventoResult", ret_evento("CTe", 135, k_chave, "110111"));
  EXPECT_EQ(enviar(), "");
  EXPECT_EQ(assinador.Schemas,
            (std::vector<std::string>{"eventoCTe_v3.00.xsd", "evCancCTe_v3.00.xsd"}));
  EXPECT_EQ(engine.AcaoEnviada,
            "http://www.portalfiscal.inf.br/cte/wsdl/CteRecepcaoEvento/cteRecepcaoEvento");
  EXPECT_EQ(
      engine.EnvelopeEnviado.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope", 0),
      0u);
  EXPECT_NE(engine.EnvelopeEnviado.find("<nSeqEvento>1</nSeqEvento>"), std::string::npos)
      << "sequence 0 becomes 1";

  // Id is "ID", the event type 110111, the key, and the sequence as two digits "01".
  const std::string id = "ID110111" + std::string(k_chave) + "01";
  EXPECT_EQ(eventos.Evento[0].InfEvento.Id, id);
  EXPECT_EQ(eventos.idLote, 7);
  // The processed event is saved under the event type and the author's CNPJ, named by the Id
  // without its "ID" prefix.
  const std::string nome = "eventos/110111/75892067000187/" + id.substr(2) + "-procEventoCTe.xml";
  ASSERT_EQ(engine.Arquivos.count(nome), 1u);
  EXPECT_EQ(engine.Arquivos.count("7-ped-eve.xml"), 1u);
  EXPECT_EQ(engine.Arquivos.count("7-eve.xml"), 1u);
  const auto& ret = eventos.Evento[0].RetInfEvento;
  EXPECT_EQ(ret.cStat, 135);
  EXPECT_EQ(ret.nProt, "135240000000009");
  EXPECT_EQ(ret.NomeArquivo, nome);
  EXPECT_EQ(ret.XML, engine.Arquivos[nome]);
  EXPECT_EQ(ErrosSchema(ret.XML, "CTe", "procEventoCTe_v3.00.xsd"), "");
}

TEST_F(CancelamentoCTe, MatoGrossoUsaPrefixoSoap) {
  // With code 51 (MT) the envelope uses the `soap` prefix bound to the SOAP 1.2 namespace, and the
  // text "soap12" must not appear at all.
  engine.UfCodigo = 51;
  engine.Uf = "MT";
  engine.Resposta =
      RespostaSoap("cteRecepcaoEventoResult", ret_evento("CTe", 135, k_chave, "110111"));
  EXPECT_EQ(enviar(), "");
  EXPECT_NE(engine.EnvelopeEnviado.find("<soap:Envelope"), std::string::npos);
  EXPECT_NE(engine.EnvelopeEnviado.find("xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\""),
            std::string::npos);
  EXPECT_EQ(engine.EnvelopeEnviado.find("soap12"), std::string::npos);
}

TEST_F(CancelamentoCTe, RejeicaoFalhaComXMotivoEGuardaResposta) {
  engine.Resposta =
      RespostaSoap("cteRecepcaoEventoResult", ret_evento("CTe", 573, k_chave, "110111"));
  // A 573 refusal fails with the answer's reason, keeps the status and the returned item, and
  // saves no processed event.
  EXPECT_NE(enviar().find("Motivo 573"), std::string::npos);
  EXPECT_EQ(servico.cStat, 573);
  ASSERT_EQ(servico.EventoRetorno.Itens.size(), 1u);
  EXPECT_EQ(engine.ArquivosTerminadosEm("-procEventoCTe.xml"), 0);
}

// The refusal is raised where the answer is read, carrying its status and
// reason; callers never look at the service's fields to tell it apart.
TEST_F(CancelamentoCTe, RecusaEhERejeicaoSefazComStatusEMotivo) {
  engine.Resposta =
      RespostaSoap("cteRecepcaoEventoResult", ret_evento("CTe", 573, k_chave, "110111"));
  try {
    dfe::cte::EnviarEvento(servico, eventos, engine, {}, {}, 7);
    ADD_FAILURE() << "no failure";
  } catch (const dfe::ERejeicaoSefaz& e) {
    EXPECT_EQ(e.CStat, 573);
    EXPECT_EQ(e.XMotivo, "Motivo 573");
    EXPECT_STREQ(e.what(), "Motivo 573");
  }
}

// An answer that cannot be read is a failure that names it, never a status 0
// with an empty reason, nor a refusal.
TEST_F(CancelamentoCTe, RespostaIlegivelFalhaSemStatus) {
  const struct {
    const char* why;
    std::string resultado;
  } k_casos[] = {
      {"not XML", "Servico temporariamente indisponivel"},
      {"no answer element", "<outroElemento><cStat>135</cStat></outroElemento>"},
      {"no status", util::replace_all(ret_evento("CTe", 135, k_chave, "110111"), "<cStat>135</cStat>", "")},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    engine.Resposta = RespostaSoap("cteRecepcaoEventoResult", c.resultado);
    try {
      dfe::cte::EnviarEvento(servico, eventos, engine, {}, {}, 7);
      ADD_FAILURE() << "no failure";
    } catch (const dfe::ERejeicaoSefaz& e) {
      ADD_FAILURE() << "read as a refusal: " << e.CStat << " " << e.what();
    } catch (const dfe::EDFeException& e) {
      EXPECT_NE(std::string(e.what()).find("Resposta do webservice não é um XML válido: "), std::string::npos)
          << e.what();
    }
    // The service's status and returned items stay empty, and no processed event is saved.
    EXPECT_EQ(servico.cStat, 0);
    EXPECT_TRUE(servico.EventoRetorno.Itens.empty());
    EXPECT_EQ(engine.ArquivosTerminadosEm("-procEventoCTe.xml"), 0);
  }
}

TEST_F(CancelamentoCTe, CompletaPeloDocumentoCarregado) {
  engine.Resposta =
      RespostaSoap("cteRecepcaoEventoResult", ret_evento("CTe", 135, k_chave, "110111"));
  auto& e = eventos.Evento[0].InfEvento;
  // Protocol and CNPJ are cleared so that they must be filled from the loaded document.
  e.detEvento.nProt.clear();
  e.CNPJ.clear();
  int consultas = 0;
  auto consultar = [&](const std::string&) {
    ++consultas;
    return std::string("135130000000077");
  };
  EXPECT_EQ(enviar({{k_chave, "75892067000187", "135130000000055"}}, consultar), "");
  EXPECT_EQ(e.detEvento.nProt, "135130000000055")
      << "the loaded document's protocol, without a query";
  EXPECT_EQ(e.CNPJ, "75892067000187");
  // The loaded document already carries a protocol, so the lookup is not called.
  EXPECT_EQ(consultas, 0);

  e.detEvento.nProt.clear();
  // With an empty protocol in the loaded document, the lookup supplies it, and it is called once.
  EXPECT_EQ(enviar({{k_chave, "75892067000187", ""}}, consultar), "");
  EXPECT_EQ(e.detEvento.nProt, "135130000000077");
  EXPECT_EQ(consultas, 1);

  // No loaded document has the event's key, so the event cannot be completed.
  EXPECT_EQ(enviar({{"35000000000000000000000000000000000000000000", "1", ""}}, consultar),
            "Não existe CTe com a chave [" + std::string(k_chave) + "] carregado");
}

TEST_F(CancelamentoCTe, LimitesEFalhas) {
  eventos.Evento.clear();
  EXPECT_EQ(enviar(), "ERRO: Nenhum Evento adicionado ao Lote");
  // 21 default events exceed the maximum of 20; neither this case nor the empty batch reaches the
  // engine.
  eventos.Evento.resize(21);
  EXPECT_EQ(enviar(),
            "ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21");
  EXPECT_EQ(engine.Envios, 0);

  // SetUp appends a filled event after the 21 defaults, and the erase keeps only that last one.
  SetUp();
  eventos.Evento.erase(eventos.Evento.begin(), eventos.Evento.end() - 1);
  // A justification this short fails validation before anything is sent.
  eventos.Evento[0].InfEvento.detEvento.xJust = "curta";
  EXPECT_EQ(enviar().rfind("Falha na validação dos dados do Evento: ", 0), 0u) << "nothing sent";
  EXPECT_EQ(engine.Envios, 0);

  eventos.Evento[0].InfEvento.detEvento.xJust = "Justificativa longa o bastante";
  assinador.FalhaAssinatura = "sem chave privada";
  // The signer's message follows the fixed prefix and a CRLF.
  EXPECT_EQ(enviar(), "Falha ao assinar o Envio de Evento \r\nsem chave privada");
}

TEST(InutilizacaoCTe, Homologada102EDuplicada682) {
  FakeEngine engine;
  AssinadorDeTeste assinador;
  dfe::cte::TCTeInutilizacao inut(engine, assinador,
                                  [](const std::string& cnpj) { return "inu/" + cnpj + "/"; });
  inut.CNPJ = "75892067000187";
  inut.Ano = 2024;
  inut.Serie = 1;
  inut.NumeroInicial = 10;
  inut.NumeroFinal = 12;
  inut.Justificativa = "Numeracao pulada por falha";
  const std::string resto = "<cUF>35</cUF><ano>24</ano><CNPJ>75892067000187</CNPJ><mod>57</"
                            "mod><serie>1</serie><nCTIni>10</nCTIni>"
                            "<nCTFin>12</nCTFin><dhRecbto>2024-01-02T03:04:05-03:00</"
                            "dhRecbto><nProt>135240000000001</nProt>"
                            "</infInut></retInutCTe>";
  auto resposta = [&](int cStat) {
    return RespostaSoap(
        "cteInutilizacaoCTResult",
        "<retInutCTe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><infInut><tpAmb>2"
        "</tpAmb><verAplic>SIM</verAplic><cStat>" +
            std::to_string(cStat) + "</cStat><xMotivo>Motivo</xMotivo>" + resto);
  };
  // An answer that cannot be read fails and names it; it is no status.
  engine.Resposta = RespostaSoap("cteInutilizacaoCTResult", "<outroElemento><cStat>102</cStat></outroElemento>");
  try {
    inut.Processar();
    ADD_FAILURE() << "no failure";
  } catch (const dfe::EDFeException& e) {
    EXPECT_NE(std::string(e.what()).find("Resposta do webservice não é um XML válido: "), std::string::npos)
        << e.what();
  }
  // The unreadable answer leaves the status at 0 and saves no processed voiding.
  EXPECT_EQ(inut.cStat, 0);
  EXPECT_EQ(engine.ArquivosTerminadosEm("-procInutCTe.xml"), 0);

  engine.Resposta = resposta(102);
  EXPECT_TRUE(inut.Processar());
  const std::string nome =
      "inu/75892067000187/357589206700018757001000000010000000012-procInutCTe.xml";
  ASSERT_EQ(engine.Arquivos.count(nome), 1u);
  EXPECT_EQ(engine.Arquivos.count("357589206700018757001000000010000000012-ped-inu.xml"), 1u);
  EXPECT_EQ(ErrosSchema(engine.Arquivos[nome], "CTe", "procInutCTe_v3.00.xsd"), "");
  EXPECT_EQ(inut.Protocolo, "135240000000001");

  // The files are cleared first, so the check below proves that the 682 answer writes the
  // processed voiding again.
  engine.Arquivos.clear();
  engine.Resposta = resposta(682);
  EXPECT_FALSE(inut.Processar());
  EXPECT_EQ(engine.Arquivos.count(nome), 1u) << "682 keeps the processed voiding";

  // Only model 57 is accepted here; 55 is rejected with a message naming it.
  inut.Modelo = 55;
  try {
    inut.Processar();
    ADD_FAILURE();
  } catch (const dfe::EDFeException& e) {
    EXPECT_STREQ(e.what(), "Modelo Inválido: 55");
  }
}

TEST(NaoEncerradosMDFe, PedidoEResposta) {
  FakeEngine engine("MDFe", "MDFeServicos");
  engine.Namespace = dfe::mdfe::k_namespace_mdfe;
  dfe::mdfe::TMDFeConsultaMDFeNaoEnc c(engine);
  c.CNPJCPF = "55801377000131";
  engine.Resposta =
      RespostaSoap("mdfeConsNaoEncResult",
                   "<retConsMDFeNaoEnc versao=\"3.00\"><tpAmb>2</tpAmb><cStat>112</cStat>"
                   "<xMotivo>Nenhum</xMotivo><cUF>35</cUF></retConsMDFeNaoEnc>");
  // 112 with no manifests is a success, and the list comes back empty.
  EXPECT_TRUE(c.Processar());
  EXPECT_TRUE(c.InfMDFe.empty());
  EXPECT_EQ(ErrosSchema(c.DadosMsg, "MDFe", "consMDFeNaoEnc_v3.00.xsd"), "");
  EXPECT_EQ(engine.AcaoEnviada,
            "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeConsNaoEnc/mdfeConsNaoEnc");
  // A minimal answer with status 215 makes Processar return false rather than throw.
  engine.Resposta = RespostaSoap("mdfeConsNaoEncResult",
                                 "<retConsMDFeNaoEnc><cStat>215</cStat></retConsMDFeNaoEnc>");
  EXPECT_FALSE(c.Processar());
  // An answer that cannot be read fails and names it; it is no status.
  engine.Resposta = RespostaSoap("mdfeConsNaoEncResult", "<outroElemento><cStat>111</cStat></outroElemento>");
  try {
    c.Processar();
    ADD_FAILURE() << "no failure";
  } catch (const dfe::EDFeException& e) {
    EXPECT_NE(std::string(e.what()).find("Resposta do webservice não é um XML válido: "), std::string::npos)
        << e.what();
  }
  // After the unreadable answer the status is back to 0, not left at the previous 215.
  EXPECT_EQ(c.cStat, 0);
}

// The processed event is saved under the author's CNPJ and the event's Id,
// letters of an alphanumeric CNPJ included.
TEST(EncerramentoMDFe, AceitoGravaProcEventoMDFe) {
  // One numeric CNPJ and one alphanumeric CNPJ, both used in the generated key and in the saved
  // file's path.
  for (const std::string cnpj : {"10290739000139", "12ABC34501DE35"}) {
    SCOPED_TRACE(cnpj);
    FakeEngine engine("MDFe", "MDFeServicos");
    engine.Namespace = dfe::mdfe::k_namespace_mdfe;
    AssinadorDeTeste assinador;
    assinador.Pasta = "MDFe";
    dfe::mdfe::TEventoMDFe eventos;
    dfe::mdfe::TMDFeEnvEvento servico(engine, eventos, assinador);
    util::DateTimeParts maio;
    maio.year = 2024, maio.month = 5, maio.day = 1;
    // The key is generated instead of written by hand, so it matches the CNPJ under test.
    const std::string chave =
        dfe::GerarChaveAcesso(35, util::EncodeDateTime(maio), cnpj, 1, 77, 1, 12345670, 58);
    auto& e = eventos.Add().InfEvento;
    e.tpEvento = TTipoEvento::teEncerramento;
    e.chMDFe = chave;
    e.CNPJ = cnpj;
    e.dhEvento = 45000.5;
    e.detEvento.nProt = "935240000000001";
    e.detEvento.dtEnc = 45000;
    e.detEvento.cUF = 35;
    e.detEvento.cMun = 3550308;
    engine.Resposta =
        RespostaSoap("mdfeRecepcaoEventoResult", ret_evento("MDFe", 135, chave, "110112"));
    EXPECT_TRUE(dfe::mdfe::EnviarEvento(servico, eventos, engine, {}, {}, 1));
    // MDF-e keeps the plain soap12 envelope, here with no XML declaration in front.
    EXPECT_EQ(engine.EnvelopeEnviado.rfind("<soap12:Envelope", 0), 0u) << "the base envelope";
    EXPECT_EQ(engine.ArquivosTerminadosEm("-procEventoMDFe.xml"), 1);
    EXPECT_EQ(engine.Arquivos.count("eventos/110112/" + cnpj + "/110112" + chave +
                                    "01-procEventoMDFe.xml"),
              1u);
    EXPECT_EQ(eventos.Evento[0].RetInfEvento.cStat, 135);

    // A second, empty event is added, and sending the batch again must then fail.
    eventos.Add();
    EXPECT_THROW(dfe::mdfe::EnviarEvento(servico, eventos, engine, {}, {}, 1), dfe::EDFeException);
  }
}

} // namespace
