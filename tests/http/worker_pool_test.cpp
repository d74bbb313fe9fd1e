/*
 * Tests a bounded worker pool: how many tasks it accepts while its threads are busy, how it
 * refuses when the queue is full or no thread can start, and what Stop does with queued and
 * running work. Gate holds tasks inside the pool until the test releases them, so each test can
 * pin the pool in a known state before it checks what Submit answers.
 */
#include "http/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace http {
namespace {

// Tasks that wait until the test lets them go.
struct Gate {
  // One mutex and one condition variable serve both directions: tasks signal that they started,
  // and release signals that they may finish.
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  bool open = false;

  // Each task captures this, so the Gate must outlive every task handed to the pool.
  std::function<void()> task() {
    return [this] {
      std::unique_lock lock(mutex);
      ++running;
      // The notify comes before the wait, so wait_running sees the increment while this task is
      // still blocked.
      changed.notify_all();
      changed.wait(lock, [this] { return open; });
    };
  }
  // running only grows, so this counts every task that has started so far, which is why the first
  // test can wait for 5 after release.
  void wait_running(int n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return running >= n; });
  }
  void release() {
    std::lock_guard lock(mutex);
    // open never goes back to false, so tasks that start after release pass straight through their
    // wait.
    open = true;
    changed.notify_all();
  }
};

TEST(WorkerPool, ThreadsAndQueueAreBoundedAndRefusalIsAnAnswer) {
  Gate gate;
  // Two threads and a queue of three: once both threads are held by the gate, three tasks queue
  // and the sixth is refused.
  TWorkerPool pool(2, 3);
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(pool.Submit(gate.task()));
  // Waiting here makes sure the next three tasks land in the queue instead of on an idle thread.
  gate.wait_running(2);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(pool.Submit(gate.task())) << "queued " << i;
  EXPECT_FALSE(pool.Submit(gate.task())) << "the queue is full";
  EXPECT_EQ(pool.ThreadCount(), 2u);
  gate.release();
  gate.wait_running(5); // every accepted task runs
  pool.Stop();
  EXPECT_EQ(pool.ThreadCount(), 0u) << "every thread joined";
  EXPECT_FALSE(pool.Submit([] {})) << "a stopped pool takes nothing";
}

TEST(WorkerPool, AThreadThatCannotStartIsARefusalNotAnException) {
  std::atomic<int> started{0};
  // The factory lets the first thread start and throws system_error for every later one; the pool
  // must keep working with the one thread it has.
  TWorkerPool pool(4, 8, std::chrono::seconds(60),
                   [&](std::function<void()> body) -> std::thread {
                     if (started.load() >= 1)
                       throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                     ++started;
                     return std::thread(std::move(body));
                   });
  Gate gate;
  EXPECT_TRUE(pool.Submit(gate.task()));
  gate.wait_running(1);
  EXPECT_TRUE(pool.Submit(gate.task())) << "queued for the thread that runs";
  gate.release();
  gate.wait_running(2);
  pool.Stop();

  // This factory always throws, so no thread ever exists and Submit must refuse the task instead
  // of queueing it forever.
  TWorkerPool none(4, 8, std::chrono::seconds(60), [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  bool ran = false;
  EXPECT_FALSE(none.Submit([&] { ran = true; })) << "no thread will ever take it";
  none.Stop();
  EXPECT_FALSE(ran);
}

TEST(WorkerPool, StopDropsQueuedTasksAndWaitsForRunningOnes) {
  Gate gate;
  TWorkerPool pool(1, 4);
  EXPECT_TRUE(pool.Submit(gate.task()));
  gate.wait_running(1);
  // Only the queued lambda holds this shared_ptr, so the weak_ptr expires exactly when the pool
  // drops that lambda without running it, while the running task still blocks Stop.
  auto queued = std::make_shared<int>(0);
  std::weak_ptr<int> watch = queued;
  EXPECT_TRUE(pool.Submit([queued = std::move(queued)] { ++*queued; }));
  std::thread stopper([&] { pool.Stop(); });
  // Stop waits for the running task; the queued one is dropped unrun.
  while (!watch.expired())
    std::this_thread::yield();
  // The gate opens only after the drop was seen, which proves Stop dropped queued work before its
  // running task ended.
  gate.release();
  stopper.join();
  EXPECT_EQ(pool.ThreadCount(), 0u);
}

} // namespace
} // namespace http
