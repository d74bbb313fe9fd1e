/*
 * Gives the tests a temporary folder that deletes itself, and paths to the source, shared, data
 * and binary folders that environment variables can override. It also provides file reading and a
 * way to run a program and collect its exit status and output. run_process uses a TempDir of its
 * own for the child's standard output and error files, and it reads them only after waitpid has
 * returned.
 */
#include "support/test_support.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test {

TempDir::TempDir() {
  std::random_device rd;
  // A random name that already exists makes create_directory return false, so another name is
  // drawn. After 100 clashes or errors the constructor throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("sefaz-test-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      m_path = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Errors are swallowed so the destructor never throws.
  fs::remove_all(m_path, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& content) const {
  fs::path target = m_path / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out << content;
  return target;
}

static fs::path env_path(const char* name, const fs::path& fallback) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both fall back.
  return value && *value ? fs::path(value) : fallback;
}

static fs::path source_dir() { return env_path("SEFAZ_SOURCE", fs::current_path()); }

fs::path shared_dir() { return env_path("SEFAZ_SHARED", source_dir() / ".." / "shared"); }
fs::path test_data_dir() { return env_path("SEFAZ_TEST_DATA", source_dir() / "tests" / "data"); }
fs::path bin_dir() { return env_path("SEFAZ_BIN", source_dir() / "build" / "bin"); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ProcessResult run_process(const fs::path& program, const std::vector<std::string>& args,
                          const fs::path& cwd) {
  TempDir io;
  fs::path out_path = io.path() / "out";
  fs::path err_path = io.path() / "err";
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Exit code 127 from the child means chdir or execv failed. A failed chdir leaves no output
    // file, so read_file then throws.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    std::string prog = program.string();
    argv.push_back(prog.data());
    // execv takes non-const char*, so the arguments are copied into strings whose buffers can be
    // handed over.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProcessResult r;
  // The code is -1 when the child did not exit normally, for instance when a signal killed it.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

} // namespace test
