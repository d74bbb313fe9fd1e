#pragma once
// The ledger: one JSON line per request that reached a service, appended to a
// file as it is answered, so that a test can tell afterwards what the
// authoriser received, in which order, and what it answered (a key submitted
// twice, a submission without a situation query before it, a 678).

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct LedgerEntry {
  std::string service;     // path of the service ("/cte/CTeRecepcaoSincV4")
  std::string section;     // section of the address tables ("" when not named)
  std::string kind;        // status, situation, submission, receipt, event, voiding, registry, open_manifests
  std::vector<std::string> keys; // access keys the message names (every document of a batch)
  std::string event;       // tpEvento of an event
  std::string client_cnpj; // CNPJ of the client certificate
  int cStat = 0;           // cStat of the answer (0: no answer in the layout)
  int protocol_cStat = 0;  // cStat of the protocol inside it (synchronous receptions)
  bool dropped = false;    // the answer was not sent
};

class Ledger {
public:
  // Appends to `file` (created when missing). Throws std::runtime_error when it
  // cannot be opened.
  explicit Ledger(const std::filesystem::path& file);
  // One line, written whole and flushed before the answer leaves.
  void append(const LedgerEntry& entry);

private:
  std::mutex m_mutex;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_file;
};

} // namespace sim
