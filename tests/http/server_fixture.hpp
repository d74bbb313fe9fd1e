#pragma once
// A THTTPApplication on an ephemeral loopback port with a router of the test's
// own, run on a thread, plus the log lines it writes.

#include "http/application.hpp"
#include "http_client.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

namespace http {

class ServerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(m_log);
    sink->set_pattern("%v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("ROOT", sink));
  }

  void TearDown() override {
    if (m_app && m_runner.joinable()) {
      m_app->Terminate();
      m_runner.join();
    }
    HttpApplication.store(nullptr);
  }

  // Listens on an ephemeral port and runs the application on a thread.
  void start(TServerLimits limits = {}, TAccessSettings access = {},
             std::vector<std::string> inline_paths = {}) {
    m_app = std::make_unique<THTTPApplication>(router, limits);
    m_app->SetAccessPolicy(TAccessPolicy(std::move(access)));
    m_app->SetInlinePaths(std::move(inline_paths));
    m_app->SetPort(0);
    m_app->Activate();
    port = static_cast<std::uint16_t>(m_app->GetPort());
    HttpApplication.store(m_app.get());
    m_runner = std::thread([this] { m_app->Run(); });
  }

  // Waits for Run to return (after a stop request).
  void wait_stopped() { m_runner.join(); }

  std::string log() {
    spdlog::default_logger()->flush();
    return m_log.str();
  }

  THTTPRouter router;
  std::uint16_t port = 0;
  std::unique_ptr<THTTPApplication> m_app;

private:
  std::ostringstream m_log;
  std::thread m_runner;
};

} // namespace http
