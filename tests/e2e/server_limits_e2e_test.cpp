// The HTTP service of the real executable against a slow tax authority: a
// flood of requests costs a bounded number of threads, the ones beyond the
// workers' queue are told to come back later, and /test keeps answering.

#include "e2e/sim_workspace.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

std::size_t threads_of(pid_t pid) {
  std::error_code ec;
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", ec),
                    fs::directory_iterator()));
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(ServerLimitsE2E, ThreadsStayBoundedAgainstASlowSefazAndTestKeepsAnswering) {
  constexpr std::size_t k_workers = 2;
  constexpr std::size_t k_requests = 24; // beyond 2 workers and their queue of 8
  test::TempDir tmp;
  simtest::Pki pki(tmp.path() / "pki");
  simtest::SimProcess sim(pki, tmp.path() / "state", {"--profile", "slow", "--delay-ms", "2000"});
  fs::create_directories(tmp.path() / "work");
  e2e::Workspace ws(tmp.path() / "work", pki, sim.port());
  std::ofstream(ws.dir() / "Config.ini", std::ios::app)
      << "[Servidor]\nTrabalhadores=" << k_workers << "\n";
  ws.start_http();
  ASSERT_EQ(ws.get("/test").body, "ok -> E2E\r\n");
  const std::size_t idle_threads = threads_of(ws.server_pid());

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<long> statuses;
  std::atomic<bool> flooding{true};
  std::atomic<std::size_t> peak{0};
  std::thread sampler([&] {
    while (flooding) {
      peak = std::max(peak.load(), threads_of(ws.server_pid()));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < k_requests; ++i)
    clients.emplace_back([&] {
      const auto run = ws.get("/status-sefaz-cte");
      std::lock_guard lock(mutex);
      statuses.push_back(run.status);
      changed.notify_all();
    });
  {
    // The requests beyond the queue are refused at once, while the workers
    // still wait on the tax authority.
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::count(statuses.begin(), statuses.end(), 503) > 0;
    });
  }
  const auto during = ws.get("/test");
  EXPECT_EQ(during.status, 200) << "/test waited behind the busy workers";
  for (auto& t : clients)
    t.join();
  flooding = false;
  sampler.join();

  EXPECT_LE(peak.load(), idle_threads + k_workers + 2)
      << "one thread per waiting request (" << idle_threads << " idle)";
  const auto refused = static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), 503));
  const auto served = static_cast<std::size_t>(std::count(statuses.begin(), statuses.end(), 200));
  EXPECT_GE(refused, 1u);
  EXPECT_EQ(refused + served, k_requests);
  EXPECT_EQ(occurrences(ws.server_log(), "Comando: status-sefaz-cte"), served)
      << "a refused request reached the dispatcher";
}

// A service manager's stop (SIGTERM) and Ctrl-C (SIGINT) stop the service as
// /stop does: the request already waiting on the tax authority still gets its
// answer, and the process ends normally.
TEST(ServerLimitsE2E, StopSignalsLetTheBusyRequestEnd) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    test::TempDir tmp;
    simtest::Pki pki(tmp.path() / "pki");
    simtest::SimProcess sim(pki, tmp.path() / "state", {"--profile", "slow", "--delay-ms", "1500"});
    fs::create_directories(tmp.path() / "work");
    e2e::Workspace ws(tmp.path() / "work", pki, sim.port());
    ws.start_http();

    e2e::HttpRun busy;
    std::thread client([&] { busy = ws.get("/status-sefaz-cte"); });
    for (int i = 0; i < 600 && occurrences(ws.server_log(), "Comando: status-sefaz-cte") == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int status = ws.stop_http_with(signal);
    client.join();

    EXPECT_EQ(busy.status, 200) << busy.body;
    EXPECT_EQ(busy.field("cstat"), "107") << busy.body;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

} // namespace
