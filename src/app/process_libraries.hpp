#pragma once
// Process-wide set-up of the C libraries that are not thread-safe to
// initialise (libxml2, libcurl and with it OpenSSL): done once, on the main
// thread, before any other thread exists; cleaned up at exit.

namespace app {

class ProcessLibraries {
public:
  // Initialises libxml2's parser, OpenSSL and libcurl. Throws std::runtime_error
  // when libcurl cannot start.
  ProcessLibraries();
  ~ProcessLibraries();
  ProcessLibraries(const ProcessLibraries&) = delete;
  ProcessLibraries& operator=(const ProcessLibraries&) = delete;
};

} // namespace app
