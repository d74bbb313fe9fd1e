#include "app/startup.hpp"

#include "app/logging.hpp"
#include "app/messages.hpp"
#include "app/process_libraries.hpp"
#include "cli/cli_handler.hpp"
#include "dfe/gravar_arquivo.hpp"
#include "config/configuracoes_servidor.hpp"
#include "http/api.hpp"
#include "http/application.hpp"
#include "util/text.hpp"

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <filesystem>

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <typeinfo>

#include <spdlog/spdlog.h>

namespace app {

namespace {

using cli::TakesValue;

struct Option {
  const char* name;
  TakesValue kind;
  const char* default_value;  // applied after parsing when the key is still absent
};

// The program's options, in declaration order.
// clang-format off
constexpr Option k_options[] = {
  {"--config-file", TakesValue::yes, "./Config.ini"},  // settings of the console; [Servidor] of the HTTP service
  {"--log-file",    TakesValue::yes, "./sefaz.log"},   // held by the settings, not written
  {"--debug",       TakesValue::no,  nullptr},         // logger threshold DEBUG
  {"--cli",         TakesValue::no,  nullptr},         // accepted; the console is the default
  {"--server",      TakesValue::no,  nullptr},         // run the HTTP service
  {"--hide",        TakesValue::no,  nullptr},         // accepted; there is no window to hide
  {"--bind",        TakesValue::yes, "127.0.0.1"},     // HTTP service address; 0.0.0.0 for all
  {"--port",        TakesValue::yes, "8080"},          // HTTP service port
  {"--log-format",  TakesValue::yes, "text"},          // "text" lines, or "json" lines for machines
};
// clang-format on

struct FrontEnd {
  const char* key;  // the switch that selects it
  void (*run)(const cli::TParseResult&);
};

// SIGTERM and SIGINT stop the HTTP service as "/stop" does: it stops
// listening and lets the busy requests end (a service manager's stop, Ctrl-C).
// Both are blocked in this thread and so in every thread the service starts,
// and taken by one watcher thread, which may then lock and notify; one that
// comes before the service runs is kept until it does.
class StopSignals {
public:
  StopSignals() {
    sigemptyset(&m_set);
    sigaddset(&m_set, SIGTERM);
    sigaddset(&m_set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    m_watcher = std::thread([this] { watch(); });
  }
  ~StopSignals() {
    m_done = true;
    m_watcher.join();
    // One that came while stopping has done its work: taken, not delivered.
    const timespec now{0, 0};
    while (sigtimedwait(&m_set, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  void watch() {
    const timespec tick{0, 200'000'000};
    bool pending = false;
    while (!m_done) {
      if (sigtimedwait(&m_set, nullptr, &tick) > 0) pending = true;
      if (!pending) continue;
      if (http::THTTPApplication* application = http::HttpApplication.load()) {
        application->Terminate();
        pending = false;
      }
    }
  }

  sigset_t m_set{};
  sigset_t m_previous{};
  std::atomic<bool> m_done{false};
  std::thread m_watcher;
};

// The HTTP service on "bind" and "port", with the [Servidor] settings of
// "config-file", until "/stop", SIGTERM or SIGINT.
void run_http_server(const cli::TParseResult& args) {
  const std::string port = args.GetValue("port");
  int number = -1;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (ec != std::errc{} || end != port.data() + port.size() || number < 0 || number > 65535)
    throw std::invalid_argument(util::replace_all(std::string(messages::k_porta_invalida), "%s", port));
  const auto servidor = config::TConfiguracoesServidor::Ler(args.GetValue("config-file"));
  http::THttpServerOptions options;
  options.bind_address = args.GetValue("bind");
  options.port = number;
  options.workers = servidor.Trabalhadores;
  options.access = {servidor.HostsPermitidos, servidor.OrigensPermitidas, servidor.Usuario,
                    servidor.Senha};
  options.monitoring_from = servidor.MonitoramentoPermitido;
  options.filas = jobs::TConfiguracoesFilas::Ler(args.GetValue("config-file"));
  options.exchange_retention_days = servidor.RetencaoTrocasDias;
  StopSignals stop_signals;
  http::StartHttpServer(options);
}

// The first front end whose switch was given runs; without any, the console.
// clang-format off
constexpr FrontEnd k_front_ends[] = {
  {"server", run_http_server},
  {"",       cli::RunCommandLine},   // the default: one command
};
// clang-format on

// Saving of a run that ended between writing a file and putting it in
// place (killed, crashed): a complete processed document is put in place,
// any other leftover removed.
void recover_interrupted_saves() {
  const auto r = dfe::RecuperarTemporarios(std::filesystem::current_path() / "xml");
  if (r.completados > 0 || r.removidos > 0)
    spdlog::warn(util::replace_all(util::replace_all(std::string(messages::k_temporarios_recuperados),
                                                     "%c", std::to_string(r.completados)),
                                   "%r", std::to_string(r.removidos)));
}

const FrontEnd& select_front_end(const cli::TParseResult& args) {
  const FrontEnd* f = std::begin(k_front_ends);
  while (*f->key && !args.Has(f->key)) ++f;
  return *f;
}

} // namespace

cli::TParseResult ParseCmdLineArgs(int argc, const char* const* argv) {
  cli::TArgumentParser parser;
  for (const auto& o : k_options) parser.AddArgument(o.name, o.kind);
  cli::TParseResult result = parser.ParseCommandLine(argc, argv);
  for (const auto& o : k_options)
    if (o.default_value) result.AddValue(parser.GetArgument(o.name).Dest, o.default_value);
  return result;
}

int Run(int argc, const char* const* argv) {
  try {
    cli::TParseResult args;
    try {
      args = ParseCmdLineArgs(argc, argv);
    } catch (const cli::EInvalidArgument& e) {
      // Logging is not configured yet: plain lines, no time stamp.
      std::cout << messages::k_argumento_invalido << '\n' << e.what() << std::endl;
      return 1;
    }
    // Before any thread exists.
    ProcessLibraries libraries;
    ConfigureLogging(args);
    // A file-size limit (or a full quota) then fails the write that meets
    // it, which is reported, instead of killing the process mid-transmission.
    std::signal(SIGXFSZ, SIG_IGN);
    recover_interrupted_saves();
    select_front_end(args).run(args);
    ShutdownLogging();
    return 0;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << class_name(e) << ": " << e.what() << std::endl;
    return 1;
  } catch (...) {
    std::cout.flush();
    std::cerr << "Exception: unknown failure" << std::endl;
    return 1;
  }
}

std::string class_name(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  std::string_view name = status == 0 && demangled ? demangled.get() : mangled;
  // Drop the namespaces, not the ones inside template arguments.
  std::string_view head = name.substr(0, name.find('<'));
  if (auto pos = head.rfind("::"); pos != std::string_view::npos) name.remove_prefix(pos + 2);
  return std::string(name);
}

} // namespace app
