// DACTE, DAMDFE and event prints of the shared sample documents, checked with
// independent tools (pdfinfo, pdftotext, zbarimg).
#include "dfe/cte/model/cte_r.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "reports/dacte_report.hpp"
#include "reports/damdfe_report.hpp"
#include "reports/messages.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include "pdf_tools.hpp"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace reports {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Reads a sample from the shared samples folder. read_file throws when it is missing, which fails
// the test.
std::string amostra(const std::string& nome) { return ::test::read_file(::test::shared_dir() / "samples" / nome); }

// TCTeR fills the CT-e it is built on, and that filled value is returned.
dfe::cte::TCTe ler_cte(const std::string& nome) {
  dfe::cte::TCTe cte;
  dfe::cte::TCTeR(cte).LerXml(amostra(nome));
  return cte;
}

dfe::mdfe::TMDFe ler_mdfe(const std::string& nome) {
  dfe::mdfe::TMDFe mdfe;
  dfe::mdfe::TMDFeR(mdfe).LerXml(amostra(nome));
  return mdfe;
}

// The PDF folder of a test: REPORTS_DUMP when set (to look at the pages), else `dir`.
std::string pasta(const ::test::TempDir& dir) {
  // The dump folder is shared by every test, so PDFs with the same key-based name replace each
  // other there.
  if (const char* d = std::getenv("REPORTS_DUMP")) return d;
  return dir.path().string();
}

// Drops a leading UTF-8 byte order mark (EF BB BF). Any other string comes back unchanged.
std::string sem_bom(std::string s) {
  if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
  return s;
}

// One DACTE sample: its file under samples, the page count pdfinfo must report, texts the page
// text must contain, and the expected status text.
struct CasoCTe {
  const char* arquivo;
  int paginas;
  std::vector<std::string> textos;
  const char* status;  // nullptr: no status text
};

// For each sample the PDF must be named after the key, report the expected page count, title and
// keywords, and carry every listed text and the status. It must also hold a Code 128 of the key
// and, exactly when qrCodCTe is not blank, its QR code.
TEST(SamplesDacte, EachSamplePrintsItsBlocksKeyAndStatus) {
  const CasoCTe casos[] = {
      {"derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml", 1,
       {"DOCUMENTOS ORIGINÁRIOS", "000.000.008", "28.796.029/0001-40", "100,00", "RODOVIÁRIO", "12345678",
        "Francisco Beltrao - PR - 4108403", "4118 1022 5452 6500 0108 5502 7000 0004 0416 1051 1676",
        "PROTOCOLO DE AUTORIZAÇÃO DE USO", "141180000090673"},
       msg::k_status_homologacao},
      {"derived/cte-rodoviario-assinado-normalizado-reassinado.xml", 1, {"N. PROTOCOLO"},
       msg::k_status_nao_enviado_homologacao},
      {"cte-rodoviario-procCTe-producao-protCTe-cStat101-cancelado.xml", 1,
       {"PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO"}, msg::k_status_cancelado},
      {"cte-multimodal-nao-assinado.xml", 1, {"MULTIMODAL", msg::k_seguro_viagem}, msg::k_status_nao_enviado},
      {"cteOS-procCTeOS-homologacao.xml", 1,
       {"DACTE OS", "VALOR DO PIS", msg::k_servico_os, msg::k_percurso}, msg::k_status_homologacao},
      {"cte-anulacao-sem-namespace.xml", 1, {"ANUALADO"}, msg::k_status_nao_enviado_homologacao},
      {"cte-substituto-sem-namespace.xml", 1, {"SUBSTITUÍDO"}, msg::k_status_nao_enviado_homologacao},
  };
  for (const auto& c : casos) {
    // The trace names the sample in each failure, since one test walks all of them.
    SCOPED_TRACE(c.arquivo);
    ::test::TempDir dir;
    const dfe::cte::TCTe cte = ler_cte(c.arquivo);
    TDACTeReport dacte;
    dacte.PathPDF = pasta(dir);
    dacte.Sistema = "Varnel tecnologia - www.varnel.com.br";
    // ImprimirDACTEPDF returns the full path of the file it wrote.
    const std::string path = dacte.ImprimirDACTEPDF(cte);
    const std::string chave = util::digits_of(cte.infCte.Id);
    EXPECT_EQ(std::filesystem::path(path).filename().string(), chave + "-cte.pdf");
    // ASSERT returns from the whole test, so a missing file also skips the samples after it.
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(test_pdf::Info(path, "Pages"), std::to_string(c.paginas));
    EXPECT_THAT(test_pdf::Info(path, "Title"), HasSubstr("DACTE - Conhecimento nº "));
    EXPECT_THAT(test_pdf::Info(path, "Keywords"), HasSubstr("Data de emissão: "));
    const std::string text = test_pdf::Text(path);
    for (const std::string& t : c.textos) EXPECT_THAT(text, HasSubstr(t)) << t;
    // A null status means no status text is checked for this sample.
    if (c.status) {
      EXPECT_THAT(text, HasSubstr(c.status));
    }
    const auto codes = test_pdf::Codes(path);
    EXPECT_THAT(codes, ::testing::Contains("CODE-128:" + chave));
    const std::string qr = util::trim(cte.infCTeSupl.qrCodCTe);
    // With no qrCodCTe, no QR code may be decoded at all, not merely none with that content.
    if (qr.empty())
      EXPECT_THAT(codes, Not(::testing::Contains(HasSubstr("QR-Code"))));
    else
      EXPECT_THAT(codes, ::testing::Contains(sem_bom("QR-Code:" + qr)));
  }
}


// Renders `cte` into `dir` and returns the PDF text.
std::string texto_dacte(const dfe::cte::TCTe& cte, const ::test::TempDir& dir, int* paginas = nullptr) {
  // When paginas is given it receives the page count. stoi throws if pdfinfo printed no Pages
  // line.
  TDACTeReport dacte;
  dacte.PathPDF = pasta(dir);
  const std::string path = dacte.ImprimirDACTEPDF(cte);
  if (paginas) *paginas = std::stoi(test_pdf::Info(path, "Pages"));
  return test_pdf::Text(path);
}

// Each case changes the environment, cStat and protocol on a copy of one sample and checks which
// of the four status texts appear.
TEST(SamplesDacte, StatusTextByEnvironmentProtocolAndStatus) {
  const dfe::cte::TCTe base = ler_cte("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  const struct {
    const char* why;
    dfe::TTipoAmbiente amb;
    int cStat;
    const char* nProt;
    const char* expected;  // nullptr: none of the status texts
  } casos[] = {
      {"production, authorised: no status text", dfe::TTipoAmbiente::taProducao, 100, "141180000090673", nullptr},
      {"production, denied", dfe::TTipoAmbiente::taProducao, 110, "141180000090673", msg::k_status_denegado},
      {"production, rejected: the SEFAZ reason", dfe::TTipoAmbiente::taProducao, 204, "", "Autorizado o uso do CT-e"},
      {"production, never sent", dfe::TTipoAmbiente::taProducao, 0, "", msg::k_status_nao_enviado},
      {"homologation without protocol", dfe::TTipoAmbiente::taHomologacao, 0, "",
       msg::k_status_nao_enviado_homologacao},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.why);
    // A fresh copy per case keeps one case's changes out of the next.
    dfe::cte::TCTe cte = base;
    cte.ide.tpAmb = c.amb;
    cte.procCTe.cStat = c.cStat;
    cte.procCTe.nProt = c.nProt;
    ::test::TempDir dir;
    const std::string text = texto_dacte(cte, dir);
    // A status text that is part of the expected one would appear with it, so it is exempt from
    // the absence check. With no expected text, all four must be absent.
    for (const char* s : {msg::k_status_denegado, msg::k_status_nao_enviado, msg::k_status_cancelado,
                          msg::k_status_homologacao})
      if (!c.expected || std::string(c.expected).find(s) == std::string::npos) {
        EXPECT_THAT(text, Not(HasSubstr(s)));
      }
    if (c.expected) {
      EXPECT_THAT(text, HasSubstr(c.expected));
    }
  }
}

// Thirteen components are appended. The twelfth is 12 × 1000.5 = 12006, printed as 12.006,00, and
// the thirteenth must not be printed.
TEST(SamplesDacte, ThirteenComponentsPrintTwelve) {
  dfe::cte::TCTe cte = ler_cte("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  for (int i = 1; i <= 13; ++i) cte.vPrest.Comp.push_back({"COMPONENTE " + std::to_string(i), i * 1000.5});
  ::test::TempDir dir;
  const std::string text = texto_dacte(cte, dir);
  EXPECT_THAT(text, HasSubstr("COMPONENTE 12"));
  EXPECT_THAT(text, HasSubstr("12.006,00"));
  EXPECT_THAT(text, Not(HasSubstr("COMPONENTE 13")));
}

// Growing the NF-e list to 80 pushes the originating documents onto a second page. The last entry
// gets a real key so its four-character grouping can be found, and "2/2" is the page counter.
TEST(SamplesDacte, EightyDocumentsContinueOnASecondPage) {
  dfe::cte::TCTe cte = ler_cte("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  auto& nfe = cte.infCTeNorm->infDoc->infNFe;
  nfe.resize(80);
  nfe.back().chave = "35181022545265000108550270000009991610511676";
  ::test::TempDir dir;
  int paginas = 0;
  const std::string text = texto_dacte(cte, dir, &paginas);
  EXPECT_EQ(paginas, 2);
  EXPECT_THAT(text, HasSubstr("2/2"));
  EXPECT_THAT(text, HasSubstr("3518 1022 5452 6500 0108 5502 7000 0009 9916 1051 1676"));
}

// FSDA emission with no protocol and no QR code: the DACTE must print the contingency data and
// their Code 128.
TEST(SamplesDacte, ContingencyWithoutAuthorisationPrintsTheDataBarcode) {
  dfe::cte::TCTe cte = ler_cte("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  cte.ide.tpEmis = dfe::TTipoEmissao::teFSDA;
  // Clearing procCTe drops the authorisation protocol.
  cte.procCTe = {};
  cte.infCTeSupl.qrCodCTe.clear();
  const std::string dados = DadosContingencia(cte);
  // The data are 36 characters. The pattern below covers 3 + 14 + 14 + 1 + 1 + 2 = 35 of them, so
  // the last character is not compared.
  ASSERT_EQ(dados.size(), 36u);
  // Recipient abroad: state 99 and zeros for its CNPJ; R$ 100,00; Simples Nacional has no own ICMS.
  EXPECT_EQ(dados.substr(0, 35), "995" + std::string(14, '0') + "00000000010000" + "2" + "2" + "31");
  ::test::TempDir dir;
  TDACTeReport dacte;
  dacte.PathPDF = pasta(dir);
  const std::string path = dacte.ImprimirDACTEPDF(cte);
  const std::string text = test_pdf::Text(path);
  EXPECT_THAT(text, HasSubstr(msg::k_dados_cte));
  EXPECT_THAT(text, HasSubstr(msg::k_obs_contingencia));
  EXPECT_THAT(test_pdf::Codes(path), ::testing::Contains("CODE-128:" + dados));
}

// A key with letters keeps them in the file name, is grouped in fours in the text, and gives a
// Code 128 that decodes to the same characters.
TEST(SamplesDacte, KeyWithLettersPrintsABarcodeThatDecodesToIt) {
  dfe::cte::TCTe cte = ler_cte("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  const std::string chave = "43261212ABC34501DE35570010000012341123456784";
  cte.infCte.Id = "CTe" + chave;
  ::test::TempDir dir;
  TDACTeReport dacte;
  dacte.PathPDF = pasta(dir);
  const std::string path = dacte.ImprimirDACTEPDF(cte);
  EXPECT_EQ(std::filesystem::path(path).filename().string(), chave + "-cte.pdf");
  EXPECT_THAT(test_pdf::Text(path), HasSubstr("4326 1212 ABC3 4501 DE35 5700 1000 0012 3411 2345 6784"));
  EXPECT_THAT(test_pdf::Codes(path), ::testing::Contains("CODE-128:" + chave));
}

// Layout 4.00 (models 57 and 67): the IBS / CBS block with the document's
// values, the key's barcode and the QR code of qrCodCTe; without the group,
// no block.
TEST(SamplesDacte, Layout400PrintsIbsCbsAndItsCodes) {
  // Each case gives the sample, its key, and the values the page text must contain.
  const struct {
    const char* arquivo;
    const char* chave;
    std::vector<std::string> valores; // base, IBS UF, CBS, total of the DF-e
  } k_casos[] = {
      {"v4/cte57_v4.00_rtc_signed_testcert.xml", "43261212ABC34501DE35570010000012341123456784",
       {"1.000,00", "0,1000", "1,00", "0,9000", "9,00"}},
      {"v4/cteOS67_v4.00_rtc_signed_testcert.xml", "43261212ABC34501DE35670010000000771112233449",
       {"500,00", "0,1000", "0,50", "0,9000", "4,50"}},
  };
  for (const auto& k : k_casos) {
    SCOPED_TRACE(k.arquivo);
    dfe::cte::TCTe cte = ler_cte(k.arquivo);
    ::test::TempDir dir;
    TDACTeReport dacte;
    dacte.PathPDF = pasta(dir);
    const std::string path = dacte.ImprimirDACTEPDF(cte);
    const std::string texto = test_pdf::Text(path);
    EXPECT_THAT(texto, HasSubstr(msg::k_ibscbs));
    EXPECT_THAT(texto, HasSubstr(msg::k_total_dfe));
    // cClassTrib is checked only as the text 000001 appearing somewhere on the page.
    EXPECT_THAT(texto, HasSubstr("000001")) << "cClassTrib";
    for (const std::string& v : k.valores) EXPECT_THAT(texto, HasSubstr(v));
    EXPECT_THAT(texto, HasSubstr("12.ABC.345/01DE-35")) << "the emitter's alphanumeric CNPJ";
    const auto codigos = test_pdf::Codes(path);
    EXPECT_THAT(codigos, ::testing::Contains("CODE-128:" + std::string(k.chave)));
    EXPECT_THAT(codigos, ::testing::Contains("QR-Code:" + cte.infCTeSupl.qrCodCTe));

    cte.imp.IBSCBS.reset();
    ::test::TempDir outra;
    TDACTeReport sem_grupo;
    // This PDF is written directly into its own temporary folder rather than through pasta. It
    // therefore never replaces the first PDF, which has the same key-based name.
    sem_grupo.PathPDF = outra.path().string();
    const std::string sem = sem_grupo.ImprimirDACTEPDF(cte);
    EXPECT_THAT(test_pdf::Text(sem), Not(HasSubstr(msg::k_total_dfe)));
  }
}

// The CT-e Simplificado (tests/data/cte400/ctesimp.xml): no sender or
// recipient boxes but the taker; each delivery (det) on a row of its own with
// its municipalities, components and values; the totals group as the value of
// the service with the components added up by name; the deliveries' NF-e and
// previous CT-e keys as originating documents; IBS / CBS with vTotDFe of the
// totals; the key's barcode and the QR code.
TEST(SamplesDacte, CTeSimplificadoPrintsItsDeliveriesAndTotals) {
  // Read from the test data folder, not the shared samples. The XML must hold exactly two
  // deliveries for the row checks below.
  dfe::cte::TCTe cte;
  dfe::cte::TCTeR(cte).LerXml(
      ::test::read_file(::test::test_data_dir() / "cte400" / "ctesimp.xml"));
  ASSERT_EQ(cte.det.size(), 2u);
  ::test::TempDir dir;
  TDACTeReport dacte;
  dacte.PathPDF = pasta(dir);
  const std::string path = dacte.ImprimirDACTEPDF(cte);
  EXPECT_EQ(test_pdf::Info(path, "Pages"), "1");
  const std::string texto = test_pdf::Text(path);
  for (const char* t :
       {msg::k_tipo_simplificado, msg::k_entregas, msg::k_uf_inicio, msg::k_uf_termino}) {
    EXPECT_THAT(texto, HasSubstr(t)) << t;
  }
  EXPECT_THAT(texto, Not(HasSubstr(msg::k_expedidor)));
  EXPECT_THAT(texto, Not(HasSubstr(msg::k_recebedor)));
  EXPECT_THAT(texto, HasSubstr("11.444.777/0001-61")) << "the taker";
  EXPECT_THAT(texto, HasSubstr("MERCADORIA FRACIONADA"));
  EXPECT_THAT(texto, HasSubstr("820,5000")) << "gross weight (tpMed 02)";
  EXPECT_THAT(texto, HasSubstr("CAIXAS: 14,0000 UND")) << "tpMed 07 by its name";
  // One line per delivery: item, start, end, components, documents, values.
  const auto linha = [&texto](const std::string& inicio) {
    const std::size_t at = texto.find(inicio);
    if (at == std::string::npos)
      return std::string();
    const std::size_t begin = texto.rfind('\n', at) + 1;
    return texto.substr(begin, texto.find('\n', at) - begin);
  };
  const std::string item1 = linha("FLORIANOPOLIS - 4205407");
  EXPECT_THAT(item1, HasSubstr("PORTO ALEGRE - 4314902"));
  EXPECT_THAT(item1, HasSubstr("FRETE PESO 250,00; PEDAGIO 60,40"));
  EXPECT_THAT(item1, HasSubstr("2 NF-e"));
  // 310,40 matches the two components above, 250,00 + 60,40.
  EXPECT_THAT(item1, HasSubstr("310,40"));
  const std::string item2 = linha("JOINVILLE - 4209102");
  EXPECT_THAT(item2, HasSubstr("1 CT-e"));
  EXPECT_THAT(item2, HasSubstr("189,60"));
  EXPECT_THAT(item2, HasSubstr("180,00"));
  // The totals group, the components by name, IBS / CBS.
  EXPECT_THAT(texto, HasSubstr("500,00"));
  EXPECT_THAT(texto, HasSubstr("490,40"));
  EXPECT_THAT(texto, HasSubstr("439,60")) << "FRETE PESO of both deliveries";
  EXPECT_THAT(texto, HasSubstr(msg::k_ibscbs));
  EXPECT_THAT(texto, HasSubstr("505,00")) << "vTotDFe of total";
  EXPECT_THAT(texto, HasSubstr("4,50")) << "CBS";
  // The deliveries' documents.
  EXPECT_THAT(texto, HasSubstr("4326 1211 4447 7700 0161 5500 1000 0007 0110 0000 0015"));
  EXPECT_THAT(texto, HasSubstr("4326 1211 4447 7700 0161 5500 1000 0007 0210 0000 0010"));
  EXPECT_THAT(texto, HasSubstr("4326 1299 8887 7700 0166 5700 1000 0000 5510 0000 0553"));
  const auto codigos = test_pdf::Codes(path);
  EXPECT_THAT(codigos, ::testing::Contains("CODE-128:" + util::digits_of(cte.infCte.Id)));
  EXPECT_THAT(codigos, ::testing::Contains("QR-Code:" + cte.infCTeSupl.qrCodCTe));

  // Without the group, no IBS / CBS block.
  cte.imp.IBSCBS.reset();
  ::test::TempDir sem;
  EXPECT_THAT(texto_dacte(cte, sem), Not(HasSubstr(msg::k_total_dfe)));
}

// Sixty deliveries (and their 120 NF-e) do not fit one page: the tables
// continue on the next pages under the repeated header, no row lost.
TEST(SamplesDacte, CTeSimplificadoDeliveriesContinueOnASecondPage) {
  dfe::cte::TCTe cte;
  dfe::cte::TCTeR(cte).LerXml(
      ::test::read_file(::test::test_data_dir() / "cte400" / "ctesimp.xml"));
  // Makes sixty copies of the first delivery, each with its own item number and destination name,
  // so every row can be searched for in the text.
  const dfe::cte::TDet modelo = cte.det.front();
  cte.det.clear();
  for (int i = 1; i <= 60; ++i) {
    dfe::cte::TDet d = modelo;
    d.nItem = std::to_string(i);
    d.xMunFim = "DESTINO " + std::to_string(1000 + i);
    cte.det.push_back(d);
  }
  ::test::TempDir dir;
  int paginas = 0;
  const std::string texto = texto_dacte(cte, dir, &paginas);
  EXPECT_GE(paginas, 2);
  // The page counter "2/N" shows that a second page exists and that N agrees with pdfinfo.
  EXPECT_THAT(texto, HasSubstr("2/" + std::to_string(paginas)));
  // Every destination must appear somewhere, so no row was dropped at a page break.
  for (int i = 1; i <= 60; ++i)
    EXPECT_THAT(texto, HasSubstr("DESTINO " + std::to_string(1000 + i)));
}

// Name precedence in TomadorView: with toma3 set to TTomador::toma3 the recipient's name is taken,
// an unnamed toma4 leaves that unchanged, and a named toma4 overrides it.
TEST(SamplesDacte, TakerPrecedence) {
  dfe::cte::TCTe cte = ler_cte("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  cte.rem->xNome = "O REMETENTE";
  cte.dest->xNome = "O DESTINATARIO";
  cte.ide.toma3 = dfe::cte::TToma3{dfe::cte::TTomador::toma3};
  EXPECT_EQ(TomadorView(cte).nome, "O DESTINATARIO");
  cte.ide.toma4 = dfe::cte::TToma4{};
  EXPECT_EQ(TomadorView(cte).nome, "O DESTINATARIO") << "toma4 without a name does not win";
  cte.ide.toma4->xNome = "OUTRO TOMADOR";
  EXPECT_EQ(TomadorView(cte).nome, "OUTRO TOMADOR");
}

TEST(SamplesDacte, NoDocumentIsAFailureAndNamesFollowTheRules) {
  TDACTeReport dacte;
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the runtime_error.
  EXPECT_THROW(
      try { dacte.ImprimirDACTEPDF(std::vector<const dfe::cte::TCTe*>{}); } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), msg::k_nenhum_relatorio);
        throw;
      },
      std::runtime_error);
  // An empty name gives the default. A name with no extension gets .pdf appended. An existing
  // extension in another letter case is kept.
  EXPECT_EQ(ResolverNomePDF("", "K-cte.pdf"), "K-cte.pdf");
  EXPECT_EQ(ResolverNomePDF("meu", "K-cte.pdf"), "meu.pdf");
  EXPECT_EQ(ResolverNomePDF("meu.PDF", "K-cte.pdf"), "meu.PDF");
  // Folders are trimmed and end in a slash. An empty folder comes from SEFAZ_PASTA_PDF when that
  // is set and not blank, else from a path ending in /pdf/.
  EXPECT_EQ(ResolverPastaPDF(" /tmp/x "), "/tmp/x/");
  EXPECT_THAT(ResolverPastaPDF(""), ::testing::EndsWith("/pdf/"));
  ::setenv("SEFAZ_PASTA_PDF", "/var/lib/sefaz-monitor/pdf", 1);
  // The variable is process-wide, so it is removed again afterwards to keep the other tests on the
  // default.
  EXPECT_EQ(ResolverPastaPDF(""), "/var/lib/sefaz-monitor/pdf/");
  ::setenv("SEFAZ_PASTA_PDF", " ", 1);
  EXPECT_THAT(ResolverPastaPDF(""), ::testing::EndsWith("/pdf/"));
  ::unsetenv("SEFAZ_PASTA_PDF");
}

// A plain file stands where a folder must be created, so writing fails. The file system's own
// reason must reach the exception message.
TEST(SamplesDacte, UnwritableFolderGivesTheFileSystemMessage) {
  ::test::TempDir dir;
  const auto blocker = dir.write("arquivo", "x");
  TDACTeReport dacte;
  dacte.PathPDF = (blocker / "sub").string();
  const dfe::cte::TCTe cte = ler_cte("derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml");
  try {
    dacte.ImprimirDACTEPDF(cte);
    // Reached only if printing did not throw.
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("Not a directory"));
  }
}

// textos must appear in the DAMDFE text, and ausentes must not.
struct CasoMDFe {
  const char* arquivo;
  std::vector<std::string> textos;
  std::vector<std::string> ausentes;
};

// Makes the same checks as for the DACTE, with the -mdfe.pdf name, the DAMDFe title, the emitter's
// CNPJ in the keywords, and texts that must be absent, such as the plate on air and rail
// manifests.
TEST(SamplesDamdfe, EachSamplePrintsItsBlocksKeyAndStatus) {
  const CasoMDFe casos[] = {
      {"derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml",
       {msg::k_damdfe, msg::k_mdfe_rodo, msg::k_qtde_cte, msg::k_peso_total_kg, msg::k_relacao_docs, "Placa",
        msg::k_mdfe_homologacao, "Protocolo de autorização de uso"},
       {}},
      {"mdfe-rodoviario-procMDFe-producao-protMDFe-cStat101-cancelado.xml", {msg::k_mdfe_cancelado},
       {msg::k_mdfe_homologacao}},
      {"mdfe-rodoviario-nao-assinado.xml", {msg::k_mdfe_nao_enviado}, {}},
      {"mdfe-aquaviario-nao-assinado.xml", {msg::k_mdfe_aquav, msg::k_cod_embarcacao, msg::k_terminal_carregamento}, {}},
      {"mdfe-aereo-nao-assinado.xml", {msg::k_mdfe_aereo}, {"Placa"}},
      {"mdfe-ferroviario-nao-assinado.xml", {msg::k_mdfe_ferrov}, {"Placa"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.arquivo);
    ::test::TempDir dir;
    const dfe::mdfe::TMDFe mdfe = ler_mdfe(c.arquivo);
    TDAMDFeReport damdfe;
    damdfe.PathPDF = pasta(dir);
    const std::string path = damdfe.ImprimirDAMDFePDF(mdfe);
    const std::string chave = util::digits_of(mdfe.infMDFe.Id);
    EXPECT_EQ(std::filesystem::path(path).filename().string(), chave + "-mdfe.pdf");
    EXPECT_THAT(test_pdf::Info(path, "Title"), HasSubstr("DAMDFe - MDFe nº "));
    EXPECT_THAT(test_pdf::Info(path, "Keywords"), HasSubstr("; CNPJ: " + mdfe.emit.CNPJ));
    const std::string text = test_pdf::Text(path);
    for (const std::string& t : c.textos) EXPECT_THAT(text, HasSubstr(t)) << t;
    for (const std::string& t : c.ausentes) EXPECT_THAT(text, Not(HasSubstr(t))) << t;
    const auto codes = test_pdf::Codes(path);
    EXPECT_THAT(codes, ::testing::Contains("CODE-128:" + chave));
    const std::string qr = util::trim(mdfe.infMDFeSupl.qrCodMDFe);
    if (qr.empty())
      EXPECT_THAT(codes, Not(::testing::Contains(HasSubstr("QR-Code"))));
    else
      EXPECT_THAT(codes, ::testing::Contains(sem_bom("QR-Code:" + qr)));
  }
}

// Checks the view that MontarDamdfeView builds, without printing a PDF.
TEST(SamplesDamdfe, ContingencyWithoutProtocolTonnesAndManifestCount) {
  dfe::mdfe::TMDFe mdfe = ler_mdfe("mdfe-rodoviario-procMDFe-contingencia.xml");
  // With the protocol cleared, the view must carry the contingency warning ending in the emission
  // date and time, and the not-sent status.
  mdfe.procMDFe = {};
  // cUnid02 switches the weight title to tonnes. A non-empty qMDFe switches the count title to
  // MDF-e, and qtde_nfe then carries qMDFe.
  mdfe.tot.cUnid = dfe::mdfe::TCUnid::cUnid02;
  mdfe.tot.qMDFe = "1";
  // An MDF-e key appended to the first unloading municipality must come out as that group's last
  // document line, grouped in fours.
  mdfe.infDoc.infMunDescarga.front().infMDFeTransp.push_back({"43250509231544000139580010000050701307347338", "", {}, {}});
  TDamdfeOpcoes o;
  // This option puts the municipality label on each group.
  o.ExibirMunicipioDescarregamento = true;
  const TDamdfeView v = MontarDamdfeView(mdfe, o);
  EXPECT_EQ(v.aviso_contingencia,
            std::string(msg::k_aviso_contingencia) + "09/05/2025 15:15)");
  EXPECT_EQ(v.peso_titulo, msg::k_peso_total_ton);
  EXPECT_EQ(v.qtde_nfe_titulo, msg::k_qtde_mdfe);
  EXPECT_EQ(v.qtde_nfe, "1");
  EXPECT_THAT(v.grupos.front().municipio, ::testing::StartsWith("Município de Descarregamento: "));
  EXPECT_EQ(v.grupos.front().docs.back(), std::string(msg::k_doc_mdfe_mdfe) +
                                              "4325 0509 2315 4400 0139 5800 1000 0050 7013 0734 7338");
  EXPECT_EQ(v.status1, msg::k_mdfe_nao_enviado);
}

// For each event, renders the event PDF with its CT-e, then checks the file name, the texts and
// the Code 128 of the CT-e key.
TEST(SamplesEvento, CorrectionLetterAndCancellationPrints) {
  const struct {
    const char* cte;
    const char* evento;
    std::vector<std::string> textos;
  } casos[] = {
      {"derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml",
       "derived/procEventoCTe-cce-normalizado-reassinado.xml",
       {msg::k_ev_cce, msg::k_ev_condicoes, "III - a data de emissão ou de saída.", msg::k_ev_correcao, "enderRem",
        "14991001000", msg::k_ev_amb_homologacao, "135 - Evento registrado e vinculado a CT-e"}},
      {"cte-rodoviario-procCTe-com-procEventoCTe-cancelamento.xml",
       "cte-rodoviario-procCTe-com-procEventoCTe-cancelamento.xml",
       {msg::k_ev_cancelamento, msg::k_ev_descricao_bloco, "Protocolo do CTe Cancelado: 141200000043917",
        "Motivo do Cancelamento    :", "Chave do CTe Cancelado    : 4120067954913500016057026000000014182850811",
        "EMITENTE", "CNPJ / CPF"}},
      // Layout 4.00: a three-digit sequence in the Id (and so in the file name).
      {"v4/cte57_v4.00_rtc_signed_testcert.xml", "v4/eventoCTe_v4.00_110110_cce_nSeq2_signed_testcert.xml",
       {msg::k_ev_cce, msg::k_ev_condicoes}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.evento);
    // The file is named after the event's whole Id (built from its fields
    // when the document has none).
    std::smatch id;
    const std::string evento_xml = amostra(c.evento);
    // The expected name comes from the XML's own Id after "ID" when there is one. Otherwise it
    // comes from the characters of the parsed event's Id.
    const bool tem_id = std::regex_search(evento_xml, id, std::regex("<infEvento Id=\"ID([0-9A-Z]+)\""));
    ::test::TempDir dir;
    const dfe::cte::TCTe cte = ler_cte(c.cte);
    // LerEventosCTe reads the events found in the XML, and each case must hold exactly one.
    const auto eventos = LerEventosCTe(amostra(c.evento));
    ASSERT_EQ(eventos.size(), 1u);
    TDACTeReport dacte;
    dacte.PathPDF = pasta(dir);
    dacte.ImprimirEVENTOPDF(eventos, {&cte});
    // ImprimirEVENTOPDF returns nothing, so ArquivoPDF gives the file it wrote.
    const std::string path = dacte.ArquivoPDF();
    EXPECT_EQ(std::filesystem::path(path).filename().string(),
              (tem_id ? id[1].str() : util::caracteres_chave(eventos[0].Id)) + "-procEventoCTe.pdf");
    const std::string text = test_pdf::Text(path);
    for (const std::string& t : c.textos) EXPECT_THAT(text, HasSubstr(t)) << t;
    // The barcode carries the key of the CT-e the event refers to, not the event's Id.
    const std::string chave = util::caracteres_chave(eventos[0].chCTe);
    EXPECT_THAT(test_pdf::Codes(path), ::testing::Contains("CODE-128:" + chave));
  }
}

// Two events print as two separate files, and ArquivoPDF joins their paths with CR LF. The empty
// list supplies no CT-e.
TEST(SamplesEvento, TwoEventsGiveTwoFilesJoinedByCrLf) {
  ::test::TempDir dir;
  const auto eventos = LerEventosCTe(amostra("retConsSitCTe-autorizado-com-eventos.xml"));
  ASSERT_EQ(eventos.size(), 2u);
  TDACTeReport dacte;
  dacte.PathPDF = pasta(dir);
  dacte.ImprimirEVENTOPDF(eventos, {});
  const std::string arquivos = dacte.ArquivoPDF();
  // Only the first separator is looked for, and everything after it must be the second path.
  const std::size_t sep = arquivos.find("\r\n");
  ASSERT_NE(sep, std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(arquivos.substr(0, sep)));
  EXPECT_TRUE(std::filesystem::exists(arquivos.substr(sep + 2)));
  EXPECT_NE(arquivos.substr(0, sep), arquivos.substr(sep + 2));
}

} // namespace
} // namespace reports
