/*
 * Tests the DACTE PDF layout: DesenharDacte renders a view built by vista, and the pdf_tools
 * helpers read page count, metadata, text, word boxes and decoded barcodes back from the saved
 * file. vista fills every block with fixed sample data and takes the number of originating
 * documents, which decides whether the list spills onto a second page.
 */
#include "reports/dacte_layout.hpp"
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

constexpr const char* k_chave = "41181028796029000140570260000000081486169211";
constexpr const char* k_qr = "https://www.fazenda.pr.gov.br/cte/qrcode?chCTe=41181028796029000140570260000000081486169211&tpAmb=2";

// Only the title and name change; the address and identification fields are the same for every
// party.
TParteView parte(const char* titulo, const char* nome) {
  return {true, titulo, nome, "RUA GUERINO BORBA, 10", "SALA 2 - SAO MIGUEL", "85602-300", "Francisco Beltrao - PR",
          "012.345.678-90", "ISENTO", "BRASIL", "(46)3524-2132"};
}

// Thirteen value components are always added, one more than the layout is expected to show.
TDacteView vista(int documentos) {
  TDacteView v;
  v.titulo_pdf = "DACTE - Conhecimento nº 000.000.008";
  v.palavras_chave = "Número:000.000.008; Data de emissão: 31/10/2018; Destinatário: FULANO; CNPJ: 00000000000000";
  v.chave = k_chave;
  v.canhoto = true;
  v.emit_nome = "EMPRESA DEMONSTRACAO LTDA";
  v.emit_linhas = {"AVENIDA JULIO ASSIS CAVALHEIRO, 1", "CENTRO", "CEP: 85601-000 - Francisco Beltrao - PR",
                   "CNPJ: 28.796.029/0001-40", "INSCRIÇÃO ESTADUAL: 9076273739", "TELEFONE: (46)3523-0686"};
  v.modal = "RODOVIÁRIO";
  v.modelo = "57";
  v.serie = "26";
  v.numero = FormatarNumero(8);
  v.emissao = "31/10/2018 17:47:16";
  v.tipo_cte = "NORMAL";
  v.tipo_servico = "NORMAL";
  v.chave_formatada = FormatarChave(k_chave);
  v.caixa1_titulo = msg::k_globalizado;
  v.caixa1_valor = "NÃO";
  v.caixa2_titulo = msg::k_inf_globalizado;
  v.protocolo_titulo = msg::k_prot_autorizacao;
  v.protocolo_valor = "141180000090673   31/10/2018 17:47:28";
  v.qrcode = k_qr;
  v.cfop_natureza = "7358 - Prestacao de servico de transporte";
  v.origem = "Francisco Beltrao - PR - 4108403";
  v.destino = "Exterior - EX - 9999999";
  v.rem = parte(msg::k_remetente, "REMETENTE DE TESTE");
  v.dest = parte(msg::k_destinatario, "DESTINATARIO DE TESTE");
  v.exped.titulo = msg::k_expedidor;
  v.receb.titulo = msg::k_recebedor;
  v.toma = parte(msg::k_tomador_servico, "REMETENTE DE TESTE");
  v.carga = true;
  v.produto = "PRODUTO FRETE";
  v.valor_mercadoria = "1.500,00";
  v.peso_bruto = "10,0000";
  // Four insurance columns with relative widths 3, 2, 2, 2 and one row.
  v.seguros.colunas = {msg::k_nome_seguradora, msg::k_responsavel, msg::k_numero_apolice, msg::k_numero_averbacao};
  v.seguros.pesos = {3, 2, 2, 2};
  v.seguros.linhas = {{"SEGURADORA X", "REMETENTE", "123", "456"}};
  for (int i = 0; i < 13; ++i) v.componentes.push_back({"COMP " + std::to_string(i + 1), FormatarValor(i + 1.5)});
  v.valor_total = "100,00";
  v.valor_receber = "100,00";
  v.sit_trib = "90 - ICMS outros";
  for (int i = 0; i < documentos; ++i)
    v.documentos.push_back({"NF-E", FormatarChave("41181022545265000108550270000004041610511676"), ""});
  v.docs_chave = true;
  v.observacoes = "DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL";
  v.status = "CT-e SEM VALOR FISCAL - AMBIENTE DE HOMOLOGAÇÃO";
  v.rodo.titulo = "DADOS ESPECÍFICOS DO MODAL RODOVIÁRIO";
  // One row of three fields; the last is given weight 5 against 1 for each of the others.
  v.rodo.linhas = {{{"RNTRC DA EMPRESA", "12345678", 1}, {"DATA PREVISTA DE ENTREGA", "", 1},
                    {"", "ESTE CONHECIMENTO DE TRANSPORTE ATENDE À LEGISLAÇÃO DE TRANSPORTE RODOVIÁRIO EM VIGOR", 5}}};
  v.uso_emissor = "CAMPO: valor";
  v.sistema = "Varnel tecnologia - www.varnel.com.br";
  return v;
}

TEST(DacteLayout, OnePageWithCaptionsCodesAndMetadata) {
  ::test::TempDir dir;
  const TPdf pdf = DesenharDacte(vista(4));
  EXPECT_EQ(pdf.paginas, 1);
  const auto path = test_pdf::Save(dir, "dacte.pdf", pdf.bytes);
  // Setting REPORTS_DUMP writes a copy of the PDF to that directory for inspection; it changes no
  // assertion.
  if (const char* dump = std::getenv("REPORTS_DUMP")) std::ofstream(std::string(dump) + "/dacte.pdf") << pdf.bytes;
  EXPECT_EQ(test_pdf::Info(path, "Pages"), "1");
  EXPECT_EQ(test_pdf::Info(path, "Title"), "DACTE - Conhecimento nº 000.000.008");
  EXPECT_THAT(test_pdf::Info(path, "Keywords"), HasSubstr("Data de emissão: 31/10/2018"));
  // 595.276 by 841.89 points is the A4 page size.
  EXPECT_THAT(test_pdf::Info(path, "Page size"), HasSubstr("595.276 x 841.89"));
  const std::string text = test_pdf::Text(path);
  for (const char* caption : {msg::k_dacte, msg::k_docs_originarios, msg::k_componentes, msg::k_observacoes,
                              msg::k_reservado_fisco, msg::k_prot_autorizacao, "4118 1028 7960 2900 0140 5702 6000",
                              "000.000.008", "FOLHA", "1/1", "CT-e SEM VALOR FISCAL - AMBIENTE DE HOMOLOGAÇÃO"})
    EXPECT_THAT(text, HasSubstr(caption)) << caption;
  // COMP 12 appears and COMP 13 does not, so the component block shows at most twelve of the
  // thirteen.
  EXPECT_THAT(text, HasSubstr("COMP 12"));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("COMP 13")));
  const auto codes = test_pdf::Codes(path);
  // The barcode reads back as the raw key, while the text shows it in formatted groups.
  EXPECT_THAT(codes, ::testing::Contains(std::string("CODE-128:") + k_chave));
  EXPECT_THAT(codes, ::testing::Contains(HasSubstr(k_qr)));
}

// The title's line ends where its subtitle's begins: the words' boxes never
// overlap (a subtitle placed at a fixed distance was drawn over the title).
TEST(DacteLayout, TitleAboveItsSubtitle) {
  // Both the DACTE and the DACTE OS title blocks are checked.
  for (const bool os : {false, true}) {
    SCOPED_TRACE(os ? "DACTE OS" : "DACTE");
    ::test::TempDir dir;
    TDacteView v = vista(1);
    v.os = os;
    const auto words = test_pdf::Words(test_pdf::Save(dir, "dacte.pdf", DesenharDacte(v).bytes));
    // Returns the first word with exactly this text; if none, it records a failure and returns an
    // empty Word so the comparisons below still run.
    const auto first = [&](const char* text) {
      for (const auto& w : words)
        if (w.text == text) return w;
      ADD_FAILURE() << text << " not found";
      return test_pdf::Word{};
    };
    const test_pdf::Word titulo = first("DACTE"), subtitulo = first("Documento");
    EXPECT_LT(titulo.yMin, subtitulo.yMin);
    // The title's box must end no lower than the subtitle's top, allowing 0.01 for rounding.
    EXPECT_LE(titulo.yMax, subtitulo.yMin + 0.01) << titulo.yMax << " > " << subtitulo.yMin;
  }
}

TEST(DacteLayout, NoQrTextNoQrImage) {
  ::test::TempDir dir;
  TDacteView v = vista(2);
  // With no QR text only the key's barcode may be drawn.
  v.qrcode.clear();
  const auto path = test_pdf::Save(dir, "dacte.pdf", DesenharDacte(v).bytes);
  const auto codes = test_pdf::Codes(path);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], std::string("CODE-128:") + k_chave);
}

TEST(DacteLayout, DocumentsBeyondPageOneContinueUnderTheHeader) {
  ::test::TempDir dir;
  // Eighty documents need exactly two pages; page two must repeat the header with its barcode and
  // the section title.
  const TPdf pdf = DesenharDacte(vista(80));
  EXPECT_EQ(pdf.paginas, 2);
  const auto path = test_pdf::Save(dir, "dacte.pdf", pdf.bytes);
  const std::string page2 = test_pdf::Text(path, 2);
  EXPECT_THAT(page2, HasSubstr("2/2"));
  EXPECT_THAT(page2, HasSubstr(msg::k_docs_originarios));
  EXPECT_THAT(page2, HasSubstr("4118 1022 5452"));
  EXPECT_THAT(test_pdf::Codes(path, 2), ::testing::Contains(std::string("CODE-128:") + k_chave));
}

} // namespace
} // namespace reports
