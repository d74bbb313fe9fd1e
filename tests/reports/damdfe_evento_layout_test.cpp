/*
 * Tests the DAMDFe and event PDF layouts: damdfe builds a manifest view whose document count
 * drives paging, and the tests read text, page numbers and barcodes back from the saved PDF. The
 * event test renders a correction letter with two corrections and checks its blocks and key
 * barcode.
 */
#include "reports/damdfe_layout.hpp"
#include "reports/evento_layout.hpp"
#include "reports/format.hpp"
#include "reports/messages.hpp"

#include "pdf_tools.hpp"

#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace reports {
namespace {

using ::testing::HasSubstr;

constexpr const char* k_chave = "41190876676436000167580010000500001000437558";

// Writes a copy only when REPORTS_DUMP is set; no assertion depends on it.
void dump(const std::string& name, const std::string& bytes) {
  if (const char* d = std::getenv("REPORTS_DUMP")) std::ofstream(std::string(d) + "/" + name) << bytes;
}

// The count fills both the shown quantity and the list, one formatted entry per document in a
// single unloading group.
TDamdfeView damdfe(int documentos) {
  TDamdfeView v;
  v.titulo_pdf = "DAMDFe - MDFe nº 000.050.000";
  v.palavras_chave = "Número:000.050.000; Data de emissão: 10/08/2019; CNPJ: 76676436000167";
  v.chave = k_chave;
  v.emit_nome = "TRANSPORTADORA TESTE LTDA";
  v.emit_linhas = {"RUA X, CENTRO, 100", "Curitiba - PR   CEP: 80000-000", "CNPJ: 76.676.436/0001-67   IE: 123"};
  v.modelo = "58";
  v.serie = "001";
  v.numero = "000.050.000";
  v.emissao = "10/08/2019 10:00:00";
  v.uf_carrega = "PR";
  v.uf_descarga = "SP";
  v.modal_titulo = msg::k_mdfe_rodo;
  v.qtde_cte = "0";
  v.qtde_nfe_titulo = msg::k_qtde_nfe;
  v.qtde_nfe = std::to_string(documentos);
  v.peso_titulo = msg::k_peso_total_ton;
  v.peso = "1,5000";
  v.chave_formatada = FormatarChave(k_chave);
  v.aviso_contingencia = std::string(msg::k_aviso_contingencia) + "10/08/2019 10:00)";
  v.consulta = std::string(msg::k_consulte_em) + msg::k_portal_mdfe;
  v.rodo = true;
  v.veiculos = {{"ABC-1234 - PR", "12345678"}};
  v.condutores = {{"012.345.678-90", "MOTORISTA"}};
  TGrupoDocsView g;
  g.municipio = "Município de Descarregamento: SAO PAULO ";
  for (int i = 0; i < documentos; ++i)
    g.docs.push_back(msg::k_doc_mdfe_nfe + FormatarChave("41181022545265000108550270000004041610511676"));
  v.grupos.push_back(g);
  // The observation holds a line break, so it spans two lines.
  v.observacao = "linha 1\nlinha 2";
  v.status1 = msg::k_mdfe_homologacao;
  v.impressao = "DATA / HORA DA IMPRESSÃO: 01/01/2026 10:00:00";
  v.sistema = "Varnel tecnologia";
  return v;
}

TEST(DamdfeLayout, BlocksTextsAndKeyBarcode) {
  ::test::TempDir dir;
  const TPdf pdf = DesenharDamdfe(damdfe(5));
  dump("damdfe.pdf", pdf.bytes);
  EXPECT_EQ(pdf.paginas, 1);
  const auto path = test_pdf::Save(dir, "d.pdf", pdf.bytes);
  EXPECT_EQ(test_pdf::Info(path, "Title"), "DAMDFe - MDFe nº 000.050.000");
  const std::string text = test_pdf::Text(path);
  for (const char* s : {msg::k_damdfe, msg::k_peso_total_ton, msg::k_relacao_docs, "EMISSÃO EM CONTINGÊNCIA",
                        "Município de Descarregamento: SAO PAULO", msg::k_mdfe_homologacao, "1/1"})
    EXPECT_THAT(text, HasSubstr(s)) << s;
  // The view sets no QR text, and ElementsAre expects exactly one code: the key's barcode.
  EXPECT_THAT(test_pdf::Codes(path), ::testing::ElementsAre(std::string("CODE-128:") + k_chave));
}

TEST(DamdfeLayout, LongDocumentListRepeatsHeaderAndTitles) {
  ::test::TempDir dir;
  // The page count is not fixed; at least two pages are needed and the last one is checked.
  const TPdf pdf = DesenharDamdfe(damdfe(200));
  ASSERT_GE(pdf.paginas, 2);
  const auto path = test_pdf::Save(dir, "d.pdf", pdf.bytes);
  const std::string last = test_pdf::Text(path, pdf.paginas);
  EXPECT_THAT(last, HasSubstr(msg::k_relacao_docs));
  EXPECT_THAT(last, HasSubstr(std::to_string(pdf.paginas) + "/" + std::to_string(pdf.paginas)));
  // The observation block is drawn on the last page only, never on the first of a multi-page list.
  EXPECT_THAT(last, HasSubstr(msg::k_observacao_mdfe));
  EXPECT_THAT(test_pdf::Text(path, 1), ::testing::Not(HasSubstr(msg::k_observacao_mdfe)));
}

TEST(EventoLayout, CorrectionLetterBlocks) {
  ::test::TempDir dir;
  TEventoView v;
  v.titulo_pdf = "DACTE - Conhecimento nº 000.000.008";
  v.titulo = msg::k_ev_cce;
  v.titulo_evento = msg::k_ev_cce;
  v.modelo = "57";
  v.chave = "41181028796029000140570260000000081486169211";
  v.chave_formatada = FormatarChave(v.chave);
  v.bloco6_titulo = msg::k_ev_condicoes;
  v.bloco6_linhas = {msg::k_cce_linha1, msg::k_cce_linha2, msg::k_cce_linha3, msg::k_cce_linha4, msg::k_cce_linha5};
  v.homologacao = true;
  // Two corrections of four fields each; their new values must appear in the text.
  v.correcoes = {{"ide", "natOp", "NOVA NATUREZA", "1"}, {"compl", "xObs", "OBS", "2"}};
  const TPdf pdf = DesenharEvento(v);
  dump("evento.pdf", pdf.bytes);
  const auto path = test_pdf::Save(dir, "e.pdf", pdf.bytes);
  const std::string text = test_pdf::Text(path);
  for (const char* s : {msg::k_ev_cce, msg::k_ev_condicoes, msg::k_ev_correcao, "NOVA NATUREZA", "III - a data",
                        msg::k_ev_amb_homologacao, msg::k_ev_cte})
    EXPECT_THAT(text, HasSubstr(s)) << s;
  // Exactly one code is expected: the barcode of the event's key.
  EXPECT_THAT(test_pdf::Codes(path), ::testing::ElementsAre(std::string("CODE-128:") + v.chave));
}

} // namespace
} // namespace reports
