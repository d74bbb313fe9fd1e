// The printing operations of the dispatcher, run through its table and directly.
#include "dispatcher/commands_pdf.hpp"
#include "dispatcher/dispatcher.hpp"
#include "dispatcher_fixture.hpp"
#include "reports/dacte_report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using dispatcher::TDispatcher;
using test::DispatcherTest;
using ::testing::HasSubstr;

// Returns the sample's path, so commands receive file arguments as they would from a caller.
std::string amostra(const std::string& nome) { return (test::shared_dir() / "samples" / nome).string(); }
// tests/data/cte400, resolved when the program starts: each test then runs in
// a folder of its own.
const std::filesystem::path k_dados400 =
    std::filesystem::absolute(test::test_data_dir() / "cte400");
// Returns the path of a file in the layout 4.00 data folder, made absolute before each test moves
// to its own folder.
std::string fixture400(const std::string& nome) {
  return (k_dados400 / nome).string();
}

// GeraDacte returns the bytes of the PDF it writes under PastaPDFPadrao, named by the CT-e key
// plus "-cte.pdf"; XML that is not a CT-e throws.
TEST_F(DispatcherTest, GeraDacteAnswersTheBytesOfTheFileLeftOnDisk) {
  TDispatcher d(conf, resp);
  const std::string pdf = dispatcher::GeraDacte(d, test::read_file(amostra("cte-multimodal-nao-assinado.xml")));
  const auto file = reports::PastaPDFPadrao() + "35190611111111111111570040000222221000222222-cte.pdf";
  EXPECT_EQ(pdf, test::read_file(file));
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_THROW(dispatcher::GeraDacte(d, "<nada/>"), std::exception);
}

// Each block uses its own dispatcher and response, so fields from one command never mix with
// another's.
TEST_F(DispatcherTest, PrintCommandsThroughTheTable) {
  {
    TDispatcher d(conf, resp);
    d.RunCommand("gera-damdfe-xml", {"gera-damdfe-xml", amostra("mdfe-aereo-nao-assinado.xml")});
    // A successful DAMDFE print leaves no fields in the response.
    EXPECT_TRUE(resp->Fields().empty());
  }
  {
    auto r = std::make_shared<test::TestResponse>();
    TDispatcher d(conf, r);
    d.RunCommand("imprime-evento-cte", {"imprime-evento-cte", amostra("cte-rodoviario-procCTe-com-procEventoCTe-cancelamento.xml"),
                                        amostra("retConsSitCTe-autorizado-com-eventos.xml")});
    ASSERT_EQ(r->Fields().size(), 1u);
    EXPECT_EQ(r->Fields()[0].first, "PDF Gerado");
    // The event PDF's name ends the value, followed by CRLF.
    EXPECT_THAT(r->Fields()[0].second, HasSubstr("-procEventoCTe.pdf\r\n"));
  }
  {
    auto r = std::make_shared<test::TestResponse>();
    TDispatcher d(conf, r);
    // A missing input file becomes one Error field naming the file.
    d.RunCommand("gera-dacte-xml", {"gera-dacte-xml", "nao-existe.xml"});
    ASSERT_EQ(r->Fields().size(), 1u);
    EXPECT_EQ(r->Fields()[0].first, "Error");
    EXPECT_THAT(r->Fields()[0].second, HasSubstr("nao-existe.xml"));
  }
}

// Documents of layout 4.00 print through the same commands (the fields both
// layouts share); a GTV-e has no DACTE and says so.
TEST_F(DispatcherTest, PrintCommandsTakeCTe400Documents) {
  for (const std::string& nome :
       {amostra("v4/cte57_v4.00_rtc_signed_testcert.xml"),
        amostra("v4/cteOS67_v4.00_rtc_signed_testcert.xml"), fixture400("ctesimp.xml")}) {
    SCOPED_TRACE(nome);
    auto r = std::make_shared<test::TestResponse>();
    TDispatcher d(conf, r);
    d.RunCommand("gera-dacte-xml", {"gera-dacte-xml", nome});
    // The streamed message is evaluated only when the expectation fails, and failure means a field
    // exists, so indexing [0] is valid there.
    EXPECT_TRUE(r->Fields().empty()) << r->Fields()[0].second;
  }
  {
    auto r = std::make_shared<test::TestResponse>();
    TDispatcher d(conf, r);
    // A 4.00 CT-e and its 4.00 cancellation event print through the same event command.
    d.RunCommand("imprime-evento-cte", {"imprime-evento-cte", amostra("v4/cte57_v4.00_rtc_signed_testcert.xml"),
                                        amostra("v4/eventoCTe_v4.00_110111_cancelamento_signed_testcert.xml")});
    ASSERT_EQ(r->Fields().size(), 1u);
    EXPECT_EQ(r->Fields()[0].first, "PDF Gerado") << r->Fields()[0].second;
  }
  {
    // A GTV-e built from its schema (tests/data/cte400).
    const std::string arquivo = fixture400("gtve.xml");
    auto r = std::make_shared<test::TestResponse>();
    TDispatcher d(conf, r);
    d.RunCommand("gera-dacte-xml", {"gera-dacte-xml", arquivo});
    ASSERT_EQ(r->Fields().size(), 1u);
    EXPECT_EQ(r->Fields()[0].first, "Error");
    // The refusal for a GTV-e is reported as an Error with this exact text.
    EXPECT_EQ(r->Fields()[0].second, "GTV-e (modelo 64) não tem DACTE: a impressão da GTV-e não é suportada");
  }
}

} // namespace
