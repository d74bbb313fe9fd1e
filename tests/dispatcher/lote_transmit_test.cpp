#include "dispatcher/transmissao_documento.hpp"
#include "util/datetime.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(NovoNumeroLote, QuinzeDigitosDataPrimeiroUltimoDeZeroAOito) {
  const auto antes = util::DecodeDateTime(util::Now());
  std::set<char> ultimos;
  std::set<std::string> lotes;
  // More than nine in one second: the later ones take the following seconds.
  for (int i = 0; i < 30; ++i) {
    const std::string lote = dispatcher::NovoNumeroLote();
    EXPECT_TRUE(lotes.insert(lote).second) << "repeated: " << lote;
    ASSERT_EQ(lote.size(), 15u);
    ASSERT_EQ(lote.find_first_not_of("0123456789"), std::string::npos) << lote;
    EXPECT_EQ(std::stoi(lote.substr(0, 4)), antes.year) << "year first";
    ultimos.insert(lote.back());
  }
  EXPECT_EQ(ultimos.count('9'), 0u);
  EXPECT_GT(ultimos.size(), 1u) << "the last digit is drawn";
}

// Batches started together (transmissions of one emitter arriving at once,
// more than nine of them) never share a number, and so never share their
// exchange files.
TEST(NovoNumeroLote, DistintosEntreThreads) {
  std::vector<std::string> lotes(40);
  std::vector<std::thread> threads;
  for (auto& lote : lotes) threads.emplace_back([&lote] { lote = dispatcher::NovoNumeroLote(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(lotes.begin(), lotes.end()).size(), lotes.size());
}

} // namespace
