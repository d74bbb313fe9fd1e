/*
 * Builds a working folder for end-to-end tests and runs sefaz-monitor in it against a simulator.
 * The Workspace constructor copies the executable and its modules, generates address tables
 * pointed at the simulator's port, installs a client certificate, the schemas link and Config.ini.
 * cli() runs the program, optionally under a file-size limit, and folds its timestamped output
 * into CliRun entries. get() and post() start the server on first use by forking it on port 0 and
 * reading the chosen port from server.log, then send libcurl requests with default headers merged
 * in. stop_server() asks /stop first and kills only after a wait. Free helpers compute modulo-11
 * check digits for CNPJs and access keys, and SimE2E::start() rebuilds the simulator and workspace
 * for each run.
 */
#include "e2e/sim_workspace.hpp"

#include "util/base64.hpp"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace e2e {

// Each search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again: replacing "a" with "aa" in "ab" gives "aab".
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Left-pads with zeros to nine characters: 42 gives "000000042".
std::string digits9(int n) {
  std::string s = std::to_string(n);
  return std::string(9 - s.size(), '0') + s;
}

// Any exception from the decoder yields "", so a test compares against empty text instead of
// aborting.
std::string decoded(const std::string& field) {
  try {
    return util::base64_decode(field);
  } catch (const std::exception&) {
    return {};
  }
}

std::string sample(const std::string& name) { return test::read_file(test::shared_dir() / "samples" / name); }

namespace {

// Returned by both field() lookups when the field is missing, so a missing field is told apart
// from an empty value.
constexpr const char* k_absent = "<absent>";

// SEFAZ_SOURCE, when set and non-empty, names the tree holding tools/ and src/; otherwise the
// current folder is used.
fs::path source_dir() {
  const char* s = std::getenv("SEFAZ_SOURCE");
  return s && *s ? fs::path(s) : fs::current_path();
}

// libcurl write callback that appends each chunk to the std::string given as WRITEDATA; returning
// the full byte count tells libcurl the chunk was consumed.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// These deleters let unique_ptr free the handle and the header list on every return path,
// including exceptions.
struct CurlFree {
  void operator()(CURL* c) const noexcept { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};

// GET (or POST when `post_body` is given) through libcurl; status 0 when no
// answer came.
std::pair<long, std::string> http_get(int port, const std::string& target, const std::vector<std::string>& headers,
                                      const std::string* post_body = nullptr) {
  std::unique_ptr<CURL, CurlFree> curl{curl_easy_init()};
  std::unique_ptr<curl_slist, SlistFree> list;
  for (const auto& h : headers) {
    // curl_slist_append returns the list head, so the old pointer is released before reset;
    // otherwise the unique_ptr would free the list that `next` still heads.
    curl_slist* next = curl_slist_append(list.get(), h.c_str());
    list.release();
    list.reset(next);
  }
  std::string body;
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + target;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, list.get());
  // Each request is limited to 60 s; on a timeout or a refused connection perform fails and the
  // status stays 0.
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
  // Keeps libcurl from using signals for its timeouts, which matters because post() is called from
  // several threads at once.
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  if (post_body) {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, post_body->data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(post_body->size()));
  }
  long status = 0;
  if (curl_easy_perform(curl.get()) == CURLE_OK) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  return {status, body};
}

// Runs through env so the command is found on PATH; a non-zero exit throws with args[1] (the
// script, for python3) and its stderr.
void sh(const std::vector<std::string>& args) {
  const auto r = test::run_process("/usr/bin/env", args);
  if (r.exit_code != 0) throw std::runtime_error(args[1] + " failed: " + r.err);
}

} // namespace

// --- Results ---------------------------------------------------------------------

std::string CliRun::field(const std::string& name) const {
  // Only the first line starting with "name: " counts; for a multi-line entry the value carries
  // the joined remaining lines.
  const std::string prefix = name + ": ";
  for (const auto& line : lines)
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return k_absent;
}

bool CliRun::has_line(const std::string& line) const {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

std::string CliRun::text() const {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  // stderr follows the lines so failure messages show both.
  return out + err;
}

std::string HttpRun::field(const std::string& name) const {
  // A non-object body, including the null stored for a non-JSON answer, reports absent.
  if (!json.is_object() || !json.contains(name)) return k_absent;
  const auto& v = json.at(name);
  // Strings come back unquoted; numbers, booleans and nested values come back as their JSON text,
  // so a numeric 135 reads "135".
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// --- Access keys -----------------------------------------------------------------

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // Advancing one character counts overlapping matches: "aa" occurs twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string first(const std::string& text, const std::string& pattern) {
  std::smatch m;
  // The pattern needs a capture group, since m[1] is returned; the regex is compiled on every
  // call.
  return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

std::string cnpj_of(const std::string& base12) {
  std::string cnpj = base12;
  // Two modulo-11 rounds, the second including the first check digit, with weights 2 to 9 cycling
  // from the rightmost digit. For 112223330001 the sum is 102 and 102 % 11 = 3, giving digit 8.
  // For 1122233300018 the sum is 120, remainder 10, giving digit 1, so the result is
  // 11222333000181.
  for (int round = 0; round < 2; ++round) {
    int sum = 0, weight = 2;
    for (auto it = cnpj.rbegin(); it != cnpj.rend(); ++it) {
      sum += (*it - '0') * weight;
      weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    // Remainders 0 and 1 give the digit 0.
    cnpj += std::to_string(rest < 2 ? 0 : 11 - rest);
  }
  return cnpj;
}

// Uses the same weighting as one round of cnpj_of, over the 43 digits, to produce the 44th.
std::string with_check_digit(const std::string& key43) {
  int sum = 0, weight = 2;
  for (auto it = key43.rbegin(); it != key43.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int rest = sum % 11;
  return key43 + std::to_string(rest < 2 ? 0 : 11 - rest);
}

std::string with_number(const std::string& key, int number) {
  std::string n = std::to_string(number);
  n.insert(0, 9 - n.size(), '0');
  // Characters 0-24 are kept, 25-33 become the nine-digit number (7 gives "000000007"), 34-42 are
  // kept, and the old check digit is replaced by a recomputed one.
  return with_check_digit(key.substr(0, 25) + n + key.substr(34, 9));
}

// --- Workspace -------------------------------------------------------------------

Workspace::Workspace(const fs::path& dir, const simtest::Pki& pki, int sim_port) : m_dir(dir) {
  // The replacement tables are looked up beside the executable: a copy of
  // its own keeps them away from build/bin and from parallel tests.
  m_exe = m_dir / "sefaz-monitor";
  // copy_file with default options fails when the target exists, which is why `dir` must be fresh.
  fs::copy_file(test::bin_dir() / "sefaz-monitor", m_exe);
  // The printing and transport modules, found beside the executable as after
  // an installation.
  fs::copy_file(test::bin_dir() / "sefaz-monitor-pdf.so", m_dir / "sefaz-monitor-pdf.so");
  fs::copy_file(test::bin_dir() / "sefaz-monitor-https.so", m_dir / "sefaz-monitor-https.so");
  // The generated tables send every service to sim_port; a script failure throws through sh and
  // aborts construction.
  sh({"python3", (source_dir() / "tools/demo/make_tables.py").string(), "--port", std::to_string(sim_port),
      "--source", (source_dir() / "src/dfe/services").string(), "--out", m_dir.string()});
  fs::create_directories(m_dir / "certificados");
  // The certificate is named after k_token, the emitter that Config.ini and the default headers
  // use.
  fs::copy_file(pki.client_pfx, m_dir / "certificados" / (std::string(k_token) + ".pfx"));
  // Schemas is a link to the shared folder, not a copy.
  fs::create_directory_symlink(test::shared_dir() / "schemas", m_dir / "Schemas");
  // Written before any command runs; set_versao_cte() rewrites it later.
  write_config();
  // The simulator's server certificate comes from the test CA.
  setenv("DFE_CA_BUNDLE", pki.ca.c_str(), 1);
}

// Stops a running server, through /stop and then a kill if needed, so no child outlives the
// workspace.
Workspace::~Workspace() { stop_server(); }

void Workspace::write_config() const {
  // The whole file is rewritten each time, and the VersaoCTe line appears only when a version is
  // set.
  std::ofstream(m_dir / "Config.ini")
      << "[Dados]\nTokenCliente=" << k_token << "\n[WebService]\nAmbiente=1\nUF=SP\n"
      << (m_versao_cte.empty() ? std::string() : "VersaoCTe=" + m_versao_cte + "\n");
}

void Workspace::set_versao_cte(const std::string& versao) {
  m_versao_cte = versao;
  write_config();
}

CliRun Workspace::cli(const std::vector<std::string>& args) const {
  // Under a file-size limit the program writes its output to pipes (which
  // the limit does not cover), copied to the files run_process reads.
  std::vector<std::string> limited = {
      "-c", "set -o pipefail; /usr/bin/prlimit --fsize=" + std::to_string(m_fsize) + " -- \"$@\" 2> >(cat >&2) | cat",
      "limited", m_exe.string()};
  // bash takes "limited" as $0 and the executable plus its arguments as "$@". pipefail makes the
  // pipeline's exit code the program's, not cat's.
  limited.insert(limited.end(), args.begin(), args.end());
  // With m_fsize 0 the executable runs directly; either way it runs in the workspace folder, where
  // its Config.ini and tables are.
  const auto r = m_fsize > 0 ? test::run_process("/bin/bash", limited, m_dir) : test::run_process(m_exe, args, m_dir);
  CliRun run;
  run.exit_code = r.exit_code;
  run.err = r.err;
  // The stamp "dd/mm hh:nn:ss " is 15 characters, which substr(15) strips.
  static const std::regex k_stamp(R"(^\d\d/\d\d \d\d:\d\d:\d\d )");
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(start, end - start);
    // Drops the CR of CRLF endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_search(line, k_stamp)) run.lines.push_back(line.substr(15));
    else if (!run.lines.empty()) run.lines.back() += "\n" + line;
    else run.lines.push_back(line);
    // A trailing newline sets start to the text's size, ending the loop without an empty entry.
    start = end + 1;
  }
  return run;
}

void Workspace::start_server() {
  const fs::path log = m_dir / "server.log";
  // A previous server's log would name its port before the new one truncates it.
  std::error_code ec;
  // The error_code overload makes a missing log not an error.
  fs::remove(log, ec);
  // Built before forking: the child only calls what is safe after fork.
  std::vector<std::string> args = {m_exe.string(), "--server", "--port", "0"};
  args.insert(args.end(), m_server_args.begin(), m_server_args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  m_server = fork();
  if (m_server < 0) throw std::runtime_error("fork failed");
  if (m_server == 0) {
    // In the child, the log is truncated and takes both stdout and stderr; exit 127 when open or
    // chdir fails, which the parent's waitpid then sees.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || chdir(m_dir.c_str()) != 0) _exit(127);
    dup2(fd, 1);
    dup2(fd, 2);
    // Set only in the child before exec, so the limit binds the server and not the test process.
    if (m_fsize > 0) {
      const rlimit limit{static_cast<rlim_t>(m_fsize), static_cast<rlim_t>(m_fsize)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(m_exe.c_str(), argv.data());
    _exit(127);
  }
  static const std::regex k_started("Servidor HTTP iniciado na porta ([0-9]+)");
  // Polls 400 times at 50 ms, about 20 s, for the line naming the port.
  for (int i = 0; i < 400; ++i) {
    std::smatch m;
    const std::string text = fs::exists(log) ? test::read_file(log) : std::string();
    if (std::regex_search(text, m, k_started)) {
      m_server_port = std::stoi(m[1]);
      return;
    }
    int status = 0;
    // A child that has already exited is reaped here and reported together with what it logged.
    if (waitpid(m_server, &status, WNOHANG) == m_server) {
      m_server = -1;
      throw std::runtime_error("sefaz-monitor --server ended: " + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop_server();
  throw std::runtime_error("sefaz-monitor --server did not start");
}

void Workspace::stop_server() {
  if (m_server <= 0) return;
  // The server is asked to stop through /stop only when its port is known; the answer is ignored.
  if (m_server_port > 0) http_get(m_server_port, "/stop", {});
  int status = 0;
  // Allows 200 × 50 ms = 10 s for a clean exit, then uses SIGKILL and a blocking wait so no zombie
  // is left.
  for (int i = 0; i < 200; ++i) {
    if (waitpid(m_server, &status, WNOHANG) == m_server) {
      m_server = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(m_server, SIGKILL);
  waitpid(m_server, &status, 0);
  m_server = -1;
}

std::filesystem::path SimE2E::start(const std::vector<std::string>& sim_options) {
  // Each start gets a fresh runN folder; m_runs counts the starts.
  const std::filesystem::path root = m_tmp.path() / ("run" + std::to_string(++m_runs));
  std::filesystem::create_directories(root / "work");
  // The old workspace goes first, stopping its server while the old simulator still runs. The new
  // simulator is built before the workspace because the tables need its port.
  ws.reset();
  sim.reset();
  sim = std::make_unique<simtest::SimProcess>(pki, root / "state", sim_options);
  ws = std::make_unique<Workspace>(root / "work", pki, sim->port());
  return root;
}

int Workspace::stop_http_with(int signal) {
  // Returns -1 when no server is running.
  if (m_server <= 0) return -1;
  kill(m_server, signal);
  int status = 0;
  // Allows 600 × 50 ms = 30 s; a server still alive after that is ended by stop_server() and -1 is
  // returned.
  for (int i = 0; i < 600; ++i) {
    if (waitpid(m_server, &status, WNOHANG) == m_server) {
      m_server = -1;
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop_server();
  return -1;
}

namespace {

// The default headers (token E2E, state SP, homologation) but those
// `extra_headers` replaces by name, then `extra_headers`.
std::vector<std::string> with_default_headers(const std::vector<std::string>& extra_headers) {
  // Header names are compared lowercased, using the text before the first ':'.
  const auto name_of = [](const std::string& header) {
    std::string name = header.substr(0, header.find(':'));
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
  };
  std::vector<std::string> headers;
  for (const std::string& def :
       {std::string("X-Token-Emissor: ") + k_token, std::string("X-UF-Emissor: SP"),
        std::string("X-Tipo-Ambiente: 2")}) {
    bool replaced = false;
    // For example, an extra "x-tipo-ambiente: 1" suppresses the default "X-Tipo-Ambiente: 2". Kept
    // defaults come first, then every extra in the order given.
    for (const auto& h : extra_headers) replaced = replaced || name_of(h) == name_of(def);
    if (!replaced) headers.push_back(def);
  }
  headers.insert(headers.end(), extra_headers.begin(), extra_headers.end());
  return headers;
}

} // namespace

HttpRun Workspace::get(const std::string& target, const std::vector<std::string>& extra_headers) {
  // The server is started lazily, on the first request.
  if (m_server <= 0)
    start_server();
  auto [status, body] = http_get(m_server_port, target, with_default_headers(extra_headers));
  HttpRun run;
  run.status = status;
  run.body = body;
  // Parses without exceptions, so a non-JSON body gives a discarded value; it is stored as null so
  // that field() reports absent.
  run.json = nlohmann::json::parse(body, nullptr, false);
  if (run.json.is_discarded())
    run.json = nullptr;
  return run;
}

HttpRun Workspace::post(const std::string& target, const std::string& body,
                        const std::vector<std::string>& extra_headers) {
  start_http();
  auto [status, answer] =
      http_get(m_server_port, target, with_default_headers(extra_headers), &body);
  HttpRun run;
  run.status = status;
  run.body = answer;
  run.json = nlohmann::json::parse(answer, nullptr, false);
  if (run.json.is_discarded()) run.json = nullptr;
  return run;
}

void Workspace::add_emitter(const std::string& token, const fs::path& pfx) const {
  // Fails when `token` already has a certificate, since copy_file refuses an existing target.
  fs::copy_file(pfx, m_dir / "certificados" / (token + ".pfx"));
}

fs::path make_client_pfx(const simtest::Pki& pki, const fs::path& dir, const std::string& cnpj) {
  fs::create_directories(dir);
  // The CA's private key is expected as ca.key beside the CA certificate.
  const fs::path ca_key = pki.ca.parent_path() / "ca.key";
  // set -e stops at the first failing step. The steps make a key and CSR, write an extension file
  // with the CNPJ other-name and clientAuth, sign with the test CA using a serial file per CNPJ,
  // and export PKCS#12 with an empty password that includes the CA certificate.
  const std::string script =
      "set -e\n"
      "openssl req -newkey rsa:2048 -nodes -keyout " + cnpj + ".key -out " + cnpj + ".csr"
      " -subj '/C=BR/O=ICP-Brasil/CN=EMPRESA " + cnpj + " LTDA:" + cnpj + "' 2>/dev/null\n"
      "printf 'subjectAltName=otherName:2.16.76.1.3.3;OCT:" + cnpj + "\\nextendedKeyUsage=clientAuth\\n' > " + cnpj + ".ext\n"
      "openssl x509 -req -in " + cnpj + ".csr -CA '" + pki.ca.string() + "' -CAkey '" + ca_key.string() +
      "' -CAcreateserial -CAserial " + cnpj + ".srl -out " + cnpj + ".pem -days 30 -extfile " + cnpj + ".ext 2>/dev/null\n"
      "openssl pkcs12 -export -inkey " + cnpj + ".key -in " + cnpj + ".pem -certfile '" + pki.ca.string() +
      "' -out " + cnpj + ".pfx -passout pass:\n";
  // The relative file names resolve in `dir`, where the script runs.
  const auto r = test::run_process("/bin/sh", {"-c", script}, dir);
  if (r.exit_code != 0) throw std::runtime_error("client certificate for " + cnpj + " failed: " + r.err);
  return dir / (cnpj + ".pfx");
}

std::string Workspace::server_log() const {
  const fs::path log = m_dir / "server.log";
  // Empty before the server's first start.
  return fs::exists(log) ? test::read_file(log) : std::string();
}

} // namespace e2e
