// Bounded fuzz run of the XML loaders: the shared sample documents, mutated
// (bytes and XML tokens, entity declarations and DOCTYPEs included), go
// through every reader a request body reaches: the split into documents, the
// CT-e / MDF-e / event readers, the print mappings and, for some cases, the
// PDF. Failures are exceptions; nothing may crash.
#include "dfe/cte/model/cte_r.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "dfe/xml/interpretar.hpp"
#include "dfe/xml/leitor.hpp"
#include "mutador.hpp"
#include "reports/dacte_layout.hpp"
#include "reports/dacte_mapping.hpp"
#include "reports/damdfe_layout.hpp"
#include "reports/damdfe_mapping.hpp"
#include "reports/evento_cte.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps its font caches to the end of the process, out of reach of
// LeakSanitizer's scan; the prints of this run load them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

// clang-format off
const std::vector<std::string> k_tokens = {
  "<", ">", "</", "/>", "\"", "'", "=", "&amp;", "&lt;", "&#0;", "&#x10FFFF;", "&#xD800;", "&lol;", "&",
  "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>",
  "<!DOCTYPE r SYSTEM \"file:///etc/passwd\">", "<!ENTITY x SYSTEM \"http://127.0.0.1:1/\">", "&b;",
  "<![CDATA[", "]]>", "<!--", "-->", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<?pi?>",
  "xmlns=\"\"", "xmlns:a=\"urn:x\"", "a:", "<infCte Id=\"CTe1\" versao=\"3.00\">", "</infCte>", "<CTe>", "</CTe>",
  "</cteProc>", "<MDFe>", "</MDFe>", "<infNFe><chave>1</chave></infNFe>", "<ObsCont xCampo=\"a\"><xTexto>",
  "99999999999999999999", "-1", "1e308", "NaN", "0000-00-00T99:99:99", "31/02/2024", "\xc3", "\xff\xfe",
  std::string(1, '\0'), std::string(5000, 'x'), std::string(200, '<'),
};
// clang-format on

std::vector<std::string> sementes() {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(test::shared_dir() / "samples"))
    if (entry.path().extension() == ".xml") out.push_back(test::read_file(entry.path()));
  std::sort(out.begin(), out.end());
  return out;
}

// Every reader of a body, each failure an exception; returns how many read.
int carregar_tudo(const std::string& xml, bool desenhar) {
  int lidos = 0;
  auto tentar = [&](auto&& passo) {
    try {
      passo();
      ++lidos;
    } catch (const std::exception&) {
    }
  };
  tentar([&] { dfe::xml::InterpretarSemDTD(xml, XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING); });
  for (const std::string& doc : dfe::xml::DividirDocumentos(xml, "CTe", {"</cteProc>", "</procCTe>"}))
    tentar([&] {
      dfe::cte::TCTe cte;
      dfe::cte::TCTeR(cte).LerXml(doc);
      const auto view = reports::MontarDacteView(cte, {});
      if (desenhar) reports::DesenharDacte(view);
    });
  for (const std::string& doc : dfe::xml::DividirDocumentos(xml, "MDFe", {"</mdfeProc>", "</procMDFe>"}))
    tentar([&] {
      dfe::mdfe::TMDFe mdfe;
      dfe::mdfe::TMDFeR(mdfe).LerXml(doc);
      const auto view = reports::MontarDamdfeView(mdfe, {});
      if (desenhar) reports::DesenharDamdfe(view);
    });
  tentar([&] {
    for (const auto& e : reports::LerEventosCTe(xml)) reports::MontarEventoView(e, nullptr, "fuzz", 0);
  });
  return lidos;
}

TEST(XmlFuzz, MutatedSamplesNeverCrashTheLoaders) {
  const auto amostras = sementes();
  ASSERT_FALSE(amostras.empty());
  const std::size_t casos = test::casos_fuzz(3000);
  int lidos = 0;
  for (std::size_t caso = 0; caso < casos; ++caso) {
    SCOPED_TRACE(caso);
    test::TMutador m(static_cast<std::uint32_t>(caso), k_tokens);
    const std::string xml = m.Mutar(amostras[caso % amostras.size()]);
    lidos += carregar_tudo(xml, caso % 100 == 0);
  }
  EXPECT_GT(lidos, 0) << "some mutated documents still load";
}

TEST(XmlFuzz, EntityDeclarationsAreNeverExpanded) {
  // The classic expansion bomb and an external entity: refused before any expansion.
  std::string bomba = "<?xml version=\"1.0\"?><!DOCTYPE CTe [<!ENTITY a \"" + std::string(50, 'a') + "\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    bomba += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) bomba += std::string("&") + static_cast<char>(c - 1) + ";";
    bomba += "\">";
  }
  bomba += "]><CTe><infCte Id=\"CTe1\" versao=\"3.00\"><compl><xObs>&k;&k;&k;</xObs></compl></infCte></CTe>";
  const std::string externa =
      "<!DOCTYPE CTe [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><CTe><infCte Id=\"CTe1\" versao=\"3.00\">"
      "<compl><xObs>&e;</xObs></compl></infCte></CTe>";
  for (const std::string& xml : {bomba, externa}) {
    std::string erro;
    EXPECT_EQ(dfe::xml::InterpretarSemDTD(xml, XML_PARSE_RECOVER, &erro), nullptr);
    EXPECT_EQ(erro, dfe::xml::k_dtd_recusada);
    EXPECT_THROW(dfe::xml::TLeitor{xml}, std::runtime_error);
  }
}

// A text past the parser's limit stops it even when recovering: the
// document is refused, never read as the part before that text (the rest of
// the emitter, the receiver, the values would be silently missing).
TEST(XmlFuzz, DocumentsPastTheParserLimitsAreRefusedNotCut) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CTe><infCte><emit><xNome>" +
                          std::string(11 * 1024 * 1024, 'N') + "</xNome><CNPJ>1</CNPJ></emit></infCte></CTe>";
  std::string erro;
  EXPECT_EQ(dfe::xml::InterpretarSemDTD(xml, XML_PARSE_RECOVER | XML_PARSE_NOERROR, &erro), nullptr);
  EXPECT_EQ(erro, dfe::xml::k_texto_grande_demais);
  EXPECT_THROW(dfe::xml::TLeitor{xml}, std::runtime_error);
  // A body of tiny elements: stopped past the element bound.
  std::string elementos = "<CTe>";
  for (long i = 0; i <= dfe::xml::k_maximo_elementos; ++i) elementos += "<a/>";
  elementos += "</CTe>";
  EXPECT_EQ(dfe::xml::InterpretarSemDTD(elementos, XML_PARSE_RECOVER | XML_PARSE_NOERROR, &erro), nullptr);
  EXPECT_EQ(erro, dfe::xml::k_elementos_demais);
  // Below the limit the whole text is read, with what follows it.
  const std::string grande = "\xEF\xBB\xBF<CTe><xNome>" + std::string(9 * 1024 * 1024, 'N') + "</xNome><CNPJ>1</CNPJ></CTe>";
  const dfe::xml::TLeitor l{grande};
  EXPECT_EQ(l.LerStr(l.Raiz(), "xNome").size(), 9u * 1024 * 1024);
  EXPECT_EQ(l.LerStr(l.Raiz(), "CNPJ"), "1");
}

} // namespace
