/*
 * Tests the CT-e event request TEventoCTe and its answer TRetEventoCTe. A test fills the InfEvento
 * of an item created by Add() and calls GerarXML. GerarXML returns false when it leaves alerts in
 * Gerador.ListaDeAlertas, yet it still produces Xml(). The result is compared with the shared
 * samples, or validated with xmllint against the envelope schema and, through Detalhe, against
 * each type's detail schema. Further tests cover the cOrgao chosen by COrgaoEvento, the event code
 * table, reading answers, and loading a procEvento that fills both the request item and its
 * answer.
 */
#include "dfe/cte/evento_cte.hpp"
#include "dfe/cte/model/cte_tipos.hpp"
#include "evento_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

namespace {

using dfe::TTipoEvento;
using dfe::cte::TEventoCTe;
using dfe::cte::TRetEventoCTe;
using test::evento::AmostraCompacta;
using test::evento::AssinaturaFicticia;
using test::evento::Detalhe;
using test::evento::ErrosSchema;

// The official sample's key carries a wrong check digit (4); this is the same key made valid.
constexpr const char* k_chave = "35131075892067000187570040000001081211931320";
// Differs from k_chave only in the last digit.
constexpr const char* k_chave_amostra = "35131075892067000187570040000001081211931324";

util::TDateTime data_hora(int y, int m, int d, int h, int n, int s) {
  util::DateTimeParts p;
  p.year = y, p.month = m, p.day = d, p.hour = h, p.minute = n, p.second = s;
  return util::EncodeDateTime(p);
}

// A manual zone fixes the offset written with dhEvento, so the output does not depend on the
// machine's zone; -02:00 matches the sample.
void fuso_fixo(TEventoCTe& ev, const char* fuso) {
  ev.TimeZoneConf.ModoDeteccao = dfe::xml::TModoFuso::tzManual;
  ev.TimeZoneConf.TimeZoneStr = fuso;
}

TEventoCTe cancelamento_da_amostra() {
  TEventoCTe ev;
  fuso_fixo(ev, "-02:00");
  auto& e = ev.Add().InfEvento;
  e.tpAmb = dfe::TTipoAmbiente::taHomologacao;
  e.CNPJ = "75.892.067/0001-87";
  e.chCTe = k_chave;
  e.dhEvento = data_hora(2013, 10, 31, 9, 44, 20);
  e.tpEvento = TTipoEvento::teCancelamento;
  e.nSeqEvento = 1;
  e.detEvento.nProt = "342130000094417";
  e.detEvento.xJust = "TESTE DE ENVIO DE CANCELAMENTO VIA EVENTO";
  return ev;
}

TEST(EventoCTe, CancelamentoReproduzAmostraOficial) {
  TEventoCTe ev = cancelamento_da_amostra();
  EXPECT_TRUE(ev.GerarXML()) << ev.Gerador.ListaDeAlertas.front();
  ev.Evento[0].InfEvento.chCTe = k_chave_amostra;
  // The invalid check digit makes GerarXML return false, but the document is still written and
  // matches the sample byte for byte.
  EXPECT_FALSE(ev.GerarXML()) << "the sample's key is flagged, and still written";
  EXPECT_EQ(ev.Xml(), AmostraCompacta("eventoCTe-cancelamento-pedido.xml"));
  // For example, "ID" + code 110111 + the 44-digit key + nSeqEvento as "01" gives 2 + 6 + 44 + 2 =
  // 54 characters.
  EXPECT_EQ(ev.Evento[0].InfEvento.Id, "ID110111" + std::string(k_chave_amostra) + "01");
  EXPECT_EQ(ev.Evento[0].InfEvento.Id.size(), 54u);
}

TEST(EventoCTe, AssinaturaSoQuandoUriDefinida) {
  TEventoCTe ev = cancelamento_da_amostra();
  ev.GerarXML();
  // No signature record has been set, so no Signature element is written.
  EXPECT_EQ(ev.Xml().find("Signature"), std::string::npos);
  // The URI is "#" followed by the event's Id, and with it the envelope carries the Signature
  // element the schema requires.
  ev.Evento[0].signature = AssinaturaFicticia("#ID110111" + std::string(k_chave) + "01");
  ev.GerarXML();
  EXPECT_EQ(ErrosSchema(ev.Xml(), "CTe", "eventoCTe_v3.00.xsd"), "");
  EXPECT_EQ(ErrosSchema(Detalhe(ev.Xml(), "evCancCTe", dfe::cte::k_namespace_cte), "CTe",
                        "evCancCTe_v3.00.xsd"),
            "");
}

TEST(EventoCTe, CartaDeCorrecaoNumeraItensEFixaCondicaoDeUso) {
  TEventoCTe ev;
  auto& e = ev.Add().InfEvento;
  e.tpAmb = dfe::TTipoAmbiente::taHomologacao;
  e.CNPJ = "75892067000187";
  e.chCTe = k_chave;
  e.dhEvento = data_hora(2024, 3, 5, 10, 0, 0);
  e.tpEvento = TTipoEvento::teCCe;
  e.nSeqEvento = 2;
  // In each item the third value is the new content and the fourth the item number.
  e.detEvento.infCorrecao = {{"rem", "xNome", "Jose  da <Silva>", 1},
                             {"enderRem", "nro", "170", 2},
                             {"ide", "xObs", "Razão", 0}};
  ev.Evento[0].signature = AssinaturaFicticia("#x");
  EXPECT_TRUE(ev.GerarXML());
  const std::string& x = ev.Xml();
  // The double space collapses to one, "<" and ">" are escaped, and item 1 is written as two
  // digits, "01".
  EXPECT_NE(x.find("<valorAlterado>Jose da "
                   "&lt;Silva&gt;</valorAlterado><nroItemAlterado>01</nroItemAlterado>"),
            std::string::npos);
  EXPECT_NE(x.find("<nroItemAlterado>02</nroItemAlterado>"), std::string::npos);
  // The item numbered 0 has no nroItemAlterado, "Razão" loses its accent, and the fixed xCondUso
  // text follows infCorrecao.
  EXPECT_NE(x.find("<valorAlterado>Razao</valorAlterado></infCorrecao><xCondUso>" +
                   std::string(dfe::cte::TDetEvento::xCondUso()) + "</xCondUso>"),
            std::string::npos)
      << "an item numbered 0 leaves nroItemAlterado out and accents are removed";
  // nSeqEvento has no zero padding here, unlike its two digits in the Id.
  EXPECT_NE(x.find("<nSeqEvento>2</nSeqEvento>"), std::string::npos);
  EXPECT_EQ(ErrosSchema(x, "CTe", "eventoCTe_v3.00.xsd"), "");
  EXPECT_EQ(
      ErrosSchema(Detalhe(x, "evCCeCTe", dfe::cte::k_namespace_cte), "CTe", "evCCeCTe_v3.00.xsd"),
      "");
}

TEST(EventoCTe, COrgao) {
  const struct {
    const char* why;
    int cOrgao;
    const char* chave;
    TTipoEvento tipo;
    int esperado;
  } k_casos[] = {
      {"given cOrgao wins", 43, k_chave, TTipoEvento::teCancelamento, 43},
      {"0 takes the key's state", 0, k_chave, TTipoEvento::teCancelamento, 35},
      {"non-numeric key gives 0", 0, "xx", TTipoEvento::teCCe, 0},
      {"EPEC of SP goes to SVC-RS", 0, k_chave, TTipoEvento::teEPEC, 43},
      {"EPEC of PR goes to SVC-SP", 0, "41", TTipoEvento::teEPEC, 35},
      {"EPEC of MT goes to SVC-RS", 35, "51", TTipoEvento::teEPEC, 43},
      {"EPEC of an unknown state gives 0", 0, "99", TTipoEvento::teEPEC, 0},
  };
  for (const auto& c : k_casos) {
    SCOPED_TRACE(c.why);
    // The two-character keys show that only the key's state prefix is read.
    EXPECT_EQ(dfe::COrgaoEvento(c.cOrgao, c.chave, c.tipo), c.esperado);
  }
}

TEST(EventoCTe, AlertasDeDadosInvalidos) {
  TEventoCTe ev = cancelamento_da_amostra();
  ev.Evento[0].InfEvento.chCTe = k_chave_amostra; // wrong check digit
  // A CNPJ whose check digits do not match gives the "Conteúdo inválido" alert.
  ev.Evento[0].InfEvento.CNPJ = "75892067000100";
  EXPECT_FALSE(ev.GerarXML());
  std::string alertas;
  for (const auto& a : ev.Gerador.ListaDeAlertas)
    alertas += a + "\n";
  EXPECT_NE(alertas.find("Chave de CTe inválida"), std::string::npos) << alertas;
  EXPECT_NE(alertas.find("Conteúdo inválido"), std::string::npos) << alertas;

  // A four-character key gives an Id of the wrong length, flagged as an invalid Id.
  ev.Evento[0].InfEvento.chCTe = "3513";
  ev.GerarXML();
  alertas.clear();
  for (const auto& a : ev.Gerador.ListaDeAlertas)
    alertas += a + "\n";
  EXPECT_NE(alertas.find("ID de Evento inválido"), std::string::npos) << alertas;
}

// One request is reused. Each step changes tpEvento and fills that type's detail fields, while the
// fields of earlier steps stay filled. Each type's detail is still valid against its own schema
// with them present.
TEST(EventoCTe, OutrosTiposValidamNoSeuSchema) {
  const std::string ns = dfe::cte::k_namespace_cte;
  TEventoCTe ev = cancelamento_da_amostra();
  auto& e = ev.Evento[0].InfEvento;
  auto& d = e.detEvento;

  e.tpEvento = TTipoEvento::teEPEC;
  d.xJust = "Sem comunicacao com a SEFAZ";
  d.vICMS = 12.5, d.vTPrest = 100, d.vCarga = 2000, d.toma = 0, d.UF = "SP",
  d.CNPJCPF = "75892067000187";
  d.modal = "01", d.UFIni = "SP", d.UFFim = "PR", d.tpCTe = 0,
  d.dhEmi = data_hora(2024, 1, 2, 3, 4, 5);
  ev.GerarXML();
  EXPECT_EQ(ErrosSchema(Detalhe(ev.Xml(), "evEPECCTe", ns), "CTe", "evEPECCTe_v3.00.xsd"), "");

  e.tpEvento = TTipoEvento::tePrestDesacordo;
  d.xObs = "Servico prestado em desacordo";
  ev.GerarXML();
  EXPECT_EQ(
      ErrosSchema(Detalhe(ev.Xml(), "evPrestDesacordo", ns), "CTe", "evPrestDesacordo_v3.00.xsd"),
      "");

  e.tpEvento = TTipoEvento::teRegistroMultimodal;
  d.xRegistro = "Registro do multimodal";
  ev.GerarXML();
  EXPECT_EQ(
      ErrosSchema(Detalhe(ev.Xml(), "evRegMultimodal", ns), "CTe", "evRegMultimodal_v3.00.xsd"),
      "");

  e.tpEvento = TTipoEvento::teGTV;
  dfe::cte::TInfGTVCollectionItem gtv;
  gtv.nDoc = "123", gtv.id = "A1", gtv.dEmi = data_hora(2024, 1, 2, 0, 0, 0), gtv.nDV = 7,
  gtv.qCarga = 3;
  gtv.infEspecie = {{1, 150.0}};
  gtv.rem = {"75892067000187", "", "SP", "Remetente"};
  gtv.dest = {"11144477735", "", "PR", "Destinatario"};
  d.infGTV = {gtv};
  ev.GerarXML();
  EXPECT_EQ(ErrosSchema(Detalhe(ev.Xml(), "evGTV", ns), "CTe", "evGTV_v3.00.xsd"), "");

  e.tpEvento = TTipoEvento::teComprovanteEntrega;
  d.dhEntrega = data_hora(2024, 1, 2, 3, 4, 5), d.nDoc = "12345678", d.xNome = "Recebedor";
  d.latitude = -23.5, d.longitude = -46.25, d.hashEntrega = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  // One delivered document, given by its 44-digit key.
  d.dhHashEntrega = d.dhEntrega, d.infEntrega = {{"35240175892067000187550010000000011000000010"}};
  ev.GerarXML();
  EXPECT_EQ(ErrosSchema(Detalhe(ev.Xml(), "evCECTe", ns), "CTe", "evCECTe_v3.00.xsd"), "");

  e.tpEvento = TTipoEvento::teCancComprovanteEntrega;
  d.nProtCE = "135240000000001";
  ev.GerarXML();
  EXPECT_EQ(ErrosSchema(Detalhe(ev.Xml(), "evCancCECTe", ns), "CTe", "evCancCECTe_v3.00.xsd"), "");
}

TEST(EventoCTe, TabelaDeTipos) {
  EXPECT_EQ(dfe::CodigoTipoEvento(TTipoEvento::teCCe), "110110");
  EXPECT_EQ(dfe::DescricaoTipoEvento(TTipoEvento::teCCe), "Carta de Correcao");
  EXPECT_EQ(dfe::DescricaoTipoEvento(TTipoEvento::teAlteracaoPagtoServMDFe),
            "Alteracao Pagamento Servico MDFe");
  // Codes map back to types per model: 110112 is not mapped for CT-e but is the MDF-e closing.
  EXPECT_EQ(dfe::TipoEventoCTe("310611"), TTipoEvento::teMDFeCancelado);
  EXPECT_EQ(dfe::TipoEventoCTe("110112"), TTipoEvento::teNaoMapeado)
      << "closing is not a CT-e event";
  EXPECT_EQ(dfe::TipoEventoMDFe("110112"), TTipoEvento::teEncerramento);
}

TEST(RetEventoCTe, SoRetornoSemRetornoEVazio) {
  TRetEventoCTe r;
  ASSERT_TRUE(r.LerXml(
      R"(<retEventoCTe versao="3.00" xmlns="http://www.portalfiscal.inf.br/cte"><infEvento>)"
      R"(<tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>)"
      R"(<xMotivo>Evento registrado</xMotivo><chCTe>)" +
      std::string(k_chave) +
      R"(</chCTe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>)"
      R"(<dhRegEvento>2024-01-02T03:04:05-03:00</dhRegEvento><nProt>135240000000009</nProt>)"
      R"(</infEvento></retEventoCTe>)"));
  // One retEvento item is read. TemEvento stays false because the answer has no event part.
  ASSERT_EQ(r.retEvento.size(), 1u);
  EXPECT_FALSE(r.TemEvento);
  EXPECT_EQ(r.cStat, 135);
  EXPECT_EQ(r.retEvento[0].nProt, "135240000000009");
  EXPECT_EQ(r.retEvento[0].tpEvento, TTipoEvento::teCancelamento);
  // Each item keeps its own infEvento fragment as XML, starting at that element.
  EXPECT_EQ(r.retEvento[0].XML.rfind("<infEvento>", 0), 0u);

  // A document with no retEventoCTe reads as success with no items.
  ASSERT_TRUE(r.LerXml("<eventoCTe><infEvento/></eventoCTe>"));
  EXPECT_TRUE(r.retEvento.empty()) << "no answer part: nothing read, still success";

  ASSERT_TRUE(r.LerXml("<retEventoCTe versao=\"3.00\"></retEventoCTe>"));
  // An answer root with no infEvento still yields one item.
  EXPECT_EQ(r.retEvento.size(), 1u) << "an answer without infEvento still has its first item";
  // Text that is not XML makes LerXml fail.
  EXPECT_FALSE(r.LerXml("sem xml algum"));
}

TEST(EventoCTe, CarregarProcEventoPreencheEventoERetorno) {
  TEventoCTe ev;
  ASSERT_TRUE(ev.LerXMLFromString(
      test::read_file(test::shared_dir() / "samples" / "procEventoCTe-cce.xml")));
  ASSERT_EQ(ev.Evento.size(), 1u);
  const auto& item = ev.Evento[0];
  EXPECT_EQ(item.InfEvento.tpEvento, TTipoEvento::teCCe);
  EXPECT_EQ(item.InfEvento.cOrgao, 35);
  ASSERT_EQ(item.InfEvento.detEvento.infCorrecao.size(), 2u);
  EXPECT_EQ(item.InfEvento.detEvento.infCorrecao[1].campoAlterado, "fone");
  EXPECT_EQ(item.signature.DigestValue, "P29ScWqZSt+BqKTL3LATbF6kO2c=");
  // The answer part is tied to the request item: its chDFe is the request's key.
  EXPECT_EQ(item.RetInfEvento.chDFe, item.InfEvento.chCTe);
  EXPECT_GT(item.RetInfEvento.cStat, 0);
  EXPECT_FALSE(item.RetInfEvento.nProt.empty());
}

} // namespace
