#include "http/worker_pool.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace http {

struct TWorkerPool::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  std::map<std::thread::id, std::thread> threads;
  std::vector<std::thread::id> finished; // ended, not yet joined
  std::size_t idle = 0;
  bool stopping = false;
  std::size_t max_threads = 1;
  std::size_t max_queue = 0;
  std::chrono::milliseconds idle_time{};
  TThreadStarter starter;
};

namespace {

void worker_loop(const std::shared_ptr<TWorkerPool::State>& state);

// Joins the threads that left their loop; called with the lock held (they no
// longer need it).
void join_finished(TWorkerPool::State& state) {
  for (const auto id : state.finished) {
    const auto it = state.threads.find(id);
    if (it == state.threads.end())
      continue;
    if (it->second.joinable())
      it->second.join();
    state.threads.erase(it);
  }
  state.finished.clear();
}

} // namespace

TWorkerPool::TWorkerPool(std::size_t max_threads, std::size_t max_queue,
                         std::chrono::milliseconds idle_time, TThreadStarter starter)
    : m_state(std::make_shared<State>()) {
  m_state->max_threads = std::max<std::size_t>(1, max_threads);
  m_state->max_queue = max_queue;
  m_state->idle_time = idle_time;
  m_state->starter = starter ? std::move(starter)
                             : [](std::function<void()> f) { return std::thread(std::move(f)); };
}

TWorkerPool::~TWorkerPool() { Stop(); }

bool TWorkerPool::Submit(std::function<void()> task) noexcept {
  std::unique_lock lock(m_state->mutex);
  if (m_state->stopping)
    return false;
  join_finished(*m_state);
  const std::size_t running = m_state->threads.size() - m_state->finished.size();
  if (m_state->idle > m_state->queue.size()) {
    m_state->queue.push_back(std::move(task));
    m_state->wake.notify_one();
    return true;
  }
  if (running < m_state->max_threads) {
    try {
      // The thread waits for the lock before it looks at the queue.
      std::thread t = m_state->starter([state = m_state] { worker_loop(state); });
      const auto id = t.get_id();
      m_state->threads.emplace(id, std::move(t));
      m_state->queue.push_back(std::move(task));
      return true;
    } catch (...) {
      // No new thread: the queue is the only way left, and only when some
      // thread will come back to it.
      if (running == 0)
        return false;
    }
  }
  if (m_state->queue.size() >= m_state->max_queue)
    return false;
  m_state->queue.push_back(std::move(task));
  return true;
}

void TWorkerPool::Stop() {
  std::deque<std::function<void()>> dropped;
  std::map<std::thread::id, std::thread> threads;
  {
    std::lock_guard lock(m_state->mutex);
    m_state->stopping = true;
    dropped.swap(m_state->queue);
    threads.swap(m_state->threads);
    m_state->finished.clear();
    m_state->wake.notify_all();
  }
  // Dropped tasks release what they hold (a connection) outside the lock.
  dropped.clear();
  for (auto& [id, thread] : threads) {
    if (id == std::this_thread::get_id())
      thread.detach();
    else if (thread.joinable())
      thread.join();
  }
}

std::size_t TWorkerPool::ThreadCount() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->threads.size() - m_state->finished.size();
}

namespace {

void worker_loop(const std::shared_ptr<TWorkerPool::State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    if (state->queue.empty()) {
      if (state->stopping)
        break;
      ++state->idle;
      const bool woken = state->wake.wait_for(
          lock, state->idle_time, [&] { return !state->queue.empty() || state->stopping; });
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
  // Stop took the thread objects over and joins them itself.
  if (!state->stopping)
    state->finished.push_back(std::this_thread::get_id());
}

} // namespace

} // namespace http
