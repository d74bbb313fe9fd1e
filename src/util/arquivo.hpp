#pragma once
// The program's one way to write and read whole files: a file is written
// complete under a temporary name beside its destination, flushed to disk,
// renamed over the destination and the folder flushed, so a reader (or a
// restart after a crash) sees the old content or the complete new one.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace util {

// An owned file descriptor (-1: none).
class Descriptor {
public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return m_fd; }
  // Closes now, returning close's result (a delayed write error shows here).
  int close() {
    const int r = ::close(m_fd);
    m_fd = -1;
    return r;
  }

private:
  int m_fd;
};

// The step of a file operation that failed.
enum class FileStep {
  create,  // creating the temporary file
  write,   // writing or flushing it
  replace, // renaming it over the destination, or flushing the folder
  read,    // opening or reading a file
};

// A file operation that failed: the system error, the step and the file it
// concerned (the temporary file for create / write). what() is
// "<path>: <system message>".
class FileError : public std::system_error {
public:
  FileError(int error, FileStep step, std::filesystem::path path);
  FileStep Step;
  std::filesystem::path Path;
};

// Who may read a file the program writes.
enum class FileAccess {
  usual,      // read and write for all, less the process's umask
  owner_only, // read and write for the owner only (0600), whatever the umask
};

// Whether a file written is flushed to disk before it takes its name.
enum class FileFlush {
  to_disk, // survives a crash of the machine once written
  none,    // complete for every reader, but the system writes it when it sees fit
};

// A complete temporary file beside `destination`, named
// "<destination>.tmp<pid>-<n>" and created exclusively (no two writers share
// one), with `content` written and (unless `flush` is none) flushed to disk.
// Removed on destruction unless Release() was called. Throws FileError
// (create / write), leaving no file behind.
class TempFile {
public:
  TempFile(const std::filesystem::path& destination, std::string_view content,
           FileAccess access = FileAccess::usual, FileFlush flush = FileFlush::to_disk);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::filesystem::path& Path() const { return m_path; }
  // The caller has taken the file (renamed it): it is no longer removed.
  void Release() { m_path.clear(); }

private:
  std::filesystem::path m_path;
};

// Writes `content` to `destination` through a TempFile and a rename, then
// flushes the folder. The folder must exist. Throws FileError on any failure,
// leaving `destination` as it was and no temporary file behind.
void write_file_atomic(const std::filesystem::path& destination, std::string_view content,
                       FileAccess access = FileAccess::usual);

// Flushes the entries of `folder` (a rename or link in it) to disk. A file
// system that cannot flush a folder is accepted. Throws FileError (replace).
void sync_folder(const std::filesystem::path& folder);

// The whole content of the file `path`. Throws FileError (read) when it
// cannot be opened or read.
std::string read_file(const std::filesystem::path& path);

} // namespace util
