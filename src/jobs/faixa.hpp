#pragma once
// A lane: the requests of one transmitting CNPJ to one authorizer for one
// service, sent one at a time and paced so that SEFAZ's usage limits are
// never reached. What a lane does after an answer is decided here, apart
// from the threads that run it.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace jobs {

enum class TServico { recepcao, consulta, evento };

std::string_view NomeServico(TServico servico);

// What an answer does to its lane.
enum class TReacaoFaixa {
  seguir,   // the next request after the service's interval
  esperar,  // a transient failure: the next back-off step
  congelar, // SEFAZ blocked the CNPJ for this service (678 / 656)
};

// The reaction to an answer with `cStat` (0 when none came: a time-out, a
// transport failure).
TReacaoFaixa ReacaoAoCStat(int cStat, bool sem_resposta);

// The back-off steps after consecutive transient failures: 15 s, 2 min,
// 5 min, 15 min, then 15 min again.
inline constexpr std::array<std::chrono::seconds, 4> k_esperas = {
    std::chrono::seconds(15), std::chrono::minutes(2), std::chrono::minutes(5),
    std::chrono::minutes(15)};
std::chrono::seconds EsperaDoNivel(int nivel);

class TFaixa {
public:
  using Relogio = std::chrono::steady_clock;

  TFaixa(std::string chave, std::chrono::milliseconds intervalo)
      : m_chave(std::move(chave)), m_intervalo(intervalo) {}

  const std::string& Chave() const { return m_chave; }
  std::deque<std::int64_t>& Fila() { return m_fila; }
  bool Ocupada() const { return m_ocupada; }
  void Ocupar() { m_ocupada = true; }

  // When the lane may send next (its interval, back-off or freeze).
  Relogio::time_point ProntaEm() const { return m_pronta; }
  // True when a request may leave now.
  bool Pronta(Relogio::time_point agora) const {
    return !m_ocupada && !m_fila.empty() && agora >= m_pronta;
  }
  int Nivel() const { return m_nivel; }

  // Frees the lane after a request that began at `inicio` and applies
  // `reacao`; `bloqueio` is the freeze of a 678 / 656. Returns how long the
  // lane now waits from `agora`.
  std::chrono::milliseconds Liberar(TReacaoFaixa reacao, Relogio::time_point inicio,
                                    Relogio::time_point agora, std::chrono::minutes bloqueio);
  // Restores a freeze or back-off read from the store (`restante` from now).
  void Restaurar(int nivel, std::chrono::milliseconds restante, Relogio::time_point agora);

private:
  std::string m_chave;
  std::chrono::milliseconds m_intervalo;
  std::deque<std::int64_t> m_fila;
  bool m_ocupada = false;
  Relogio::time_point m_pronta{};
  int m_nivel = 0;
};

} // namespace jobs
