#pragma once
// Process-wide set-up of the C libraries whose initialisation is not
// thread-safe: done once, on the main thread, before any other thread
// exists; cleaned up at exit.
//
// libxml2 2.9 must have its parser initialised before threads use it.
// OpenSSL 3 initialises itself on first use, safely from any thread (the
// crypto code loads its providers under a once-flag), and libcurl here is
// built thread-safe (CURL_VERSION_THREADSAFE), so its global set-up happens
// on the first transfer. Neither is touched here: a one-shot command that
// makes no transfer then never loads or initialises them.

namespace app {

class ProcessLibraries {
public:
  ProcessLibraries();
  ~ProcessLibraries();
  ProcessLibraries(const ProcessLibraries&) = delete;
  ProcessLibraries& operator=(const ProcessLibraries&) = delete;
};

} // namespace app
