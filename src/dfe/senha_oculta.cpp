/*
 * Holds a password XOR-obscured under a key drawn from the time of day, and wipes each clear or
 * replaced copy it handles.
 */
#include "dfe/senha_oculta.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace dfe {
namespace {

// The local time of day as "hhnnsszzz".
std::string chave_do_momento() {
  using namespace std::chrono;
  const auto agora = system_clock::now();
  const std::time_t t = system_clock::to_time_t(agora);
  std::tm tm{};
  localtime_r(&t, &tm);
  // For example, 14:05:09.042 yields "140509042": nine characters plus the terminator fit the
  // 16-byte buffer.
  const auto ms = duration_cast<milliseconds>(agora.time_since_epoch()).count() % 1000;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms));
  return buf;
}

void apagar(std::string& s) {
  // Writes through a volatile pointer so that the zeroing is not dropped before clear.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i)
    p[i] = 0;
  s.clear();
}

} // namespace

TSenhaOculta::~TSenhaOculta() {
  apagar(m_oculta);
}

std::string TSenhaOculta::combinar(std::string_view texto, std::string_view chave) {
  std::string r(texto);
  if (chave.empty())
    return r;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const char k = chave[i % chave.size()];
    // A byte equal to its key byte is kept rather than turned into zero.
    if (r[i] != k)
      r[i] = static_cast<char>(r[i] ^ k);
  }
  return r;
}

std::string TSenhaOculta::Get() const {
  return combinar(m_oculta, m_chave);
}

bool TSenhaOculta::Set(std::string_view senha) {
  // The clear copy used for the comparison is wiped before any return.
  std::string atual = Get();
  const bool igual = atual == senha;
  apagar(atual);
  if (igual)
    return false;
  apagar(m_oculta);
  // Every change draws a new key from the clock.
  m_chave = chave_do_momento();
  m_oculta = combinar(senha, m_chave);
  return true;
}

} // namespace dfe
