#pragma once
// A seeded mutator for the bounded fuzz runs: each case is a seed input
// changed by a few random edits (bytes flipped, inserted, removed, ranges
// repeated or cut, tokens of the input's grammar spliced in). The same case
// number always gives the same input, so a failure names its case.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace test {

class TMutador {
public:
  TMutador(std::uint32_t caso, std::vector<std::string> tokens) : m_rng(caso), m_tokens(std::move(tokens)) {}

  // `semente` after one to four edits.
  std::string Mutar(std::string semente) {
    const int edicoes = 1 + static_cast<int>(sortear(4));
    for (int i = 0; i < edicoes; ++i) editar(semente);
    return semente;
  }

  // A number in [0, n).
  std::size_t sortear(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng); }

private:
  void editar(std::string& s) {
    const std::size_t pos = sortear(s.size() + 1);
    switch (sortear(8)) {
    case 0: // flip bits of one byte
      if (!s.empty()) s[pos % s.size()] = static_cast<char>(s[pos % s.size()] ^ (1 << sortear(8)));
      break;
    case 1: // insert a random byte
      s.insert(pos, 1, static_cast<char>(sortear(256)));
      break;
    case 2: // remove a range
      s.erase(pos, 1 + sortear(64));
      break;
    case 3: // repeat a range
      if (!s.empty()) {
        const std::string parte = s.substr(pos % s.size(), 1 + sortear(128));
        const std::size_t vezes = 1 + sortear(16);
        for (std::size_t i = 0; i < vezes; ++i) s.insert(pos % s.size(), parte);
      }
      break;
    case 4: // cut the rest
      s.resize(pos);
      break;
    default: { // splice in a token, over a few bytes or between them
      const std::string& t = m_tokens[sortear(m_tokens.size())];
      if (sortear(2) == 0) s.erase(pos, sortear(8));
      s.insert(std::min(pos, s.size()), t);
      break;
    }
    }
  }

  std::mt19937 m_rng;
  std::vector<std::string> m_tokens;
};

// How many cases a fuzz test runs: $SEFAZ_FUZZ_CASES, else `padrao`.
inline std::size_t casos_fuzz(std::size_t padrao) {
  if (const char* v = std::getenv("SEFAZ_FUZZ_CASES")) return static_cast<std::size_t>(std::strtoul(v, nullptr, 10));
  return padrao;
}

} // namespace test
