/*
 * Tests the CT-e number-range cancellation TinutCTe: its Id, schema validity, and the alerts that
 * do not stop writing. Its answer TRetInutCTe reads the numbers only with cStat 102. The receipt
 * query TConsReciDFe is checked against the sample and its 15-digit nRec rule. Its answer
 * TRetConsReciDFe keeps protocols only with cStat 104 and follows Modelo for element names.
 * TretEnvDFe reads the batch receipt.
 */
#include "dfe/cte/inut_cte.hpp"
#include "dfe/cte/model/cte_tipos.hpp"
#include "dfe/lote_dfe.hpp"
#include "evento_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

namespace {

using test::evento::AmostraCompacta;
using test::evento::AssinaturaFicticia;
using test::evento::ErrosSchema;

dfe::cte::TinutCTe inutilizacao() {
  dfe::cte::TinutCTe i;
  i.tpAmb = dfe::TTipoAmbiente::taHomologacao;
  i.cUF = 35;
  i.ano = 2024;
  i.CNPJ = "75.892.067/0001-87";
  i.serie = 1;
  i.nCTIni = 10;
  i.nCTFin = 20;
  i.xJust = "Numeracao pulada por falha do sistema";
  return i;
}

TEST(InutCTe, GeraIdAnoEValidaNoSchema) {
  auto i = inutilizacao();
  i.signature = AssinaturaFicticia("#x");
  EXPECT_TRUE(i.GerarXML());
  // The Id is "ID" + cUF 35 + CNPJ digits + model 57 + series "001" + nCTIni and nCTFin as nine
  // digits each: 2 + 2 + 14 + 2 + 3 + 9 + 9 = 41.
  EXPECT_EQ(i.Id(), "ID357589206700018757001000000010000000020");
  EXPECT_EQ(i.Id().size(), 41u);
  // The year 2024 is written as its last two digits, 24.
  EXPECT_NE(i.Xml().find("<xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano>"), std::string::npos);
  EXPECT_EQ(ErrosSchema(i.Xml(), "CTe", "inutCTe_v3.00.xsd"), "");
}

TEST(InutCTe, AlertasNaoImpedemAGeracao) {
  auto i = inutilizacao();
  // A start above the end and an unknown state each raise an alert. The values are still written
  // as given.
  i.nCTIni = 30;
  i.cUF = 99;
  EXPECT_FALSE(i.GerarXML());
  std::string alertas;
  for (const auto& a : i.Gerador.ListaDeAlertas)
    alertas += a + "\n";
  EXPECT_NE(alertas.find("O numero final não pode ser menor que o inicial"), std::string::npos)
      << alertas;
  EXPECT_NE(alertas.find("Conteúdo inválido"), std::string::npos) << alertas;
  EXPECT_NE(i.Xml().find("<nCTIni>30</nCTIni><nCTFin>20</nCTFin>"), std::string::npos);
}

TEST(RetInutCTe, SoCom102LeOsNumeros) {
  const std::string base =
      R"(<retInutCTe versao="3.00"><infInut><tpAmb>2</tpAmb><verAplic>SP</verAplic>)";
  const std::string resto =
      R"(<cUF>35</cUF><ano>24</ano><CNPJ>75892067000187</CNPJ><mod>57</mod><serie>1</serie>)"
      R"(<nCTIni>10</nCTIni><nCTFin>20</nCTFin><dhRecbto>2024-01-02T03:04:05-03:00</dhRecbto>)"
      R"(<nProt>135240000000001</nProt></infInut></retInutCTe>)";
  dfe::cte::TRetInutCTe r;
  ASSERT_TRUE(
      r.LerXml(base + "<cStat>102</cStat><xMotivo>Inutilizacao homologada</xMotivo>" + resto));
  EXPECT_EQ(r.versao, "3.00");
  EXPECT_EQ(r.nCTFin, 20);
  EXPECT_EQ(r.nProt, "135240000000001");
  // The date with offset is parsed to a nonzero time.
  EXPECT_GT(r.dhRecbto, 0);
  ASSERT_TRUE(r.LerXml(base + "<cStat>682</cStat><xMotivo>Duplicidade</xMotivo>" + resto));
  EXPECT_EQ(r.cStat, 682);
  // With any cStat other than 102, nProt and the numbers are left empty or zero.
  EXPECT_EQ(r.nProt, "");
  EXPECT_EQ(r.nCTFin, 0);
  // A root other than retInutCTe fails.
  EXPECT_FALSE(r.LerXml("<outro/>"));
}

TEST(ConsReciDFe, ReproduzAmostra) {
  dfe::TConsReciDFe c;
  c.Namespace = dfe::cte::k_namespace_cte;
  c.nRec = "410000007934162";
  EXPECT_TRUE(c.GerarXML());
  EXPECT_EQ(c.Xml(), AmostraCompacta("consReciCTe.xml"));
  c.nRec = "41000000793416";
  // Fourteen digits raise an alert.
  EXPECT_FALSE(c.GerarXML()) << "nRec has exactly 15 digits";
}

TEST(RetConsReciDFe, ProtocolosSoCom104) {
  const std::string prot =
      R"(<protCTe versao="3.00"><infProt Id="CTe1"><tpAmb>2</tpAmb><verAplic>SP</verAplic>)"
      R"(<chCTe>K1</chCTe><dhRecbto>2024-01-02T03:04:05</dhRecbto><nProt>P1</nProt>)"
      R"(<digVal>D1</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt></protCTe>)";
  const std::string texto =
      R"(<retConsReciCTe versao="3.00"><tpAmb>2</tpAmb><nRec>1</nRec><cStat>104</cStat>)"
      R"(<xMotivo>Lote processado</xMotivo><cUF>35</cUF>)" +
      prot + "</retConsReciCTe>";
  dfe::TRetConsReciDFe r;
  ASSERT_TRUE(r.LerXml(texto));
  ASSERT_EQ(r.ProtDFe.size(), 1u);
  // The protocol fragment is stored verbatim, attributes and all.
  EXPECT_EQ(r.ProtDFe[0].XMLprotDFe, prot) << "the protocol is kept exactly as received";
  EXPECT_EQ(r.ProtDFe[0].chDFe, "K1");
  EXPECT_EQ(r.ProtDFe[0].cStat, 100);
  std::string em_processamento = texto;
  // The first "104" in the text is the cStat, since no earlier value contains it.
  em_processamento.replace(em_processamento.find("104"), 3, "105");
  ASSERT_TRUE(r.LerXml(em_processamento));
  EXPECT_TRUE(r.ProtDFe.empty());

  dfe::TRetConsReciDFe m;
  // Modelo "MDFe" makes the reader look for retConsReciMDFe, protMDFe and chMDFe.
  m.Modelo = "MDFe";
  ASSERT_TRUE(m.LerXml("<retConsReciMDFe><cStat>104</cStat><protMDFe><infProt><chMDFe>K</chMDFe>"
                       "</infProt></protMDFe></retConsReciMDFe>"));
  ASSERT_EQ(m.ProtDFe.size(), 1u);
  EXPECT_EQ(m.ProtDFe[0].chDFe, "K");
}

TEST(RetEnvDFe, LeRecibo) {
  dfe::TretEnvDFe r;
  ASSERT_TRUE(r.LerXml(
      R"(<retEnviCte versao="3.00"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>103</cStat>)"
      R"(<xMotivo>Lote recebido</xMotivo><cUF>35</cUF><infRec><nRec>351000000000001</nRec>)"
      R"(<dhRecbto>2024-01-02T03:04:05-03:00</dhRecbto><tMed>1</tMed></infRec></retEnviCte>)"));
  EXPECT_EQ(r.cStat, 103);
  EXPECT_EQ(r.nRec, "351000000000001");
  EXPECT_EQ(r.tMed, 1);
}

} // namespace
