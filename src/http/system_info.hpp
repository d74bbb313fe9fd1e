#pragma once
// Host information for "/info".

#include <cstdint>
#include <string>

namespace http {

struct TSystemInfo {
  // Reads every value now. Throws std::runtime_error when the memory figures
  // cannot be read; the disk figures are -1 when "/" cannot be read.
  TSystemInfo();

  std::string ComputerName;     // gethostname
  std::string OSVersion;        // PRETTY_NAME of /etc/os-release - kernel release - kernel version
  std::int64_t TotalMemory = 0; // bytes of physical memory
  std::int64_t FreeMemory = 0;  // bytes of free physical memory
  std::int64_t DiskSize = -1;   // bytes of the file system holding "/"
  std::int64_t DiskFree = -1;   // bytes of it available
};

} // namespace http
