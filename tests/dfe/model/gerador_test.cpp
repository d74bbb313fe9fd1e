/*
 * Tests the XML writer TGerador and the reader TLeitor on their own. Each TCampo gives an id, a
 * tag, a minimum and maximum length, a required flag, a type and a description. wCampo checks the
 * value against these, writes the element or omits it, and appends formatted alerts to
 * ListaDeAlertas. Other tests cover number and date formatting, the text filter, alert templates,
 * indentation, reader tolerance, and a signature block of real size.
 */
#include "dfe/xml/gerador.hpp"
#include "dfe/xml/leitor.hpp"
#include "dfe/xml/messages_gerador.hpp"

#include <gtest/gtest.h>

using namespace dfe::xml;

namespace {

// clang-format off
constexpr TCampo k_xNome{"#001", "xNome", 2, 10, 1, TTipoCampo::tcStr, "Razao social"};
// Required flag 0: an empty or blank value writes nothing at all, as the "optional empty text
// omitted" case shows.
constexpr TCampo k_xObs{"#002", "xObs", 1, 100, 0, TTipoCampo::tcStr, "Observacoes"};
constexpr TCampo k_vTot{"#003", "vTot", 1, 15, 1, TTipoCampo::tcDe2, "Valor total"};
constexpr TCampo k_vOpc{"#004", "vOpc", 1, 15, 0, TTipoCampo::tcDe2, "Valor opcional"};
constexpr TCampo k_CNPJ{"#005", "CNPJ", 14, 14, 1, TTipoCampo::tcCNPJ, "CNPJ"};
constexpr TCampo k_cCT{"#006", "cCT", 8, 8, 1, TTipoCampo::tcInt, "Codigo numerico"};
constexpr TCampo k_dhEmi{"#007", "dhEmi", 0, 0, 1, TTipoCampo::tcDatHorUTC, "Emissao"};
// clang-format on

std::string alert(const char* tag, const char* id, const char* desc, const std::string& msg) {
  // Builds the default alert text for a field inside an open <emit> group. For example,
  // "TAG:<emit> ID:#001/xNome(Razao social) - msg." names the enclosing group, the id, the tag and
  // the description.
  return std::string("TAG:<emit> ID:") + id + "/" + tag + "(" + desc + ") - " + msg + ".";
}

} // namespace

TEST(Gerador, AlertsAndEmptyElements) {
  const struct {
    const char* why;
    const TCampo& campo;
    std::string valor;
    const char* xml;
    std::string alerta;
  } k_cases[] = {
      {"mandatory text left empty", k_xNome, "", "<xNome/>", alert("xNome", "#001", "Razao social", msg::k_nenhum_valor)},
      {"too short", k_xNome, "A", "<xNome>A</xNome>",
       alert("xNome", "#001", "Razao social", std::string(msg::k_tamanho_menor) + " [A]")},
      {"too long", k_xNome, "ABCDEFGHIJK", "<xNome>ABCDEFGHIJK</xNome>",
       alert("xNome", "#001", "Razao social", std::string(msg::k_tamanho_maior) + " [ABCDEFGHIJK]")},
      {"optional empty text omitted", k_xObs, "  ", "", ""},
      {"invalid CNPJ still written", k_CNPJ, "11222333000182", "<CNPJ>11222333000182</CNPJ>",
       alert("CNPJ", "#005", "CNPJ", std::string(msg::k_conteudo_invalido) + " [11222333000182]")},
      {"valid CNPJ", k_CNPJ, "11222333000181", "<CNPJ>11222333000181</CNPJ>", ""},
  };
  // Each case uses a new writer, so alerts from one case never leak into the next.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    TGerador g;
    g.wGrupo("emit");
    // The length is taken after <emit> is opened, so only the field's own text is compared.
    const std::size_t start = g.ArquivoFormatoXML().size();
    g.wCampo(c.campo, c.valor);
    // An invalid CNPJ is still written. It only adds an alert, and the same holds for lengths
    // outside 2..10.
    EXPECT_EQ(g.ArquivoFormatoXML().substr(start), c.xml);
    if (c.alerta.empty())
      EXPECT_TRUE(g.ListaDeAlertas.empty());
    else
      EXPECT_EQ(g.ListaDeAlertas, std::vector<std::string>{c.alerta});
  }
}

TEST(Gerador, NumbersDatesAndFilter) {
  TGerador g;
  g.Opcoes.QuebraLinha = ";";
  g.FusoHorario = "-03:00";
  g.wCampo(k_vOpc, 0.0);                                      // optional zero amount: omitted
  g.wCampo(k_vTot, 0.0);                                      // mandatory zero: "0.00"
  // tcDe2 always gives two decimals: 1234.5 is written as "1234.50".
  g.wCampo(k_vTot, 1234.5);
  // cCT has a minimum and maximum of 8, so 42 is padded to "00000042".
  g.wCampo(k_cCT, 42);                                        // zero-padded to its minimum
  g.wCampo(k_dhEmi, util::EncodeDateTime({2024, 3, 5, 8, 9, 10}));
  // The filter turns accented letters into plain ones and collapses double spaces. It escapes &
  // and ", and replaces CRLF with QuebraLinha, here ";".
  g.wCampo(k_xObs, "Ação  &  \"reação\"\r\nfim");
  EXPECT_EQ(g.ArquivoFormatoXML(), "<vTot>0.00</vTot><vTot>1234.50</vTot><cCT>00000042</cCT>"
                                   "<dhEmi>2024-03-05T08:09:10-03:00</dhEmi>"
                                   "<xObs>Acao &amp; &quot;reacao&quot;;fim</xObs>");
  // None of these values breaks a rule, so no alert is raised.
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

TEST(Gerador, FormatoAlertaAndIndentation) {
  TGerador g;
  g.Opcoes.FormatoAlerta = "%ID%:%MSG%";
  g.wCampo(k_xNome, "");
  EXPECT_EQ(g.ListaDeAlertas.front(), std::string("#001:") + msg::k_nenhum_valor);
  g.LimparArquivo();
  g.Opcoes.FormatoAlerta = "abc";  // no placeholder: the default template
  g.wCampo(k_xNome, "");
  // No group is open, so the TAG part is empty. The fallback template is the same one that the
  // alert helper builds.
  EXPECT_EQ(g.ListaDeAlertas.front(), "TAG: ID:#001/xNome(Razao social) - Nenhum valor informado.");

  TGerador i;
  i.Opcoes.IdentarXML = true;
  i.wGrupo("emit");
  i.wCampo(k_xNome, "Nome");
  i.wGrupo("/emit");
  // With IdentarXML, children are indented three spaces and lines are separated by CRLF.
  EXPECT_EQ(i.ArquivoFormatoXML(), "<emit>\r\n   <xNome>Nome</xNome>\r\n</emit>");
}

// The reader matches names case-insensitively (CTE/infCte, Ide/ide, Id/id) and trims numbers. It
// decodes entities and CDATA and accepts two date formats. Absent elements read as empty or 0, and
// empty input throws.
TEST(Leitor, Tolerance) {
  TLeitor l(R"(<?xml version="1.0"?><CTE xmlns="http://www.portalfiscal.inf.br/cte"><INFCTE Id="CTe1">)"
            R"(<Ide><NCT> 12 </NCT><dhEmi>2024-03-05T08:09:10+02:00</dhEmi><xNome>A &amp; B</xNome>)"
            R"(<qr><![CDATA[https://x?a=1&b=2]]></qr><dSaida>05/03/2024 10:11:12</dSaida></Ide></INFCTE></CTE>)");
  const TNo inf = l.Procurar("infCte");
  ASSERT_TRUE(inf);
  EXPECT_EQ(l.Atributo(inf, "id"), "CTe1");
  const TNo ide = l.Filho(inf, "ide");
  EXPECT_EQ(l.LerInt(ide, "nCT"), 12);
  EXPECT_EQ(l.LerDataHora(ide, "dhEmi"), util::EncodeDateTime({2024, 3, 5, 8, 9, 10}));  // offset ignored
  EXPECT_EQ(l.LerDataHora(ide, "dSaida"), util::EncodeDateTime({2024, 3, 5, 10, 11, 12}));
  EXPECT_EQ(l.LerStr(ide, "xNome"), "A & B");
  EXPECT_EQ(l.LerStr(ide, "qr"), "https://x?a=1&b=2");
  EXPECT_EQ(l.LerStr(ide, "ausente"), "");
  // Filho on a missing child returns a null node. Reading from that node gives 0 and does not
  // throw.
  EXPECT_EQ(l.LerInt(l.Filho(ide, "ausente"), "x"), 0);
  EXPECT_THROW(TLeitor(""), std::runtime_error);
}

TEST(Gerador, SignatureOfARealSizeCertificateRaisesNoAlert) {
  TGerador g;
  TSignature s;
  s.URI = "#CTe1";
  s.DigestValue = "DIGEST=";
  s.SignatureValue = std::string(344, 'S');
  // 344 Base64 characters match a 256-byte signature, since 256 bytes in groups of 3 need 86
  // groups of 4 characters.
  s.X509Certificate = std::string(2100, 'C'); // a 2048-bit A1 certificate
  GerarSignature(g, s);
  // The upper limits that the writer applies to the signature fields must admit these sizes.
  EXPECT_TRUE(g.ListaDeAlertas.empty()) << g.ListaDeAlertas.front();
}
