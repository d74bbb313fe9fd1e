/*
 * Runs ExpurgarTrocas on a background thread, a first pass at once and then one after each 24-hour
 * wait. The destructor sets m_parando under the mutex and notifies, so a pending wait ends at once
 * and the thread can be joined.
 */
#include "acervo/retencao_periodica.hpp"

#include "acervo/retencao_trocas.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <chrono>

namespace acervo {

namespace {

constexpr auto k_intervalo = std::chrono::hours(24);

} // namespace

TRetencaoPeriodica::TRetencaoPeriodica(std::filesystem::path pasta_xml, int dias)
    : m_pasta_xml(std::move(pasta_xml)), m_dias(dias) {
  // With `dias` below 1 no thread starts, and the destructor's joinable check skips the join.
  if (m_dias > 0)
    m_thread = std::thread([this] { Executar(); });
}

TRetencaoPeriodica::~TRetencaoPeriodica() {
  {
    std::lock_guard lock(m_mutex);
    m_parando = true;
  }
  m_parar.notify_all();
  if (m_thread.joinable())
    m_thread.join();
}

void TRetencaoPeriodica::Executar() {
  std::unique_lock lock(m_mutex);
  while (!m_parando) {
    // The mutex is released during the purge, so the destructor can set the flag; the thread still
    // finishes the pass before it sees the flag.
    lock.unlock();
    const TResumoRetencao r = ExpurgarTrocas(m_pasta_xml, m_dias, std::filesystem::file_time_type::clock::now());
    if (r.removidos > 0 || r.falhas > 0)
      spdlog::info(fmt::format("Retenção: {} arquivo(s) de troca com mais de {} dia(s) removido(s), {} falha(s)",
                               r.removidos, m_dias, r.falhas));
    lock.lock();
    // The predicate covers spurious wake-ups and a stop requested during the purge, in which case
    // the wait returns immediately.
    m_parar.wait_for(lock, k_intervalo, [this] { return m_parando; });
  }
}

} // namespace acervo
