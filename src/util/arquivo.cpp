/*
 * Writes whole files by building a complete temporary file beside the destination and renaming it
 * over the destination, and reads whole files with retried reads. TempFile owns the temporary name
 * from its creation until Release(). write_file_atomic creates a TempFile, renames it, releases
 * it, then flushes the folder through sync_folder. Every failing system call becomes a FileError
 * that carries errno, the step and the path.
 */
#include "util/arquivo.hpp"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util {
namespace {

// Shared by every TempFile in the process; together with the pid in the name, it keeps two
// concurrent writers from picking the same temporary name.
std::atomic<unsigned> g_sequence{0};

// Exclusive creation gives up after this many names already taken.
constexpr int k_max_attempts = 100;

std::filesystem::path folder_of(const std::filesystem::path& p) {
  return p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
}

} // namespace

FileError::FileError(int error, FileStep step, std::filesystem::path path)
    : std::system_error(error, std::generic_category(), path.string()), Step(step),
      Path(std::move(path)) {}

TempFile::TempFile(const std::filesystem::path& destination, std::string_view content,
                   FileAccess access, FileFlush flush) {
  const mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;
  std::filesystem::path temp;
  int fd = -1;
  // O_EXCL fails with EEXIST on a name that is already taken, so the loop moves on to the next
  // sequence number; any other error throws at once.
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = destination;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_sequence++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && (errno != EEXIST || attempt >= k_max_attempts))
      throw FileError(errno, FileStep::create, temp);
  }
  Descriptor file(fd);
  // Set only once the file exists, so the catch below removes exactly the file this constructor
  // created; the destructor does not run when a constructor throws.
  m_path = temp;
  try {
    auto fail = [&] { throw FileError(errno, FileStep::write, m_path); };
    // The mode passed to open is filtered by the umask; fchmod then sets exactly 0600.
    if (access == FileAccess::owner_only && ::fchmod(file.get(), 0600) != 0)
      fail();
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
      const ssize_t n = ::write(file.get(), p, left);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        fail();
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    // With FileFlush::none the || still reaches close, so the result of close is checked in both
    // modes.
    if ((flush == FileFlush::to_disk && ::fsync(file.get()) != 0) || file.close() != 0)
      fail();
  } catch (...) {
    ::unlink(m_path.c_str());
    throw;
  }
}

TempFile::~TempFile() {
  if (!m_path.empty())
    ::unlink(m_path.c_str());
}

void sync_folder(const std::filesystem::path& folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0)
    throw FileError(errno, FileStep::replace, folder);
  // Some file systems cannot flush a folder; the rename stands there as it is.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != ENOTSUP)
    throw FileError(errno, FileStep::replace, folder);
}

void write_file_atomic(const std::filesystem::path& destination, std::string_view content,
                       FileAccess access) {
  TempFile temp(destination, content, access);
  if (::rename(temp.Path().c_str(), destination.c_str()) != 0)
    throw FileError(errno, FileStep::replace, destination);
  // After the rename the temporary name no longer exists, and Release keeps the destructor from
  // unlinking it; if the rename fails, the destructor removes the temporary file.
  temp.Release();
  sync_folder(folder_of(destination));
}

std::string read_file(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0)
    throw FileError(errno, FileStep::read, path);
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      throw FileError(errno, FileStep::read, path);
    if (n == 0)
      return content;
    content.append(buffer, static_cast<std::size_t>(n));
  }
}

} // namespace util
