/*
 * Tests for dispatcher::documento_fiscal. Each test walks a table of cases under SCOPED_TRACE and
 * checks one behaviour: model detection from the Id attribute, recognition of a 44-character
 * access key, normalisation and refusal of CNPJ/CPF arguments, line-ending rewriting when a
 * document is built from a stream, and loading a document from a file. Construction from a stream
 * and loading from a file behave differently: the stream form rewrites every line break as CR LF,
 * while the file form keeps the bytes as they are.
 */
#include "dispatcher/documento_fiscal.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <system_error>

using namespace dispatcher;

namespace {

// A CT-e or MDF-e is recognised only by an Id whose prefix is followed by digits and then a
// closing quote. For example, Id="CTe12a" has an 'a' after the digits, so it falls back to mNFe,
// like text that is not XML at all. An outer MDF-e Id wins over a CT-e Id nested inside it.
TEST(DocumentoFiscal, DetectarModeloFromTheIdAttribute) {
  const struct {
    const char* why;
    const char* xml;
    TModeloDFe modelo;
  } k_cases[] = {
      {"CT-e", R"(<CTe><infCte Id="CTe35200100000000000000570010000000011000000010">)",
       TModeloDFe::mCTe},
      {"lower-case Id and prefix", R"(<cte><infcte id="cte3520">)", TModeloDFe::mCTe},
      {"MDF-e wins over a CT-e key inside it", R"(<infMDFe Id="MDFe352"><infCTe Id="CTe1"/>)",
       TModeloDFe::mMDFe},
      {"NF-e Id", R"(<infNFe Id="NFe3520">)", TModeloDFe::mNFe},
      {"prefix without digits", R"(<infCte Id="CTe">)", TModeloDFe::mNFe},
      {"digits not closed by a quote", R"(<infCte Id="CTe12a">)", TModeloDFe::mNFe},
      {"not XML", "qualquer coisa", TModeloDFe::mNFe},
  };
  for (const auto& c : k_cases) {
    // Labels each failure with the case's description, so a failing table row can be identified.
    SCOPED_TRACE(c.why);
    EXPECT_EQ(DetectarModelo(c.xml), c.modelo);
  }
}

// After surrounding blanks are trimmed, exactly 44 characters must remain. Letters are accepted
// only inside the 14 characters of the emitter's CNPJ (characters 7 to 20), in either case. A
// letter in the state code or after the CNPJ makes the text no key.
TEST(DocumentoFiscal, IsChaveAcessoWantsExactly44Digits) {
  const std::string k44(44, '1');
  const struct {
    const char* why;
    std::string text;
    bool chave;
  } k_cases[] = {
      {"44 digits", k44, true},
      {"surrounded by blanks", "  " + k44 + " \t", true},
      {"43 digits", std::string(43, '1'), false},
      {"45 digits", std::string(45, '1'), false},
      {"with separators", k44.substr(0, 4) + " " + k44.substr(4), false},
      {"with a prefix", "CTe" + k44, false},
      {"letters in the CNPJ positions", "43261212ABC34501DE35570010000012341123456784", true},
      {"lower-case letters there, as typed", "43261212abc34501de35570010000012341123456784", true},
      {"a letter outside the CNPJ", "43261212ABC34501DE355A0010000012341123456780", false},
      {"a letter in the state code", "4A261212ABC34501DE35570010000012341123456784", false},
      {"empty", "", false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsChaveAcesso(c.text), c.chave);
  }
}

// A CNPJ or CPF as a command argument or JSON member: letters in upper case,
// punctuation dropped; wrong check digits or sizes refused with the argument
// named.
TEST(DocumentoFiscal, CNPJouCPFDoArgumento) {
  // A CPF with three leading zeros keeps all fourteen characters rather than being cut to eleven.
  // A single digit repeated throughout is refused.
  const struct {
    const char* why;
    const char* text;
    const char* documento; // nullptr: refused
  } k_cases[] = {
      {"numeric CNPJ", "11222333000181", "11222333000181"},
      {"numeric CNPJ with punctuation", "11.222.333/0001-81", "11222333000181"},
      {"alphanumeric CNPJ", "12ABC34501DE35", "12ABC34501DE35"},
      {"alphanumeric CNPJ in lower case, punctuated", " 12.abc.345/01de-35 ", "12ABC34501DE35"},
      {"CPF", "123.456.789-09", "12345678909"},
      {"CPF with three leading zeros, as keys carry it", "00012345678909", "00012345678909"},
      {"numeric CNPJ, wrong check digit", "11222333000182", nullptr},
      {"alphanumeric CNPJ, wrong check digit", "12ABC34501DE36", nullptr},
      {"a letter among the check digits", "12ABC34501DEA5", nullptr},
      {"13 characters", "12ABC34501DE3", nullptr},
      {"15 characters", "12ABC34501DE350", nullptr},
      {"CPF, wrong check digit", "12345678900", nullptr},
      {"one repeated digit", "00000000000000", nullptr},
      {"empty", "", nullptr},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    if (c.documento) {
      EXPECT_EQ(CNPJouCPFDoArgumento(c.text), c.documento);
      continue;
    }
    // A refused text must throw, and the message must name the argument exactly as given, inside
    // double quotes. For example, "12ABC34501DE36" must appear in the message as
    // "\"12ABC34501DE36\"".
    try {
      CNPJouCPFDoArgumento(c.text);
      // ADD_FAILURE does not end the test, so the remaining refused cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.text + "\""), std::string::npos)
          << e.what();
    }
  }
}

// LF, CR and CR LF breaks all become CR LF, and a last line without a break gains one. A trailing
// lone CR yields a single CR LF, not two. An empty stream stays empty.
TEST(DocumentoFiscal, StreamTextEndsEveryLineWithCrLf) {
  const struct {
    const char* why;
    std::string in;
    std::string out;
  } k_cases[] = {
      {"LF lines", "<a>\n<b/>\n</a>", "<a>\r\n<b/>\r\n</a>\r\n"},
      {"CR lines, final break kept once", "<a>\r<b/>\r", "<a>\r\n<b/>\r\n"},
      {"CR LF unchanged", "<a>\r\n</a>\r\n", "<a>\r\n</a>\r\n"},
      {"empty lines kept", "<a>\n\n</a>", "<a>\r\n\r\n</a>\r\n"},
      {"empty stream", "", ""},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    std::istringstream in(c.in);
    EXPECT_EQ(TDocumentoFiscal(in).GetXml(), c.out);
  }
}

TEST(DocumentoFiscal, StreamIsReadFromItsCurrentPosition) {
  std::istringstream in(R"(xx<infCte Id="CTe1">)");
  // Skips the leading "xx"; those two characters must not appear in the document.
  in.ignore(2);
  TDocumentoFiscal doc(in);
  EXPECT_EQ(doc.GetXml(), "<infCte Id=\"CTe1\">\r\n");
  // Building from a stream detects the model. The id stays 0 because SetId is never called.
  EXPECT_EQ(doc.GetModelo(), TModeloDFe::mCTe);
  EXPECT_EQ(doc.GetNomeModelo(), "mCTe");
  EXPECT_EQ(doc.GetId(), 0);
}

// The file's LF breaks must survive unchanged, unlike with the stream constructor.
TEST(DocumentoFiscal, CarregarDocumentoKeepsTheFileBytes) {
  test::TempDir dir;
  const std::string bytes = "<MDFe><infMDFe Id=\"MDFe12\">\n</MDFe>\n";
  const auto doc = CarregarDocumento(dir.write("m.xml", bytes).string());
  EXPECT_EQ(doc->GetXml(), bytes);
  EXPECT_EQ(doc->GetNomeModelo(), "mMDFe");
}

TEST(DocumentoFiscal, CarregarDocumentoReportsAFileThatCannotBeOpened) {
  test::TempDir dir;
  // Both a missing file and a directory must fail with std::system_error, and the message must
  // contain the path.
  for (const auto& path : {dir.path() / "missing.xml", dir.path()}) {
    SCOPED_TRACE(path.string());
    try {
      CarregarDocumento(path.string());
      // FAIL returns from the whole test, so if the first path is accepted, the directory is never
      // tried.
      FAIL() << "no error";
    } catch (const std::system_error& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos);
    }
  }
}

} // namespace
