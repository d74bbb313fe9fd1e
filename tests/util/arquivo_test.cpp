/*
 * Tests the file helpers: an atomic whole-file write that either lands all bytes or leaves the old
 * file and no temporary, the TempFile guard that deletes its file unless released, read_file's
 * error reports, and the nome_simples name check. Each write case gets a fresh TempDir, and the
 * helper `others` looks for leftovers in it after every attempt. Tests that change process-wide
 * state (umask, file size limit, SIGXFSZ handler) restore it before their expectations run, so a
 * failing check cannot leak that state into later tests.
 */
#include "util/arquivo.hpp"
#include "util/arquivo_sem_links.hpp"

#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {
namespace {

namespace fs = std::filesystem;

// Names in `folder` other than `keep`: what a writer left behind.
std::vector<std::string> others(const fs::path& folder, const std::string& keep) {
  // Uses the error_code overload, so a folder that cannot be opened gives an empty list instead of
  // throwing.
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename() != keep)
      names.push_back(e.path().filename().string());
  return names;
}

// Every byte value, a NUL included, and more than one write's worth.
std::string binary_content() {
  std::string s;
  // 300000 bytes cycling through 0..255, so each value, zero included, appears over a thousand
  // times.
  for (int i = 0; i < 300000; ++i)
    s += static_cast<char>(i % 256);
  return s;
}

TEST(WriteFileAtomic, WritesWholeContentOrFailsLeavingNothing) {
  // One row per scenario; `fails` below is derived from the two folder flags, not stored in the
  // row.
  const struct {
    const char* why;
    const char* old_content; // null: no file before
    std::string content;
    bool folder_exists;
    bool read_only_folder;
  } k_cases[] = {
      {"new file", nullptr, "<a>1</a>", true, false},
      {"replaces a longer file, nothing of it left", "conteudo antigo mais longo", "novo", true,
       false},
      {"empty content", "x", "", true, false},
      {"binary content byte for byte", nullptr, binary_content(), true, false},
      {"folder missing", nullptr, "x", false, false},
      {"read-only folder keeps the old file", "antigo", "novo", true, true},
  };
  // A new TempDir per row, so no row sees files another row left behind.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    const test::TempDir dir;
    const fs::path folder = dir.path() / "pasta";
    const fs::path target = folder / "doc.xml";
    if (c.folder_exists)
      fs::create_directory(folder);
    if (c.old_content)
      dir.write("pasta/doc.xml", c.old_content);
    if (c.read_only_folder) {
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      // If the folder is still writable after dropping the write bit, as for a privileged user,
      // the row cannot test anything: permissions are restored and the row is skipped.
      if (::access(folder.c_str(), W_OK) == 0) {
        fs::permissions(folder, fs::perms::owner_all);
        continue; // privileged user: permissions do not bind
      }
    }
    // Only a missing or read-only folder is expected to fail; every other row must succeed.
    const bool fails = !c.folder_exists || c.read_only_folder;
    if (fails) {
      try {
        write_file_atomic(target, c.content);
        ADD_FAILURE() << "no error reported";
      } catch (const FileError& e) {
        // Both failing rows stop before any data is written, at creating the temporary, whose name
        // contains the target path plus ".tmp".
        EXPECT_EQ(e.Step, FileStep::create);
        EXPECT_NE(std::string(e.what()).find(target.string() + ".tmp"), std::string::npos)
            << e.what();
      }
    } else {
      write_file_atomic(target, c.content);
    }
    if (c.folder_exists) {
      // Write permission is restored first, so the listing works and TempDir can delete the folder
      // later.
      fs::permissions(folder, fs::perms::owner_all);
      EXPECT_EQ(others(folder, "doc.xml"), std::vector<std::string>{}) << "temporary left";
    }
    // A failure must keep the old content, a success must leave exactly the new content, and a
    // failure with no old file must leave no target at all.
    if (fails && c.old_content)
      EXPECT_EQ(read_file(target), c.old_content);
    else if (!fails)
      EXPECT_EQ(read_file(target), c.content);
    else
      EXPECT_FALSE(fs::exists(target));
  }
}

// A write that fails midway (here the process's file size limit, which binds
// a privileged user too) keeps the old file and leaves no temporary.
TEST(WriteFileAtomic, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
  const test::TempDir dir;
  const fs::path target = dir.path() / "doc.xml";
  dir.write("doc.xml", "antigo");
  // SIGXFSZ is ignored so that exceeding the limit makes the write return an error instead of
  // ending the process.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // Only the soft limit is lowered, to 1000 bytes; the 5000-byte content must then fail partway
  // through.
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // Starts at a step other than write, so a call that throws nothing fails the expectation below.
  FileStep step = FileStep::read;
  try {
    write_file_atomic(target, std::string(5000, 'x'));
  } catch (const FileError& e) {
    step = e.Step;
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(step, FileStep::write);
  EXPECT_EQ(read_file(target), "antigo");
  EXPECT_EQ(others(dir.path(), "doc.xml"), std::vector<std::string>{}) << "temporary left";
}

TEST(WriteFileAtomic, OwnerOnlyWhateverTheUmask) {
  const test::TempDir dir;
  // With umask 0 a default file keeps every bit it asks for, which shows that owner_only sets
  // exactly 0600 itself rather than relying on the umask.
  const mode_t before = ::umask(0);
  write_file_atomic(dir.path() / "a.pfx", "x", FileAccess::owner_only);
  write_file_atomic(dir.path() / "b.txt", "x");
  ::umask(before);
  EXPECT_EQ(fs::status(dir.path() / "a.pfx").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // The default access leaves others able to read, at least under umask 0.
  EXPECT_EQ(fs::status(dir.path() / "b.txt").permissions() & fs::perms::others_read,
            fs::perms::others_read);
}

TEST(WriteFileAtomic, ReplacingAFolderFailsAndKeepsIt) {
  const test::TempDir dir;
  // The target name is a non-empty folder, so creating and writing the temporary succeed and only
  // the final replace can fail.
  fs::create_directories(dir.path() / "doc.xml" / "dentro");
  try {
    write_file_atomic(dir.path() / "doc.xml", "x");
    ADD_FAILURE() << "no error reported";
  } catch (const FileError& e) {
    EXPECT_EQ(e.Step, FileStep::replace);
    EXPECT_EQ(e.Path, dir.path() / "doc.xml");
  }
  // The folder and its contents survive, and the temporary is removed after the failed replace.
  EXPECT_TRUE(fs::is_directory(dir.path() / "doc.xml" / "dentro"));
  EXPECT_EQ(others(dir.path(), "doc.xml"), std::vector<std::string>{}) << "temporary left";
}

TEST(TempFile, RemovedUnlessReleased) {
  const test::TempDir dir;
  fs::path kept;
  {
    TempFile a(dir.path() / "a", "1");
    TempFile b(dir.path() / "a", "2");
    // Both guards take the same base name; each must pick its own temporary or the second would
    // overwrite the first.
    EXPECT_NE(a.Path(), b.Path()) << "two writers of one name never share a temporary";
    EXPECT_EQ(read_file(b.Path()), "2");
    kept = a.Path();
    // Releasing `a` keeps its file when the scope ends; `b` is destroyed without a release, so its
    // file is deleted.
    a.Release();
  }
  // Passing an empty `keep` lists every entry, since no file name is empty; only the released file
  // may remain.
  EXPECT_EQ(others(dir.path(), ""), std::vector<std::string>{kept.filename().string()});
}

TEST(ReadFile, ReportsWhatCannotBeRead) {
  const test::TempDir dir;
  const struct {
    const char* why;
    fs::path path;
    int error;
  } k_cases[] = {
      {"missing file", dir.path() / "nada", ENOENT},
      {"a folder", dir.path(), EISDIR},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    try {
      read_file(c.path);
      ADD_FAILURE() << "no error reported";
    } catch (const FileError& e) {
      EXPECT_EQ(e.Step, FileStep::read);
      // The error keeps the system error code: ENOENT for a missing path, EISDIR for a folder.
      EXPECT_EQ(e.code().value(), c.error);
      EXPECT_EQ(e.Path, c.path);
    }
  }
}

} // namespace
} // namespace util

namespace util {
namespace {

TEST(NomeSimples, OneEntryInsideAFolder) {
  const struct {
    const char* why;
    std::string nome;
    bool posix, portavel;
  } k_cases[] = {
      {"plain name", "0001.pfx", true, true},
      {"empty", "", false, false},
      {"current folder", ".", false, false},
      {"parent folder", "..", false, false},
      {"dots inside a name", "..a..", true, true},
      {"slash", "a/b", false, false},
      {"backslash is a separator on Windows", "a\\b", true, false},
      {"drive mark", "c:", true, false},
      {"NUL cuts the name short", std::string("a\0b", 3), false, false},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // The portable rule also treats backslash and a drive colon as separators, so two rows differ
    // between the rules; the NUL row is a three-byte string and is rejected by both.
    EXPECT_EQ(nome_simples(c.nome, Separadores::posix), c.posix);
    EXPECT_EQ(nome_simples(c.nome, Separadores::portavel), c.portavel);
  }
}

} // namespace
} // namespace util
