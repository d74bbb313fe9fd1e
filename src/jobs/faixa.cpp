/*
 * Maps services to their names, turns an answer's cStat into a lane reaction, and paces a lane
 * after each request. ReacaoAoCStat picks the reaction, Liberar applies it to the lane's ready
 * time and back-off level, and Restaurar brings back a stored back-off or freeze.
 */
#include "jobs/faixa.hpp"

#include <algorithm>

namespace jobs {

namespace {

// clang-format off
constexpr std::pair<TServico, std::string_view> k_servicos[] = {
  {TServico::recepcao, "recepcao"},
  {TServico::consulta, "consulta"},
  {TServico::evento,   "evento"},
};
// clang-format on

} // namespace

std::string_view NomeServico(TServico servico) {
  for (const auto& [s, nome] : k_servicos)
    if (s == servico)
      return nome;
  return "";
}

TReacaoFaixa ReacaoAoCStat(int cStat, bool sem_resposta) {
  // A missing answer always backs off, whatever cStat holds.
  if (sem_resposta)
    return TReacaoFaixa::esperar;
  switch (cStat) {
  case 678: // CT-e / MDF-e: misuse, the CNPJ is blocked for the service
  case 656: // NF-e: the same
    return TReacaoFaixa::congelar;
  case 108: // service paused for a short while
  case 109: // service paused, no forecast
    return TReacaoFaixa::esperar;
  default:
    return TReacaoFaixa::seguir;
  }
}

std::chrono::seconds EsperaDoNivel(int nivel) {
  // The clamp sends negative levels to the first step and levels past the end to the last: level 4
  // gives index 3 (15 min), level -1 gives index 0 (15 s).
  const auto i = static_cast<std::size_t>(std::clamp(nivel, 0, static_cast<int>(k_esperas.size()) - 1));
  return k_esperas[i];
}

std::chrono::milliseconds TFaixa::Liberar(TReacaoFaixa reacao, Relogio::time_point inicio,
                                          Relogio::time_point agora, std::chrono::minutes bloqueio) {
  m_ocupada = false;
  switch (reacao) {
  case TReacaoFaixa::seguir:
    m_nivel = 0;
    // Pacing counts from the request's start. With a 2 s interval, a request begun at t=0 that
    // ends at 0.5 s makes the lane ready at 2 s; one ending at 3 s leaves it ready at once.
    m_pronta = std::max(agora, inicio + m_intervalo);
    break;
  case TReacaoFaixa::esperar:
    // The wait uses the level before it is raised: the first failure waits 15 s, the second 2 min.
    m_pronta = agora + EsperaDoNivel(m_nivel);
    // The cap is k_esperas.size() (4), which EsperaDoNivel clamps to the last step, so repeated
    // failures keep waiting 15 min.
    m_nivel = std::min(m_nivel + 1, static_cast<int>(k_esperas.size()));
    break;
  case TReacaoFaixa::congelar:
    // A freeze leaves the back-off level as it was.
    m_pronta = agora + bloqueio;
    break;
  }
  // Never negative after seguir, because m_pronta is at least `agora` there.
  return std::chrono::duration_cast<std::chrono::milliseconds>(m_pronta - agora);
}

void TFaixa::Restaurar(int nivel, std::chrono::milliseconds restante, Relogio::time_point agora) {
  // A negative stored level becomes 0.
  m_nivel = std::max(0, nivel);
  // A zero or negative remainder keeps the lane's current ready time.
  if (restante.count() > 0)
    m_pronta = agora + restante;
}

} // namespace jobs
