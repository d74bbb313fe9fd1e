/*
 * Gathers host facts for TSystemInfo from POSIX and Linux calls: host name, distribution name with
 * kernel release and version, physical memory from sysinfo, and size and free space of the file
 * system holding "/". Only the memory read is required; the other figures fall back to an empty
 * name, "Linux" or the defaults the fields start with.
 */
#include "http/system_info.hpp"

#include "http/messages.hpp"

#include <fmt/format.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace http {

namespace {

std::string host_name() {
  std::array<char, 256> buffer{};
  // Passing one byte less than the zeroed buffer keeps a terminating NUL even when the name is
  // truncated; on failure the name is empty.
  if (gethostname(buffer.data(), buffer.size() - 1) != 0)
    return {};
  return buffer.data();
}

// The operating system's own name, e.g. Debian GNU/Linux 12 (bookworm).
std::string distribution_name() {
  std::ifstream file("/etc/os-release");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0)
      continue;
    // 12 is the length of "PRETTY_NAME="; a value wrapped in matching single or double quotes
    // loses them. A missing file or no such line gives "Linux".
    std::string value = line.substr(12);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return "Linux";
}

std::string os_version() {
  std::string text = distribution_name();
  utsname names{};
  if (uname(&names) == 0)
    text.append(" - ").append(names.release).append(" - ").append(names.version);
  return text;
}

} // namespace

TSystemInfo::TSystemInfo() : ComputerName(host_name()), OSVersion(os_version()) {
  struct sysinfo memory {};
  if (sysinfo(&memory) != 0)
    throw std::runtime_error(fmt::format(messages::k_erro_memoria, std::strerror(errno)));
  // sysinfo counts memory in units of mem_unit bytes; widening to 64 bits before multiplying keeps
  // the product from overflowing.
  TotalMemory = static_cast<std::int64_t>(memory.totalram) * memory.mem_unit;
  FreeMemory = static_cast<std::int64_t>(memory.freeram) * memory.mem_unit;
  struct statvfs disk {};
  if (statvfs("/", &disk) == 0) {
    DiskSize = static_cast<std::int64_t>(disk.f_blocks) * static_cast<std::int64_t>(disk.f_frsize);
    // f_bavail is the space an unprivileged process may use, which can be less than the free
    // blocks.
    DiskFree = static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
  }
}

} // namespace http
