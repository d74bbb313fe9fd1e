#include "dispatcher/transmissao_documento.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The local date-time written in the first fourteen digits.
std::time_t instante_do_lote(const std::string& lote) {
  std::tm tm{};
  tm.tm_year = std::stoi(lote.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(lote.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(lote.substr(6, 2));
  tm.tm_hour = std::stoi(lote.substr(8, 2));
  tm.tm_min = std::stoi(lote.substr(10, 2));
  tm.tm_sec = std::stoi(lote.substr(12, 2));
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TEST(NovoNumeroLote, QuinzeDigitosDataPrimeiroUltimoDeZeroAOito) {
  const std::time_t antes = std::time(nullptr);
  std::set<char> ultimos;
  std::set<std::string> lotes;
  std::vector<std::string> emitidos;
  // More than nine in one second: the later ones take the following seconds.
  for (int i = 0; i < 30; ++i) {
    const std::string lote = dispatcher::NovoNumeroLote();
    EXPECT_TRUE(lotes.insert(lote).second) << "repeated: " << lote;
    ASSERT_EQ(lote.size(), 15u);
    ASSERT_EQ(lote.find_first_not_of("0123456789"), std::string::npos) << lote;
    emitidos.push_back(lote);
    ultimos.insert(lote.back());
  }
  // The date-time of the call, or of a following second when more than nine
  // were given out in one (thirty calls reach at most four seconds ahead),
  // whatever the day or year the run falls on.
  const std::time_t depois = std::time(nullptr);
  for (const std::string& lote : emitidos) {
    EXPECT_GE(instante_do_lote(lote), antes) << lote;
    EXPECT_LE(instante_do_lote(lote), depois + 4) << lote;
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

// With a node number, the batch number starts with it (two digits) and the
// date-time loses its century: still fifteen digits, never shared by nodes.
TEST(NovoNumeroLote, PrefixoDoNo) {
  const std::time_t antes = std::time(nullptr);
  dispatcher::DefinirNoLote(7);
  const std::string lote = dispatcher::NovoNumeroLote();
  dispatcher::DefinirNoLote(0);
  const std::time_t depois = std::time(nullptr);
  ASSERT_EQ(lote.size(), 15u);
  EXPECT_EQ(lote.substr(0, 2), "07") << lote;
  const std::time_t instante = instante_do_lote("20" + lote.substr(2));
  EXPECT_GE(instante, antes) << lote;
  EXPECT_LE(instante, depois + 10) << lote; // earlier calls may run ahead
  EXPECT_NE(dispatcher::NovoNumeroLote().substr(0, 2), "07");
}

} // namespace
