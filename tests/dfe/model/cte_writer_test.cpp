// Writer and reader behaviour beyond the round trip: key, protocol wrapper,
// signature element, QR text, offsets and the reading failures.

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/model/cte_r.hpp"
#include "dfe/cte/model/cte_w.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "dfe/mdfe/model/mdfe_w.hpp"
#include "dfe/xml/messages_gerador.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

using namespace dfe;

namespace {

// Reads a sample from the shared samples folder into a fresh TCTe and returns it by value, so each
// test gets its own copy.
cte::TCTe load(const char* sample) {
  cte::TCTe cte;
  cte::TCTeR(cte).LerXml(test::read_file(test::shared_dir() / "samples" / sample));
  return cte;
}

// Counts occurrences of what in s. Each search restarts one character past the last hit, so
// overlapping matches count: "aaa" holds "aa" twice.
std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

} // namespace

// With cCT zeroed, GerarXml draws a code that CodigoNumericoValido accepts for nCT and builds an
// Id whose check digit equals cDV. A second GerarXml keeps the same Id, so the code is not drawn
// again.
TEST(CTeW, DrawnCodeIsKeptAndKeyIsStable) {
  cte::TCTe cte = load("cte-rodoviario-nao-assinado.xml");
  cte.ide.cCT = 0;
  cte::TCTeW w(cte);
  w.GerarXml();
  const std::string id = cte.infCte.Id;
  EXPECT_NE(cte.ide.cCT, 0);
  EXPECT_TRUE(CodigoNumericoValido(cte.ide.cCT, cte.ide.nCT));
  EXPECT_EQ(ExtrairDigitoChaveAcesso(id), cte.ide.cDV);
  w.GerarXml();
  EXPECT_EQ(cte.infCte.Id, id);
}

TEST(CTeW, ProtocolSignatureAndQr) {
  cte::TCTe cte = load("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  ASSERT_FALSE(cte.procCTe.nProt.empty());
  // The QR text is set without CDATA. The writer must wrap it in CDATA in the output and still
  // leave the model field unchanged, as checked on the last line of this block.
  cte.infCTeSupl.qrCodCTe = "https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=" + cte.infCte.Id.substr(3) + "&tpAmb=2";
  cte::TCTeW w(cte);
  w.TimeZoneConf.ModoDeteccao = xml::TModoFuso::tzPorUF;
  w.GerarXml();
  const std::string out = w.Xml();
  // With nProt filled, the output starts with the cteProc wrapper, and the CTe element opens
  // directly inside it.
  EXPECT_EQ(out.rfind("<cteProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe xmlns=", 0), 0u);
  EXPECT_EQ(count(out, "<Signature "), 1u);
  // infCTeSupl must close before Signature starts.
  EXPECT_LT(out.find("</infCTeSupl>"), out.find("<Signature "));
  EXPECT_NE(out.find("<qrCodCTe><![CDATA[" + cte.infCTeSupl.qrCodCTe + "]]></qrCodCTe>"), std::string::npos);
  // The protocol follows the closed CTe, inside the wrapper.
  EXPECT_NE(out.find("</CTe><protCTe versao=\"3.00\"><infProt"), std::string::npos);
  EXPECT_NE(out.find("-03:00</dhEmi>"), std::string::npos);  // PR
  EXPECT_EQ(cte.infCTeSupl.qrCodCTe.find("CDATA"), std::string::npos);

  // One signature value blank: no Signature with the default option; without nProt a bare CTe.
  cte.signature.SignatureValue.clear();
  cte.procCTe.nProt.clear();
  w.GerarXml();
  EXPECT_EQ(count(w.Xml(), "<Signature "), 0u);
  EXPECT_EQ(w.Xml().rfind("<CTe xmlns=", 0), 0u);
  // taSempre forces a Signature element even when its value is blank. The writer records an alert
  // for that case.
  w.GerarTagAssinatura = xml::TTagAssinatura::taSempre;
  w.GerarXml();
  EXPECT_EQ(count(w.Xml(), "<Signature "), 1u);
  EXPECT_FALSE(w.Gerador.ListaDeAlertas.empty());  // XS18
}

// A document without an Id attribute, or with an unreadable versao, throws ECTeException with the
// matching reader message. Afterwards, a sparse upper-case document loads.
TEST(CTeR, ReadingFailuresAndTolerance) {
  cte::TCTe cte;
  try {
    cte::TCTeR(cte).LerXml("<CTe><infCte versao=\"3.00\"><ide/></infCte></CTe>");
    FAIL();
  } catch (const ECTeException& e) {
    EXPECT_STREQ(e.what(), xml::msg::k_sem_atributo_id);
  }
  try {
    cte::TCTeR(cte).LerXml("<CTe><infCte Id=\"CTe1\" versao=\"x\"/></CTe>");
    FAIL();
  } catch (const ECTeException& e) {
    EXPECT_STREQ(e.what(), xml::msg::k_sem_atributo_versao);
  }
  // Upper-case element names, an offset, missing groups and plain fields (the
  // coded fields the schema requires must be there: see below).
  cte::TCTeR(cte).LerXml("<CTE><INFCTE Id=\"CTe35\" versao=\"3.00\"><IDE><MOD>57</MOD><NCT>7</NCT>"
                         "<DHEMI>2024-01-02T03:04:05-05:00</DHEMI><TPIMP>1</TPIMP><TPEMIS>1</TPEMIS><TPAMB>2</TPAMB>"
                         "<TPCTE>0</TPCTE><PROCEMI>0</PROCEMI><MODAL>01</MODAL><TPSERV>0</TPSERV><RETIRA>0</RETIRA>"
                         "<INDIETOMA>1</INDIETOMA></IDE><EMIT><XNOME>X</XNOME></EMIT></INFCTE></CTE>");
  EXPECT_EQ(cte.ide.nCT, 7);
  // The emission time is kept as the written clock time: 03:04:05, even though it was read with
  // -05:00.
  EXPECT_EQ(cte.ide.dhEmi, util::EncodeDateTime({2024, 1, 2, 3, 4, 5}));
  EXPECT_EQ(cte.emit.xNome, "X");
  // No infCTeNorm group in the input leaves the optional empty.
  EXPECT_FALSE(cte.infCTeNorm.has_value());
}

// Reads a processed MDF-e and writes it with a manual -03:00 offset. The output must start with
// the mdfeProc wrapper and show that offset on dhRecbto.
TEST(MDFeW, ProtocolKeepsItsIdAndOffset) {
  mdfe::TMDFe mdfe;
  mdfe::TMDFeR(mdfe).LerXml(test::read_file(test::shared_dir() / "samples" /
                                            "derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml"));
  mdfe::TMDFeW w(mdfe);
  // A manual mode with an explicit TimeZoneStr makes the output independent of the machine's zone.
  w.TimeZoneConf.ModoDeteccao = xml::TModoFuso::tzManual;
  w.TimeZoneConf.TimeZoneStr = "-03:00";
  w.GerarXml();
  EXPECT_EQ(w.Xml().rfind("<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">", 0), 0u);
  EXPECT_NE(w.Xml().find("-03:00</dhRecbto>"), std::string::npos);
  EXPECT_EQ(mdfe.infDoc.infMunDescarga.front().cMunDescarga > 0, true);
}

// A date-time read from a document keeps its instant and its offset through
// the writer, whatever the time-zone setting or the computer's zone.
TEST(CTeW, DateTimesKeepTheOffsetTheyWereReadWith) {
  const cte::TCTe lido = load("cte-rodoviario-nao-assinado.xml");
  ASSERT_TRUE(lido.ide.dhEmi.fuso.has_value());
  // The sample's dhEmi carries -02:00, which is stored as -120 minutes.
  EXPECT_EQ(*lido.ide.dhEmi.fuso, -120);
  // Each mode is tried with "+09:00" configured. The read offset must still win, and the element
  // must appear exactly once.
  for (const auto modo : {xml::TModoFuso::tzPorUF, xml::TModoFuso::tzSistema, xml::TModoFuso::tzManual}) {
    cte::TCTe cte = lido;
    cte::TCTeW w(cte);
    w.TimeZoneConf.ModoDeteccao = modo;
    w.TimeZoneConf.TimeZoneStr = "+09:00";
    w.GerarXml();
    EXPECT_EQ(count(w.Xml(), "<dhEmi>2012-01-06T17:25:56-02:00</dhEmi>"), 1u) << static_cast<int>(modo);
  }
}

// A value outside the enumeration of its element, or a required coded element
// left out, fails loading naming the element; it never becomes a value of the
// list.
TEST(CTeR, CodedValueOutsideItsEnumerationIsAnError) {
  // The multimodal sample loads as it stands, as the last line shows. Each case edits one
  // substring of it.
  const std::string amostra = test::read_file(test::shared_dir() / "samples" / "cte-multimodal-nao-assinado.xml");
  const struct { const char* why; const char* from; const char* to; const char* message; } k_cases[] = {
      {"tpServ 5, a code of no CT-e document", "<tpServ>0</tpServ>", "<tpServ>5</tpServ>", "tpServ: \"5\""},
      {"an empty modal", "<modal>06</modal>", "<modal></modal>", "modal: \"\""},
      {"a required code left out is no value of the list", "<tpServ>0</tpServ>", "",
       "Campo obrigatório tpServ não informado"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    std::string xml = amostra;
    ASSERT_NE(xml.find(c.from), std::string::npos);
    // Only the first occurrence is replaced.
    xml.replace(xml.find(c.from), std::string(c.from).size(), c.to);
    cte::TCTe cte;
    try {
      cte::TCTeR(cte).LerXml(xml);
      ADD_FAILURE() << "loaded";
    } catch (const EDFeException& e) {
      // The message must contain c.message, which names the element and quotes the rejected value,
      // or names the missing required field.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  cte::TCTe cte;
  // Control: the unedited sample loads, so each failure above comes from its edit.
  EXPECT_TRUE(cte::TCTeR(cte).LerXml(amostra));
}
