// sefaz-sim's CT-e 4.00 situation (CTeConsultaV4) and event reception
// (CTeRecepcaoEventoV4) driven with hand-written requests, as the manual
// 4.00 states their rules: no SOAP header, layout 4.00 only, routing by the
// key's state, and the general and specific event rules.

#include "tools/sefaz_sim/sim_fixture.hpp"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace simtest;

namespace {

// k_ns is the message namespace; k_wsdl followed by a service name gives the SOAP action that
// call() puts in each envelope.
const std::string k_ns = "http://www.portalfiscal.inf.br/cte";
const std::string k_wsdl = "http://www.portalfiscal.inf.br/cte/wsdl/";
// The 4.00 sample CT-e: its key, emitter and taker (its sender).
const std::string k_key = "43261212ABC34501DE35570010000012341123456784";
// k_emitter appears inside k_key right after its first six characters; it and k_taker are the two
// authors that the event rules below tell apart.
const std::string k_emitter = "12ABC34501DE35";
const std::string k_taker = "11222333000181";
// The protocol number given to the seeded CT-e; events that quote a protocol must name this one,
// and the row quoting another expects 222.
const std::string k_nProt = "143260000000001";

// The 4.00 sample as a processed CT-e registered with protocol k_nProt.
std::string seeded_proc() {
  // The substr from the first "<CTe" drops whatever precedes the element, such as an XML
  // declaration, so it can be nested inside cteProc; if the sample held no "<CTe", find would
  // return npos and substr would throw std::out_of_range.
  std::string cte = test::read_file(test::shared_dir() / "samples" / "v4" / "cte57_v4.00_rtc_signed_testcert.xml");
  cte = cte.substr(cte.find("<CTe"));
  // protCTe carries k_key, k_nProt and cStat 100, so a simulator given this file with --seed
  // starts with the CT-e on record as authorised.
  return "<cteProc xmlns=\"" + k_ns + "\" versao=\"4.00\">" + cte +
         "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SIM</verAplic><chCTe>" + k_key +
         "</chCTe><dhRecbto>2026-12-15T10:05:00-03:00</dhRecbto><nProt>" + k_nProt +
         "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe></cteProc>";
}

// Each test gets its own folder, PKI and simulator seeded with the processed CT-e, so events
// registered by one test never reach another.
class SimCTe400 : public ::testing::Test {
protected:
  void SetUp() override {
    // The seed file has to exist before the simulator starts, because its path is handed over on
    // the command line after --seed.
    const fs::path seed = m_dir.write("proc.xml", seeded_proc());
    sim = std::make_unique<SimProcess>(pki, m_dir.path() / "state", std::vector<std::string>{"--seed", seed.string()});
  }
  // Posts to /cte/<service>?secao=<section>; the empty first argument to envelope builds it
  // without a SOAP header, as the missing-header case of sefaz_sim_test does, and "43" matches the
  // first two characters of k_key.
  HttpResult call(const std::string& service, const std::string& section, const std::string& payload) const {
    return post(pki, sim->url("/cte/" + service + "?secao=" + section),
                envelope("", k_wsdl + service, "43", "cteDadosMsg", payload, "4.00"));
  }
  // An event of `author` on `key`, signed; `seq_digits` writes the Id's sequence.
  std::string event(const std::string& key, const std::string& type, int seq, const std::string& detail,
                    const std::string& author, const std::string& cOrgao = "43", int seq_digits = 3) const {
    // The sequence is zero-padded to seq_digits: seq 1 with 3 digits gives "001", with 2 gives
    // "01"; when seq already has that many digits or more, max(0, …) inserts nothing.
    std::string s = std::to_string(seq);
    s.insert(0, static_cast<size_t>(std::max(0, seq_digits - static_cast<int>(s.size()))), '0');
    // For example "ID110180" + k_key + "001"; nSeqEvento below gets the unpadded number, so the Id
    // and nSeqEvento agree unless a test edits one of them afterwards.
    const std::string id = "ID" + type + key + s;
    // The signature template follows infEvento inside eventoCTe; sign receives the namespace, the
    // name of the signed element and the Id it refers to.
    return sign(pki,
                "<eventoCTe xmlns=\"" + k_ns + "\" versao=\"4.00\"><infEvento Id=\"" + id + "\"><cOrgao>" + cOrgao +
                    "</cOrgao><tpAmb>2</tpAmb><CNPJ>" + author + "</CNPJ><chCTe>" + key +
                    "</chCTe><dhEvento>2026-12-15T12:00:00-03:00</dhEvento><tpEvento>" + type + "</tpEvento><nSeqEvento>" +
                    std::to_string(seq) + "</nSeqEvento><detEvento versaoEvento=\"4.00\">" + detail +
                    "</detEvento></infEvento>" + signature_template(id) + "</eventoCTe>",
                k_ns, "infEvento", id);
  }

  // Declared before pki because pki's initialiser reads m_dir.path(); members are destroyed in
  // reverse order, so sim goes first and the folder is removed last.
  test::TempDir m_dir;
  Pki pki{m_dir.path() / "pki"};
  std::unique_ptr<SimProcess> sim;
};

// versao is a parameter so the same request can also be sent in layout 3.00 to the 4.00 service.
std::string consSitCTe(const std::string& key, const std::string& versao = "4.00") {
  return "<consSitCTe xmlns=\"" + k_ns + "\" versao=\"" + versao + "\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chCTe>" +
         key + "</chCTe></consSitCTe>";
}

// retConsSitCTe 4.00 wraps the whole protCTe and each whole procEventoCTe in
// an element of the same name; the service takes only 4.00 (239), and only
// keys of the states its section serves (410).
TEST_F(SimCTe400, SituationV4) {
  // The SVRS section serves the state of k_key, the seeded CT-e, so its situation is 100.
  const auto r = call("CTeConsultaV4", "SVRS", consSitCTe(k_key));
  const std::string answer = element_xml(r.body, "retConsSitCTe");
  EXPECT_EQ(element_text(answer, "cStat"), "100") << r.body;
  EXPECT_NE(answer.find("versao=\"4.00\""), std::string::npos);
  // The outer protCTe is the wrapper of retConsSitCTe and the inner one the whole protocol element
  // it holds.
  EXPECT_NE(answer.find("<protCTe versao=\"4.00\"><protCTe"), std::string::npos) << answer;
  // An XML declaration is prepended before the answer is validated against the 4.00 schema.
  EXPECT_TRUE(validates("<?xml version=\"1.0\"?>" + answer, test::shared_dir() / "schemas/CTe/retConsSitCTe_v4.00.xsd"));

  EXPECT_EQ(element_text(call("CTeConsultaV4", "SVRS", consSitCTe(k_key, "3.00")).body, "cStat"), "239");
  // The same key at the SP section, which does not serve the key's state.
  EXPECT_EQ(element_text(call("CTeConsultaV4", "SP", consSitCTe(k_key)).body, "cStat"), "410");
  // Differs from k_key in the numbering part, so the simulator holds no record of it.
  const std::string unknown = "43261212ABC34501DE35570010000099991123456783";
  EXPECT_EQ(element_text(call("CTeConsultaV4", "SVRS", consSitCTe(unknown)).body, "cStat"), "217");

  // A registered event comes back wrapped.
  const std::string cce = "<evCCeCTe><descEvento>Carta de Correcao</descEvento><infCorrecao><grupoAlterado>ide"
                          "</grupoAlterado><campoAlterado>natOp</campoAlterado><valorAlterado>FRETE</valorAlterado>"
                          "</infCorrecao><xCondUso>A Carta de Correcao e disciplinada pelo Art. 58-B do CONVENIO/SINIEF "
                          "06/89: Fica permitida a utilizacao de carta de correcao, para regularizacao de erro ocorrido "
                          "na emissao de documentos fiscais relativos a prestacao de servico de transporte, desde que o "
                          "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
                          "base de calculo, aliquota, diferenca de preco, quantidade, valor da prestacao;II - a correcao "
                          "de dados cadastrais que implique mudanca do emitente, tomador, remetente ou do destinatario;III"
                          " - a data de emissao ou de saida.</xCondUso></evCCeCTe>";
  // A correction letter from the emitter with sequence 1; ASSERT because the query after it only
  // finds a wrapped event if this one was registered.
  const auto ev = call("CTeRecepcaoEventoV4", "SVRS", event(k_key, "110110", 1, cce, k_emitter));
  ASSERT_EQ(element_text(ev.body, "cStat"), "135") << ev.body;
  const std::string again = call("CTeConsultaV4", "SVRS", consSitCTe(k_key)).body;
  EXPECT_NE(again.find("<procEventoCTe versao=\"4.00\"><procEventoCTe"), std::string::npos) << again;
}

// The event rules of the manual 4.00, in the order a CT-e meets them.
TEST_F(SimCTe400, EventRulesOfTheManual) {
  // Builds a delivery receipt quoting `nProt`; `when` is used for both dhEntrega and
  // dhHashEntrega, so an early date makes both early.
  const auto ce = [](const std::string& nProt, const std::string& when) {
    return "<evCECTe><descEvento>Comprovante de Entrega do CT-e</descEvento><nProt>" + nProt + "</nProt><dhEntrega>" +
           when + "</dhEntrega><nDoc>12345678909</nDoc><xNome>Maria Recebedora</xNome><hashEntrega>"
                  "MDEyMzQ1Njc4OTAxMjM0NTY3ODk=</hashEntrega><dhHashEntrega>" +
           when + "</dhHashEntrega></evCECTe>";
  };
  // Builds a cancellation quoting `nProt`; every row below passes k_nProt.
  const auto cancel = [](const std::string& nProt) {
    return "<evCancCTe><descEvento>Cancelamento</descEvento><nProt>" + nProt +
           "</nProt><xJust>Cancelamento de teste do simulador</xJust></evCancCTe>";
  };
  const std::string desacordo = "<evPrestDesacordo><descEvento>Prestacao do Servico em Desacordo</descEvento>"
                                "<indDesacordoOper>1</indDesacordoOper><xObs>Servico em desacordo com o pedido"
                                "</xObs></evPrestDesacordo>";
  // A GTV group; the row using it expects 721 because k_key is a key of model 57.
  const std::string gtv = "<evGTV><descEvento>Informacoes da GTV</descEvento><infGTV><nDoc>1</nDoc><id>1</id><dEmi>"
                          "2026-12-15</dEmi><nDV>1</nDV><qCarga>1.0000</qCarga><infEspecie><tpEspecie>1</tpEspecie>"
                          "</infEspecie><rem><CNPJ>11222333000181</CNPJ><UF>RS</UF><xNome>Banco</xNome></rem><dest>"
                          "<CNPJ>11222333000181</CNPJ><UF>RS</UF><xNome>Banco</xNome></dest></infGTV></evGTV>";
  // Not seeded: the EPEC rows use it as a key whose CT-e the authority has not received.
  const std::string epec_key = "43261212ABC34501DE35570010000055554123456783";
  const std::string good = "2026-12-15T15:00:00-03:00";
  const std::string epec = "<evEPECCTe><descEvento>EPEC</descEvento><xJust>Falha de comunicacao com a SEFAZ</xJust>"
                           "<vICMS>1.00</vICMS><vTPrest>10.00</vTPrest><vCarga>10.00</vCarga><toma4><toma>0</toma>"
                           "<UF>RS</UF><CNPJ>11222333000181</CNPJ></toma4><modal>01</modal><UFIni>RS</UFIni><UFFim>RS"
                           "</UFFim><tpCTe>0</tpCTe><dhEmi>2026-12-15T10:00:00-03:00</dhEmi></evEPECCTe>";
  // Built with sequence 2 so the Id ends in "002", then nSeqEvento is rewritten to 1; the 14
  // characters replaced are exactly "<nSeqEvento>2<".
  std::string id_of_sequence_2 = event(k_key, "110180", 2, ce(k_nProt, good), k_emitter);
  id_of_sequence_2.replace(id_of_sequence_2.find("<nSeqEvento>2<"), 14, "<nSeqEvento>1<");
  // The rows run in order against one simulator whose records grow as events are accepted: "the
  // same event again" (631), "a second receipt" (870) and "cancellation while a receipt stands"
  // (862) depend on the receipt accepted in the row before them, so reordering rows changes the
  // cStat they get.
  const struct {
    const char* why;
    std::string request;
    std::string section;
    const char* cStat;
  } k_cases[] = {
      {"Id with the sequence in two digits (its schema pattern)",
       event(k_key, "110180", 1, ce(k_nProt, good), k_emitter, "43", 2), "SVRS", "215"},
      {"Id naming another sequence", id_of_sequence_2, "SVRS", "628"},
      {"cOrgao of another state", event(k_key, "110180", 1, ce(k_nProt, good), k_emitter, "35"), "SVRS", "677"},
      {"a section that does not serve the key's state", event(k_key, "110180", 1, ce(k_nProt, good), k_emitter), "SP",
       "410"},
      {"a key the authority does not know", event("43261212ABC34501DE35570010000099991123456783", "110180", 1,
                                                  ce(k_nProt, good), k_emitter),
       "SVRS", "217"},
      {"delivery receipt naming another protocol", event(k_key, "110180", 1, ce("143260000000999", good), k_emitter),
       "SVRS", "222"},
      {"delivered before the CT-e was issued", event(k_key, "110180", 1, ce(k_nProt, "2026-12-14T10:00:00-03:00"),
                                                     k_emitter),
       "SVRS", "872"},
      {"an author other than the emitter", event(k_key, "110180", 1, ce(k_nProt, good), k_taker), "SVRS", "632"},
      {"delivery receipt", event(k_key, "110180", 1, ce(k_nProt, good), k_emitter), "SVRS", "135"},
      {"the same event again", event(k_key, "110180", 1, ce(k_nProt, good), k_emitter), "SVRS", "631"},
      {"a second receipt while the first stands", event(k_key, "110180", 2, ce(k_nProt, good), k_emitter), "SVRS", "870"},
      {"cancellation while a receipt stands", event(k_key, "110111", 1, cancel(k_nProt), k_emitter), "SVRS", "862"},
      {"cancellation takes sequence 1 only", event(k_key, "110111", 2, cancel(k_nProt), k_emitter), "SVRS", "636"},
      {"cancelling a receipt never registered",
       event(k_key, "110181", 1,
             "<evCancCECTe><descEvento>Cancelamento do Comprovante de Entrega do CT-e</descEvento><nProt>" + k_nProt +
                 "</nProt><nProtCE>143260000000999</nProtCE></evCancCECTe>",
             k_emitter),
       "SVRS", "866"},
      {"GTV information on a CT-e of model 57", event(k_key, "110170", 1, gtv, k_emitter), "SVRS", "721"},
      {"disagreement sent by the emitter, not the taker", event(k_key, "610110", 1, desacordo, k_emitter), "SVRS", "755"},
      {"disagreement sent by the taker", event(k_key, "610110", 1, desacordo, k_taker), "SVRS", "135"},
      {"a detail that does not fit its schema",
       event(k_key, "610110", 2, "<evPrestDesacordo><descEvento>Outro</descEvento></evPrestDesacordo>", k_taker), "SVRS",
       "630"},
      {"EPEC at the authoriser, not the contingency server", event(epec_key, "110113", 1, epec, k_emitter, "35"),
       "SVRS", "653"},
      {"EPEC of a key of normal emission", event(k_key, "110113", 1, epec, k_emitter, "35"), "SVC-SP", "680"},
      {"EPEC before its CT-e, at the contingency server", event(epec_key, "110113", 1, epec, k_emitter, "35"),
       "SVC-SP", "135"},
  };
  // Each answer's cStat is read inside retEventoCTe, and the whole body is printed on failure.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const auto r = call("CTeRecepcaoEventoV4", c.section, c.request);
    EXPECT_EQ(element_text(element_xml(r.body, "retEventoCTe"), "cStat"), c.cStat) << r.body;
  }
  // A 3.00 event is another layout (239).
  std::string v300 = event(k_key, "110180", 3, ce(k_nProt, good), k_emitter);
  // Replaces the first versao="4.00", which belongs to eventoCTe; the versaoEvento="4.00" of
  // detEvento does not contain this 13-character text and stays as it is.
  v300.replace(v300.find("versao=\"4.00\""), 13, "versao=\"3.00\"");
  EXPECT_EQ(element_text(call("CTeRecepcaoEventoV4", "SVRS", v300).body, "cStat"), "239");
}

} // namespace
