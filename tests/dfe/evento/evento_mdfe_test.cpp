/*
 * Tests the MDF-e event request TEventoMDFe and the query of unclosed manifests. The closing
 * sample is checked against the official file. A single request then validates in the envelope
 * schema and in each detail schema as its type changes. Further tests cover the author tag chosen
 * from the key's series and an alphanumeric CNPJ. For TConsMDFeNaoEnc, the tests cover CNPJ/CPF
 * formatting, schema validation and reading its answer with zero or more infMDFe.
 */
#include "dfe/chave_acesso.hpp"
#include "dfe/mdfe/cons_nao_enc.hpp"
#include "dfe/mdfe/evento_mdfe.hpp"
#include "dfe/mdfe/model/mdfe_tipos.hpp"
#include "evento_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

namespace {

using dfe::TTipoEvento;
using dfe::mdfe::TEventoMDFe;
using test::evento::AmostraCompacta;
using test::evento::AssinaturaFicticia;
using test::evento::Detalhe;
using test::evento::ErrosSchema;

util::TDateTime data_hora(int y, int m, int d, int h, int n, int s) {
  util::DateTimeParts p;
  p.year = y, p.month = m, p.day = d, p.hour = h, p.minute = n, p.second = s;
  return util::EncodeDateTime(p);
}

// The closing sample's values, with a fixed -02:00 zone so that dhEvento's offset is stable.
TEventoMDFe encerramento_da_amostra() {
  TEventoMDFe ev;
  ev.TimeZoneConf.ModoDeteccao = dfe::xml::TModoFuso::tzManual;
  ev.TimeZoneConf.TimeZoneStr = "-02:00";
  auto& e = ev.Add().InfEvento;
  e.tpAmb = dfe::TTipoAmbiente::taHomologacao;
  e.CNPJ = "10290739000139";
  e.chMDFe = "35110310290739000139550010000000011051128041";
  e.dhEvento = data_hora(2013, 10, 31, 9, 44, 20);
  e.tpEvento = TTipoEvento::teEncerramento;
  e.nSeqEvento = 1;
  e.detEvento.nProt = "010101010101010";
  e.detEvento.dtEnc = data_hora(2013, 10, 31, 15, 0, 0);
  e.detEvento.cUF = 35;
  e.detEvento.cMun = 4118402;
  return ev;
}

TEST(EventoMDFe, EncerramentoReproduzAmostraOficial) {
  TEventoMDFe ev = encerramento_da_amostra();
  ev.GerarXML();
  // The sample's root carries versao before xmlns; compare past the root's opening tag.
  const std::string amostra = AmostraCompacta("eventoMDFe-encerramento-pedido.xml");
  const std::string& gerado = ev.Xml();
  // The root's attributes come in a different order in the sample, so the comparison starts at
  // <infEvento.
  EXPECT_EQ(gerado.substr(gerado.find("<infEvento")), amostra.substr(amostra.find("<infEvento")));
  // dtEnc is written as a date only, dropping the 15:00 time.
  EXPECT_NE(gerado.find("<dtEnc>2013-10-31</dtEnc><cUF>35</cUF><cMun>4118402</cMun>"),
            std::string::npos);
}

TEST(EventoMDFe, CancelamentoEEncerramentoValidamNosSchemas) {
  const std::string ns = dfe::mdfe::k_namespace_mdfe;
  // A generated key, so that GerarXML raises no key alert and returns true.
  const std::string chave = dfe::GerarChaveAcesso(35, data_hora(2024, 5, 1, 0, 0, 0),
                                                  "10290739000139", 1, 77, 1, 12345670, 58);
  TEventoMDFe ev = encerramento_da_amostra();
  auto& e = ev.Evento[0].InfEvento;
  e.chMDFe = chave;
  ev.Evento[0].signature = AssinaturaFicticia("#ID");
  EXPECT_TRUE(ev.GerarXML()) << ev.Gerador.ListaDeAlertas.front();
  EXPECT_EQ(ErrosSchema(ev.Xml(), "MDFe", "eventoMDFe_v3.00.xsd"), "");
  EXPECT_EQ(ErrosSchema(Detalhe(ev.Xml(), "evEncMDFe", ns), "MDFe", "evEncMDFe_v3.00.xsd"), "");

  e.tpEvento = TTipoEvento::teCancelamento;
  e.detEvento.xJust = "Manifesto emitido com erro";
  ev.GerarXML();
  // GerarXML recomputes the Id for the new type, code 110111.
  EXPECT_EQ(e.Id, "ID110111" + chave + "01");
  EXPECT_EQ(ErrosSchema(ev.Xml(), "MDFe", "eventoMDFe_v3.00.xsd"), "");
  EXPECT_EQ(ErrosSchema(Detalhe(ev.Xml(), "evCancMDFe", ns), "MDFe", "evCancMDFe_v3.00.xsd"), "");

  e.tpEvento = TTipoEvento::teInclusaoCondutor;
  e.detEvento.xNome = "Condutor";
  e.detEvento.CPF = "111.444.777-35";
  ev.GerarXML();
  EXPECT_EQ(ErrosSchema(Detalhe(ev.Xml(), "evIncCondutorMDFe", ns), "MDFe",
                        "evIncCondutorMDFe_v3.00.xsd"),
            "");

  e.tpEvento = TTipoEvento::tePagamentoOperacao;
  e.detEvento.qtdViagens = 1, e.detEvento.nroViagem = 1;
  dfe::mdfe::TInfPagCollectionItem pag;
  pag.xNome = "Transportador", pag.CNPJCPF = "10290739000139", pag.vContrato = 500, pag.indPag = 0;
  pag.Comp = {{"01", 500, ""}};
  pag.infBanc.PIX = "chave@pix";
  e.detEvento.infPag = {pag};
  ev.GerarXML();
  EXPECT_EQ(
      ErrosSchema(Detalhe(ev.Xml(), "evPagtoOperMDFe", ns), "MDFe", "evPagtoOperMDFe_v3.00.xsd"),
      "");
}

TEST(EventoMDFe, AutorPessoaFisicaPelaSerie) {
  const struct {
    const char* why;
    int serie;
    const char* tag;
  } k_casos[] = {
      {"series 1 keeps the CNPJ", 1, "<CNPJ>00011144477735</CNPJ>"},
      {"series 920 writes the last 11 digits as CPF", 920, "<CPF>11144477735</CPF>"},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    TEventoMDFe ev = encerramento_da_amostra();
    ev.Evento[0].InfEvento.CNPJ = "00011144477735";
    ev.Evento[0].InfEvento.chMDFe = dfe::GerarChaveAcesso(
        35, data_hora(2024, 5, 1, 0, 0, 0), "11144477735", c.serie, 7, 1, 12345670, 58);
    ev.GerarXML();
    EXPECT_NE(ev.Xml().find(c.tag), std::string::npos) << ev.Xml();
  }
}

// An alphanumeric emitter: the author's CNPJ is written whole (letters in
// upper case, as a JSON member may give them in lower case) beside a key with
// letters, and the event validates in its schema.
TEST(EventoMDFe, AutorComCNPJAlfanumerico) {
  TEventoMDFe ev = encerramento_da_amostra();
  auto& e = ev.Evento[0].InfEvento;
  // The value has punctuation and lower-case letters. The writer strips the punctuation and
  // upper-cases the letters.
  e.CNPJ = "12.abc.345/01de-35";
  e.chMDFe = dfe::GerarChaveAcesso(43, data_hora(2026, 12, 1, 0, 0, 0), "12ABC34501DE35", 1, 7, 1,
                                   12345670, 58);
  ev.Evento[0].signature = AssinaturaFicticia("#ID");
  EXPECT_TRUE(ev.GerarXML()) << ev.Gerador.ListaDeAlertas.front();
  EXPECT_NE(ev.Xml().find("<CNPJ>12ABC34501DE35</CNPJ><chMDFe>" + e.chMDFe + "</chMDFe>"),
            std::string::npos)
      << ev.Xml();
  // The closing code 110112 with sequence "01".
  EXPECT_EQ(e.Id, "ID110112" + e.chMDFe + "01");
  EXPECT_EQ(ErrosSchema(ev.Xml(), "MDFe", "eventoMDFe_v3.00.xsd"), "");
}

TEST(ConsMDFeNaoEnc, ReproduzAmostraComAcentos) {
  dfe::mdfe::TConsMDFeNaoEnc c;
  c.CNPJCPF = "55.801.377/0001-31";
  EXPECT_TRUE(c.GerarXML());
  const std::string amostra = AmostraCompacta("consMDFeNaoEnc.xml");
  EXPECT_EQ(c.Xml(), amostra);
  // Ten digits are treated as a CPF and left-padded to eleven, giving "01114447773".
  c.CNPJCPF = "1114447773";
  c.GerarXML();
  EXPECT_NE(c.Xml().find("<CPF>01114447773</CPF>"), std::string::npos);
  c.CNPJCPF = "12.abc.345/01de-35";
  EXPECT_TRUE(c.GerarXML());
  EXPECT_NE(c.Xml().find("<CNPJ>12ABC34501DE35</CNPJ>"), std::string::npos) << c.Xml();
  EXPECT_EQ(ErrosSchema(c.Xml(), "MDFe", "consMDFeNaoEnc_v3.00.xsd"), "");
}

TEST(RetConsMDFeNaoEnc, LeAmostraELista) {
  dfe::mdfe::TRetConsMDFeNaoEnc r;
  ASSERT_TRUE(
      r.LerXml(test::read_file(test::shared_dir() / "samples" / "retConsMDFeNaoEnc-v1.00.xml")));
  // The sample answer has cStat 252 and no infMDFe.
  EXPECT_EQ(r.cStat, 252);
  EXPECT_EQ(r.cUF, 35);
  EXPECT_TRUE(r.InfMDFe.empty());
  ASSERT_TRUE(
      r.LerXml("<retConsMDFeNaoEnc versao=\"3.00\"><tpAmb>2</tpAmb><cStat>111</cStat>"
               "<infMDFe><chMDFe>1</chMDFe><nProt>A</nProt></infMDFe>"
               "<infMDFe><chMDFe>2</chMDFe><nProt>B</nProt></infMDFe></retConsMDFeNaoEnc>"));
  // Repeated infMDFe elements are read in document order.
  ASSERT_EQ(r.InfMDFe.size(), 2u);
  EXPECT_EQ(r.InfMDFe[1].chMDFe, "2");
  EXPECT_EQ(r.InfMDFe[1].nProt, "B");
}

} // namespace
