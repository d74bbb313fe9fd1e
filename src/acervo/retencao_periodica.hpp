#pragma once
// The retention of the exchange files applied while the service runs: once at
// start, then once a day, on a thread of its own that stops with the object.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace acervo {

class TRetencaoPeriodica {
public:
  // Nothing runs when `dias` is below 1 (the files are kept).
  TRetencaoPeriodica(std::filesystem::path pasta_xml, int dias);
  ~TRetencaoPeriodica();
  TRetencaoPeriodica(const TRetencaoPeriodica&) = delete;
  TRetencaoPeriodica& operator=(const TRetencaoPeriodica&) = delete;

private:
  void Executar();

  std::filesystem::path m_pasta_xml;
  int m_dias;
  std::mutex m_mutex;
  std::condition_variable m_parar;
  bool m_parando = false;
  std::thread m_thread;
};

} // namespace acervo
