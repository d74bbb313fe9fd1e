#pragma once
// HTTPS server on loopback: TLS 1.2 or later, a client certificate issued by
// the configured CA is required; one thread per connection, keep-alive.

#include "simulator.hpp"

#include <filesystem>

namespace sim {

struct TlsFiles {
  std::filesystem::path cert; // server certificate chain (PEM)
  std::filesystem::path key;  // its private key (PEM)
  std::filesystem::path ca;   // CA certificates that issue client certificates (PEM)
};

// Binds 127.0.0.1:`port` (0 = any free port), prints the bound port alone on
// the first line of standard output, and serves until the process ends.
// Throws std::runtime_error when the port or the TLS files cannot be used.
[[noreturn]] void serve(Simulator& simulator, unsigned short port, const TlsFiles& tls);

} // namespace sim
