#pragma once
// Threads that run request handlers. A task never waits for a busy thread: when
// no thread is idle a new one starts, so a slow handler (a tax-authority call)
// never holds up another request. Threads idle for longer than the idle time
// end, so the pool shrinks back after a burst.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace http {

class TWorkerPool {
public:
  explicit TWorkerPool(std::chrono::milliseconds idle_time = std::chrono::seconds(60));
  // Tells the threads to end once the queue is empty; does not wait for them.
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Runs `task` on a pool thread. A task must not throw (what escapes is dropped).
  void Submit(std::function<void()> task);
  // Threads alive now (busy or idle).
  std::size_t ThreadCount() const;

  struct State;

private:
  std::shared_ptr<State> m_state;
};

} // namespace http
