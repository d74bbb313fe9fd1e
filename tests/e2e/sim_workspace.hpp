#pragma once
// The real sefaz-monitor talking to sefaz-sim: a working folder holding a copy
// of the executable with replacement address tables beside it that send every
// service to the simulator, the test PKI's client certificate as
// certificados/E2E.pfx, a Config.ini for the emitter token E2E and the schemas.
// Commands run through the command line or through the HTTP server started
// from that folder.

#include "support/test_support.hpp"
#include "tools/sefaz_sim/sim_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

inline constexpr const char* k_token = "E2E";

// `text` with every `from` replaced by `to`.
std::string replace_all(std::string text, const std::string& from, const std::string& to);
// `n` as nine digits (a document number).
std::string digits9(int n);
// A Base64 field decoded; "" when it is absent or not Base64.
std::string decoded(const std::string& field);
// A shared sample document's text.
std::string sample(const std::string& name);

// One command line run: its exit code and its result lines with the
// "dd/mm hh:nn:ss " stamps removed (a message spanning several lines stays one
// entry, its lines joined by "\n" without CR).
struct CliRun {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::string err;
  // Value of the first line "name: value"; "<absent>" when there is none.
  std::string field(const std::string& name) const;
  bool has_line(const std::string& line) const;
  std::string text() const; // every line, for failure messages
};

struct HttpRun {
  long status = 0;
  nlohmann::json json; // the body as JSON (null when it is not JSON)
  std::string body;
  // The JSON member `name` as text; "<absent>" when missing.
  std::string field(const std::string& name) const;
};

class Workspace {
public:
  // `dir` must exist and be empty; `sim_port` is where the tables point.
  Workspace(const std::filesystem::path& dir, const simtest::Pki& pki, int sim_port);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const std::filesystem::path& dir() const { return m_dir; }
  // The emitter's folder under xml/.
  std::filesystem::path xml_dir() const { return m_dir / "xml" / k_token; }

  CliRun cli(const std::vector<std::string>& args) const;

  // sefaz-monitor --server on a free port, started on first use and stopped
  // (through /stop) with the workspace. A header of `extra_headers` replaces
  // the default of the same name, as for post().
  HttpRun get(const std::string& target, const std::vector<std::string>& extra_headers = {});
  // POST of `body`; a header of `extra_headers` replaces the default of the
  // same name (token E2E, state SP, homologation). Safe from several threads
  // once the server runs (start_http()).
  HttpRun post(const std::string& target, const std::string& body, const std::vector<std::string>& extra_headers = {});
  void start_http() {
    if (m_server <= 0) start_server();
  }
  // The server's address, "http://127.0.0.1:<port>", for clients of our own
  // (curl, scripts); starts the server when it is not running.
  std::string base_url() {
    start_http();
    return "http://127.0.0.1:" + std::to_string(m_server_port);
  }
  // Stops the server; the next request starts it again (with the limits set then).
  void stop_http() { stop_server(); }
  // Sends `signal` to the server and waits for it to end: its wait status
  // (-1 when it was still running after 30 s, then killed).
  int stop_http_with(int signal);
  // Another emitter: its certificate as certificados/<token>.pfx.
  void add_emitter(const std::string& token, const std::filesystem::path& pfx) const;
  std::filesystem::path xml_dir(const std::string& token) const { return m_dir / "xml" / token; }
  // What the server logged so far.
  std::string server_log() const;
  // Files the command line and the server (when started after this call)
  // write can grow to `bytes` at most: a write past it fails as on a full
  // disk. 0 removes the limit.
  void limit_file_size(long bytes) { m_fsize = bytes; }
  // Config.ini's [WebService] VersaoCTe (the command line's setting; HTTP
  // requests take X-Versao-CTe before it). "" leaves it out (the default).
  void set_versao_cte(const std::string& versao);
  // Options the server is started with besides "--server --port 0" (from
  // its next start on).
  void set_server_args(std::vector<std::string> args) { m_server_args = std::move(args); }
  // The server's process id once it runs (start_http()).
  pid_t server_pid() const { return m_server; }

private:
  void start_server();
  void stop_server();
  void write_config() const;

  std::filesystem::path m_dir;
  std::filesystem::path m_exe;
  pid_t m_server = -1;
  int m_server_port = 0;
  long m_fsize = 0;
  std::string m_versao_cte;
  std::vector<std::string> m_server_args;
};

// A test against the simulator: a test PKI, and per start() a fresh
// simulator state and workspace (the earlier ones are dropped).
class SimE2E : public ::testing::Test {
protected:
  // Starts the simulator with `sim_options` and a workspace pointing at it;
  // returns the run's folder (state/ and work/ inside).
  std::filesystem::path start(const std::vector<std::string>& sim_options = {});
  std::filesystem::path write(const std::string& name, const std::string& content) const {
    return m_tmp.write(name, content);
  }

  test::TempDir m_tmp;
  int m_runs = 0;

public:
  simtest::Pki pki{m_tmp.path() / "pki"};
  std::unique_ptr<simtest::SimProcess> sim;
  std::unique_ptr<Workspace> ws;
};

// A client certificate of the test CA for `cnpj` (subject "NAME:CNPJ", CNPJ in
// the SAN other-name 2.16.76.1.3.3), as PKCS#12 without password in `dir`.
std::filesystem::path make_client_pfx(const simtest::Pki& pki, const std::filesystem::path& dir,
                                      const std::string& cnpj);

// The times `what` occurs in `text`.
int count(const std::string& text, const std::string& what);
// The first group of the first match of `pattern` in `text`; "" when none.
std::string first(const std::string& text, const std::string& pattern);
// A numeric CNPJ: its 12-digit base followed by its two check digits.
std::string cnpj_of(const std::string& base12);
// An access key with the check digit recomputed for its first 43 digits.
std::string with_check_digit(const std::string& key43);
// `key` with its document number (positions 26 to 34) replaced by `number`
// and the check digit recomputed.
std::string with_number(const std::string& key, int number);

} // namespace e2e
