#include "http/worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace http {

struct TWorkerPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::size_t idle = 0;
  std::size_t threads = 0;
  bool closing = false;
  std::chrono::milliseconds idle_time;
};

namespace {

void worker_loop(const std::shared_ptr<TWorkerPool::State>& state);

} // namespace

TWorkerPool::TWorkerPool(std::chrono::milliseconds idle_time) : m_state(std::make_shared<State>()) {
  m_state->idle_time = idle_time;
}

TWorkerPool::~TWorkerPool() {
  std::lock_guard lock(m_state->mutex);
  m_state->closing = true;
  m_state->wake.notify_all();
}

void TWorkerPool::Submit(std::function<void()> task) {
  std::unique_lock lock(m_state->mutex);
  m_state->queue.push_back(std::move(task));
  if (m_state->queue.size() <= m_state->idle) {
    m_state->wake.notify_one();
    return;
  }
  ++m_state->threads;
  lock.unlock();
  // The thread keeps the state alive, so it may outlive the pool object.
  try {
    std::thread([state = m_state] { worker_loop(state); }).detach();
  } catch (...) {
    // The task stays queued for the next thread that frees up.
    std::lock_guard relock(m_state->mutex);
    --m_state->threads;
    throw;
  }
}

std::size_t TWorkerPool::ThreadCount() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->threads;
}

namespace {

void worker_loop(const std::shared_ptr<TWorkerPool::State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    if (state->queue.empty()) {
      if (state->closing)
        break;
      ++state->idle;
      const bool woken = state->wake.wait_for(
          lock, state->idle_time, [&] { return !state->queue.empty() || state->closing; });
      --state->idle;
      if (!woken)
        break;
      continue;
    }
    auto task = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      // Tasks handle their own failures; nothing may end the thread.
    }
    task = nullptr;
    lock.lock();
  }
  --state->threads;
}

} // namespace

} // namespace http
