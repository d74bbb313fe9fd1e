#pragma once
// Helpers shared by every test executable.

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the system temporary folder, removed with the object.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  // Writes `content` to `relative` inside the folder and returns its full path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;

private:
  std::filesystem::path m_path;
};

// ../shared (official schemas, samples, data): $SEFAZ_SHARED, else <source>/../shared.
std::filesystem::path shared_dir();
// tests/data of the source tree.
std::filesystem::path test_data_dir();
// build/bin, where sefaz-monitor and sefaz-sim are.
std::filesystem::path bin_dir();

std::string read_file(const std::filesystem::path& path);

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `cwd`, feeding nothing on stdin, and waits for it.
ProcessResult run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd = std::filesystem::current_path());

} // namespace test
