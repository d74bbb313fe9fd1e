#pragma once
// Threads that run request handlers: at most `max_threads` of them, started on
// demand, with at most `max_queue` tasks waiting for a free one. Beyond that a
// task is refused, so a flood of slow requests (a tax-authority call each)
// costs a bounded number of threads and the caller can answer "busy". Threads
// idle for longer than the idle time end, so the pool shrinks back after a
// burst; every thread is joined, by Submit once it ended or by Stop.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace http {

class TWorkerPool {
public:
  // Starts a thread running its argument; throws std::system_error when the
  // system refuses (tests put a failing one in place).
  using TThreadStarter = std::function<std::thread(std::function<void()>)>;

  TWorkerPool(std::size_t max_threads, std::size_t max_queue,
              std::chrono::milliseconds idle_time = std::chrono::seconds(60),
              TThreadStarter starter = {});
  // Stop().
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Hands `task` to an idle thread, to a new thread while fewer than
  // max_threads run, else to the queue while it holds fewer than max_queue.
  // Returns false, and drops the task unrun, when the queue is full, when the
  // pool stopped, or when no thread could be started and none is running to
  // take it later. Never throws. A task must not throw (what escapes is dropped).
  bool Submit(std::function<void()> task) noexcept;
  // Refuses new tasks, drops the queued ones unrun, waits for the running
  // ones to return and joins every thread (a pool thread calling it is left
  // to end by itself).
  void Stop();
  // Threads alive now (busy or idle).
  std::size_t ThreadCount() const;

  struct State;

private:
  std::shared_ptr<State> m_state;
};

} // namespace http
