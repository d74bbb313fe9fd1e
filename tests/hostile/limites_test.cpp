// Prints take each field at most at its layout's length, and a report has a
// bounded number of pages.
#include "reports/dacte_layout.hpp"
#include "reports/dacte_mapping.hpp"
#include "reports/evento_cte.hpp"
#include "reports/limites.hpp"
#include "reports/messages.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace reports {
namespace {

// Counts the characters of UTF-8 text by skipping continuation bytes (10xxxxxx): "Ã" is two bytes
// but one character, so 500 of them count 500.
std::size_t caracteres(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

TEST(LimitesImpressao, TextsAreCutToTheirSchemaLengthOnWholeCharacters) {
  dfe::cte::TCTe cte;
  // The final check proves that CTeParaImpressao works on a cut copy and leaves this
  // 30-million-byte source untouched.
  cte.emit.xNome = std::string(30'000'000 / 2 * 2, 'N');
  std::string acentos;
  for (int i = 0; i < 500; ++i) acentos += "Ã";
  cte.ide.natOp = acentos;
  cte.compl_.emplace().xObs = std::string(5000, 'o');
  cte.compl_->ObsCont.push_back({std::string(50, 'c'), std::string(400, 't')});
  // resize keeps the first (50-character field, 400-character text) group and pads the list to
  // 20'000 groups of ("campo", "texto").
  cte.compl_->ObsCont.resize(20'000, {"campo", "texto"}); // the layout takes 10
  cte.infCTeSupl.qrCodCTe = std::string(3000, 'q');
  cte.infCTeNorm.emplace().infDoc.emplace().infNFe.push_back({});
  cte.infCTeNorm->infDoc->infNFe.back().chave = std::string(44, '1');

  const dfe::cte::TCTe c = CTeParaImpressao(cte);
  const struct {
    const char* why;
    const std::string& texto;
    std::size_t maximo;
  } k_cases[] = {
      {"emit/xNome", c.emit.xNome, 60},
      {"ide/natOp, two bytes a character", c.ide.natOp, 60},
      {"compl/xObs", c.compl_->xObs, 2000},
      {"ObsCont/@xCampo", c.compl_->ObsCont[0].xCampo, 20},
      {"ObsCont/xTexto", c.compl_->ObsCont[0].xTexto, 160},
      {"infCTeSupl/qrCodCTe", c.infCTeSupl.qrCodCTe, 1000},
      {"a key within its length stays whole", c.infCTeNorm->infDoc->infNFe[0].chave, 44},
  };
  // Each text must come out at exactly its maximum, so every input above is longer than its bound;
  // the 44-character key checks that a text already within its bound is kept whole.
  for (const auto& k : k_cases) {
    SCOPED_TRACE(k.why);
    EXPECT_EQ(caracteres(k.texto), k.maximo);
  }
  EXPECT_EQ(c.compl_->ObsCont.size(), 10u) << "repeated groups cut to their schema's occurrences";
  // 60 two-byte characters make 120 bytes, so the cut falls between characters and never splits
  // one.
  EXPECT_EQ(c.ide.natOp.size(), 120u) << "never inside a character";
  EXPECT_EQ(cte.emit.xNome.size(), 30'000'000u) << "the document itself is left as it is";
}

TEST(LimitesImpressao, EventTextsAreCutToTheEventLayouts) {
  TEventoCTeImpressao e;
  e.xJust = std::string(1000, 'j');
  e.correcoes.push_back({std::string(40, 'g'), std::string(40, 'c'), std::string(900, 'v'), "123"});
  // LimitarEvento cuts in place: xJust goes from 1000 to 255, the first correction field from 40
  // to 20, the value from 900 to 500, and "123" to 2.
  LimitarEvento(e);
  EXPECT_EQ(e.xJust.size(), 255u);
  EXPECT_EQ(e.correcoes[0][0].size(), 20u);
  EXPECT_EQ(e.correcoes[0][2].size(), 500u);
  EXPECT_EQ(e.correcoes[0][3].size(), 2u);
}

TEST(LimitesImpressao, AReportPastThePageBoundIsRefusedBeforeDrawing) {
  dfe::cte::TCTe cte;
  cte.infCte.Id = "CTe" + std::string(44, '3');
  auto& nfes = cte.infCTeNorm.emplace().infDoc.emplace().infNFe;
  // 200'000 keys of 44 characters give a layout far past k_max_paginas, so DesenharDacte must
  // throw instead of returning.
  nfes.resize(200'000);
  for (auto& n : nfes) n.chave = std::string(44, '4');
  const TDacteView view = MontarDacteView(cte, {});
  try {
    DesenharDacte(view);
    ADD_FAILURE() << "drawn";
  } catch (const std::runtime_error& e) {
    // fmt::runtime is needed because k_paginas_demais is not a compile-time format string;
    // k_max_paginas is filled into it.
    EXPECT_EQ(e.what(), fmt::format(fmt::runtime(msg::k_paginas_demais), k_max_paginas));
  }
}

} // namespace
} // namespace reports
