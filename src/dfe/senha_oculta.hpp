#pragma once
// A password that is never kept in clear in memory: each change draws a key
// from the time of day ("hhnnsszzz") and stores the password XOR-combined with
// it, byte by byte with the key repeated; a byte equal to its key byte is kept
// as it is, so no zero byte appears. Reading applies the same operation.

#include <string>
#include <string_view>

namespace dfe {

class TSenhaOculta {
public:
  TSenhaOculta() = default;
  TSenhaOculta(const TSenhaOculta& other) = default;
  TSenhaOculta& operator=(const TSenhaOculta& other) = default;
  ~TSenhaOculta();

  // The password in clear.
  std::string Get() const;
  // Stores `senha` under a fresh key; the same password again changes nothing.
  // Returns whether the password changed.
  bool Set(std::string_view senha);
  bool Vazia() const { return m_oculta.empty(); }
  // The obscured bytes, as held in memory.
  const std::string& Oculta() const { return m_oculta; }

private:
  static std::string combinar(std::string_view texto, std::string_view chave);
  std::string m_chave;
  std::string m_oculta;
};

} // namespace dfe
