/*
 * Serializes each LedgerEntry as one compact JSON object stamped with microseconds since the Unix
 * epoch. The object is appended as a single line to a file that the constructor opens once in
 * append mode. The mutex is held only around the write and the flush, so concurrent appends land
 * as whole lines, one after another.
 */
#include "ledger.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>

namespace sim {

Ledger::Ledger(const std::filesystem::path& file) : m_file(std::fopen(file.c_str(), "ae"), &std::fclose) {
  if (!m_file) throw std::runtime_error("cannot open the ledger " + file.string());
}

void Ledger::append(const LedgerEntry& entry) {
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  nlohmann::json line = {
      {"time_us", now.count()},   {"service", entry.service},        {"section", entry.section},
      {"kind", entry.kind},       {"keys", entry.keys},              {"event", entry.event},
      {"client_cnpj", entry.client_cnpj}, {"cStat", entry.cStat},    {"protocol_cStat", entry.protocol_cStat},
      {"dropped", entry.dropped},
  };
  // The replace handler substitutes invalid UTF-8 in any field instead of throwing, so a request
  // with a malformed key is still recorded.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::lock_guard lock(m_mutex);
  if (std::fwrite(text.data(), 1, text.size(), m_file.get()) != text.size() || std::fflush(m_file.get()) != 0)
    throw std::runtime_error("cannot write the ledger");
}

} // namespace sim
