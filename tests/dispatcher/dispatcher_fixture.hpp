/*
 * Gives the dispatcher tests their fixture. FakeConfiguracoes answers the settings interface from
 * public fields that a test can change before it builds a TDispatcher. TestResponse records fields
 * and counts sends instead of sending. DispatcherTest moves into a fresh temporary folder and
 * swaps the default spdlog logger in SetUp, and TearDown restores both.
 */
#pragma once
// Settings, response and log capture shared by the dispatcher's tests.

#include "config/configuracoes.hpp"
#include "dispatcher/response.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace test {

struct FakeConfiguracoes : config::IConfiguracoes {
  // Defaults used unless a test overrides them: "Normal" emission, SP, synchronous MDF-e sending,
  // CT-e layout 4.00.
  std::string serie, senha, tipoEmissao = "Normal", token, uf = "SP", modoEnvioMDFe = "Sincrono",
              versaoCTe = "4.00";
  // 1 is the environment the banner tests show as Homologacao; 0 shows as Producao.
  std::uint8_t ambiente = 1;
  // The protocol version and the API URL below are fixed and cannot be changed by tests.
  int GetVersaoProtocolo() const override { return 1; }
  std::string GetNumeroSerieCertificado() const override { return serie; }
  std::string GetSenhaCertificado() const override { return senha; }
  std::uint8_t GetAmbiente() const override { return ambiente; }
  std::string GetTipoEmissao() const override { return tipoEmissao; }
  std::string GetTokenEmissor() const override { return token; }
  std::string GetUrlApi() const override { return "http://localhost:8080/v1/"; }
  std::string GetUF() const override { return uf; }
  std::string GetModoEnvioMDFe() const override { return modoEnvioMDFe; }
  std::string GetVersaoCTe() const override { return versaoCTe; }
};

// Field response that counts Send calls.
struct TestResponse : dispatcher::TFieldResponse {
  int sends = 0;
  // Send only counts, so a test can check that a command sent its answer exactly once while the
  // fields stay readable.
  void Send() override { ++sends; }
};

// Runs the test inside a fresh current folder and captures the root log as
// bare messages, one per line.
class DispatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The previous folder is saved before changing it, so TearDown can return to it.
    m_anterior = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    // The "%v" pattern keeps only the message text, so tests compare log lines without time or
    // level.
    sink->set_pattern("%v");
    m_logger_anterior = spdlog::default_logger();
    // The previous default logger is kept so TearDown can put it back; otherwise later tests would
    // write into this fixture's stream.
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("ROOT", sink));
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed assertion, so the folder and logger are restored
    // after every test.
    std::filesystem::current_path(m_anterior);
    spdlog::set_default_logger(m_logger_anterior);
  }

  // Declared before the folder change in SetUp; the test runs inside this folder.
  TempDir dir;
  std::ostringstream log;
  // Shared pointers, so a test can change settings or read fields after handing them to a
  // TDispatcher.
  std::shared_ptr<FakeConfiguracoes> conf = std::make_shared<FakeConfiguracoes>();
  std::shared_ptr<TestResponse> resp = std::make_shared<TestResponse>();

private:
  std::filesystem::path m_anterior;
  std::shared_ptr<spdlog::logger> m_logger_anterior;
};

} // namespace test
