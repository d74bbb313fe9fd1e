#include "dispatcher/transmissao_documento.hpp"
#include "util/datetime.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(NovoNumeroLote, QuinzeDigitosDataPrimeiroUltimoDeZeroAOito) {
  const auto antes = util::DecodeDateTime(util::Now());
  std::set<char> ultimos;
  for (int i = 0; i < 200; ++i) {
    const std::string lote = dispatcher::NovoNumeroLote();
    ASSERT_EQ(lote.size(), 15u);
    ASSERT_EQ(lote.find_first_not_of("0123456789"), std::string::npos) << lote;
    EXPECT_EQ(std::stoi(lote.substr(0, 4)), antes.year) << "year first";
    ultimos.insert(lote.back());
  }
  EXPECT_EQ(ultimos.count('9'), 0u);
  EXPECT_GT(ultimos.size(), 1u) << "the last digit is drawn";
}

} // namespace
