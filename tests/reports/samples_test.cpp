// DACTE, DAMDFE and event prints of the shared sample documents, checked with
// independent tools (pdfinfo, pdftotext, zbarimg).
#include "dfe/cte/model/cte_r.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "reports/dacte_report.hpp"
#include "reports/damdfe_report.hpp"
#include "reports/messages.hpp"
#include "util/text.hpp"

#include "pdf_tools.hpp"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace reports {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string amostra(const std::string& nome) { return ::test::read_file(::test::shared_dir() / "samples" / nome); }

dfe::cte::TCTe ler_cte(const std::string& nome) {
  dfe::cte::TCTe cte;
  dfe::cte::TCTeR(cte).LerXml(amostra(nome));
  return cte;
}

[[maybe_unused]] dfe::mdfe::TMDFe ler_mdfe(const std::string& nome) {
  dfe::mdfe::TMDFe mdfe;
  dfe::mdfe::TMDFeR(mdfe).LerXml(amostra(nome));
  return mdfe;
}

// The PDF folder of a test: REPORTS_DUMP when set (to look at the pages), else `dir`.
std::string pasta(const ::test::TempDir& dir) {
  if (const char* d = std::getenv("REPORTS_DUMP")) return d;
  return dir.path().string();
}

std::string sem_bom(std::string s) {
  if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
  return s;
}

struct CasoCTe {
  const char* arquivo;
  int paginas;
  std::vector<std::string> textos;
  const char* status;  // nullptr: no status text
};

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
    SCOPED_TRACE(c.arquivo);
    ::test::TempDir dir;
    const dfe::cte::TCTe cte = ler_cte(c.arquivo);
    TDACTeReport dacte;
    dacte.PathPDF = pasta(dir);
    dacte.Sistema = "Varnel tecnologia - www.varnel.com.br";
    const std::string path = dacte.ImprimirDACTEPDF(cte);
    const std::string chave = util::digits_of(cte.infCte.Id);
    EXPECT_EQ(std::filesystem::path(path).filename().string(), chave + "-cte.pdf");
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(test_pdf::Info(path, "Pages"), std::to_string(c.paginas));
    EXPECT_THAT(test_pdf::Info(path, "Title"), HasSubstr("DACTE - Conhecimento nº "));
    EXPECT_THAT(test_pdf::Info(path, "Keywords"), HasSubstr("Data de emissão: "));
    const std::string text = test_pdf::Text(path);
    for (const std::string& t : c.textos) EXPECT_THAT(text, HasSubstr(t)) << t;
    if (c.status) {
      EXPECT_THAT(text, HasSubstr(c.status));
    }
    const auto codes = test_pdf::Codes(path);
    EXPECT_THAT(codes, ::testing::Contains("CODE-128:" + chave));
    const std::string qr = util::trim(cte.infCTeSupl.qrCodCTe);
    if (qr.empty())
      EXPECT_THAT(codes, Not(::testing::Contains(HasSubstr("QR-Code"))));
    else
      EXPECT_THAT(codes, ::testing::Contains(sem_bom("QR-Code:" + qr)));
  }
}

} // namespace
} // namespace reports
