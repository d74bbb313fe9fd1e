#pragma once
// The simulated authoriser: one path per web service, each request checked the
// way the authorisers check it (SOAP envelope, header, schema, signature,
// access key, the service's business rules) and answered in the published
// layout inside the result element the client reads.

#include "ledger.hpp"
#include "schemas.hpp"
#include "soap.hpp"
#include "state_store.hpp"
#include "usage_limits.hpp"

#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace sim {

// How the simulator misbehaves, chosen at start.
enum class Profile {
  normal,
  slow,            // every answer waits `delay_ms` first
  http500,         // HTTP 500 with a SOAP fault
  garbage,         // HTTP 200 whose body is not XML
  drop,            // the connection is closed without an answer
  reject,          // every request rejected in its service's layout
  processing,      // receipt queries answer 105 for the first `pending` queries
  protocol_reject, // every document of a batch gets a rejection protocol
  lost_answer,     // the first `lose` state-changing requests (submission, event,
                   // voiding) are registered, then their connection is closed unanswered
  receipt_http500, // receipt queries answer HTTP 500; everything else is normal
  receipt_drop,    // receipt queries close the connection unanswered
};

// Parses a profile name ("normal", "slow", "http500", "garbage", "drop",
// "reject", "processing", "protocol-reject", "lost-answer", "receipt-http500",
// "receipt-drop"); throws std::invalid_argument.
Profile profile_from_name(std::string_view name);

struct SimulatorConfig {
  std::filesystem::path schemas;
  std::filesystem::path state;
  Profile profile = Profile::normal;
  int delay_ms = 5000;
  int pending = 2;
  // State-changing requests whose answer the lost-answer profile drops.
  int lose = 1;
  // Refuse (213) documents, events and voidings whose emitter or author has a
  // CNPJ base other than the client certificate's, as the authorisers do.
  bool check_cnpj = false;
  // cStat of every service-status answer: 107 (in operation), 108, 109, 113 or 114.
  int status_cstat = 107;
  // cStat of every answer of the reject profile (the layouts take 3 or 4 digits).
  int reject_cstat = 999;
  // Situation answers (CT-e, MDF-e) carry the protocol element of the
  // document's version inside the protCTe / protMDFe wrapper, as the official
  // retConsSit* schemas allow, instead of infProt directly in the wrapper.
  bool nested_protocol = false;
  // The MDF-e batch reception (MDFeRecepcao) refuses every request with 996,
  // as SVRS does since the synchronous reception became the only one.
  bool mdfe_batch_disabled = false;
  // The first `gather` synchronous receptions are each held until all of them
  // have arrived, then answered: that many transmissions are in flight at
  // once. 0: none held.
  int gather = 0;
  // Every request that reaches a service is written to this file (none when empty).
  std::filesystem::path ledger;
  // Each answer waits a time drawn between these two first (0, 0: none).
  int latency_min_ms = 0;
  int latency_max_ms = 0;
  // The controls of misuse (678), off unless enabled.
  UsageLimitsConfig limits;
  // The first `pause` submissions and events are answered 108 (service paused).
  int pause = 0;
};

// Reason of a service-status code accepted by --status-cstat; "" for others.
std::string_view status_reason(int cStat);

struct HttpAnswer {
  int status = 200;
  std::string content_type = "application/soap+xml; charset=utf-8";
  std::string body;
  bool drop = false;  // close the connection without answering
  int delay_ms = 0;   // wait this long before answering
  std::string note;   // one line for the request log (cStat, fault)
};

class Simulator {
public:
  // Opens the state folder. Throws std::runtime_error when it cannot be read.
  explicit Simulator(SimulatorConfig config);

  // Answers one HTTP request sent with a client certificate whose CNPJ is
  // `client_cnpj` ("" when it names none). Never throws: internal failures
  // become a SOAP fault with HTTP 500. A query "?secao=PLACE" on `path` names
  // the section of the address tables the request was sent to (MG, SP, SVRS,
  // SVC-SP, ...): the header cUF must be a state that section serves (410, or
  // 513 for a contingency section), as the authorisers check it.
  HttpAnswer handle(std::string_view method, std::string_view path, std::string_view body,
                    std::string_view client_cnpj = {});

  // Registers the documents of a processed file (cteProc, mdfeProc, nfeProc)
  // or the event of a procEventoCTe / procEventoMDFe as if the simulator had
  // authorised them. Throws std::runtime_error for a file it cannot use.
  void seed(const std::filesystem::path& file);

  struct Context; // one request being answered (simulator.cpp)
  struct ServiceRow;

private:
  // What the ledger and the usage limits learn of one request.
  struct Facts {
    LedgerEntry entry;
    UsageRequest usage;
    bool counted = false; // reached the usage limits
  };
  HttpAnswer answer_service(const ServiceRow& service, std::string_view section, std::string_view body,
                            std::string_view client_cnpj, Facts& facts);
  // Whether `cnpj` (an emitter or author) may act under the client certificate.
  bool certificate_covers(const Context& c, const std::string& cnpj) const;
  std::string rejection(const Context& c, int cStat, std::string_view xMotivo);

  // Query services.
  std::string status(Context& c, int cStat, std::string_view xMotivo);
  std::string situation(Context& c);
  std::string situation_answer(Context& c, int cStat, std::string_view xMotivo, const DocumentRecord* doc);
  std::string registry(Context& c);
  std::string registry_answer(Context& c, int cStat, std::string_view xMotivo, bool with_record);

  // Transmission, events, voiding, open manifests.
  std::string submission(Context& c);
  std::string submission_answer(Context& c, int cStat, std::string_view xMotivo, const std::string& nRec);
  // Synchronous receptions of one document: a CTeOS answered by retCTeOS,
  // an MDFe (decompressed first) answered by retMDFe.
  std::string submission_sync(Context& c);
  std::string submission_sync_answer(Context& c, int cStat, std::string_view xMotivo, const std::string& protocol);
  std::string receipt(Context& c);
  std::string receipt_answer(Context& c, int cStat, std::string_view xMotivo, const std::string& nRec,
                             const std::vector<std::string>& protocols);
  std::string event(Context& c);
  std::string event_answer(Context& c, int cStat, std::string_view xMotivo, const std::string& nProt);
  std::string voiding(Context& c);
  std::string voiding_answer(Context& c, int cStat, std::string_view xMotivo, const VoidingRecord* done);
  std::string open_manifests(Context& c);
  std::string open_manifests_answer(Context& c, int cStat, std::string_view xMotivo,
                                    const std::vector<DocumentRecord>& open);

  // `models`: the key models the service takes ("57,67" / "58" by default).
  std::string authorise(Context& c, xmlNode* document, xmlNode* info, const char* models = nullptr);

  SimulatorConfig m_config;
  SchemaSet m_schemas;
  std::mutex m_state_mutex;
  StateStore m_state;
  int m_lost = 0; // answers dropped by the lost-answer profile (under m_state_mutex)
  int m_paused = 0; // requests answered 108 by the pause option (under m_state_mutex)
  std::unique_ptr<Ledger> m_ledger;
  UsageLimits m_limits;
  std::mutex m_random_mutex;
  std::mt19937 m_random{std::random_device{}()};
  // Holds a synchronous reception while fewer than m_config.gather have
  // arrived; returns the note for the request log.
  std::string gather();
  std::mutex m_gather_mutex;
  std::condition_variable m_gather_arrived;
  int m_gathered = 0; // synchronous receptions arrived (under m_gather_mutex)
};

// Current date and time in the authorisers' format, Brasília offset
// ("2026-12-15T09:30:00-03:00").
std::string now_brasilia();

// The instant (seconds since the epoch) of a date-time of the layouts,
// "yyyy-mm-ddThh:mm:ss" followed by its UTC offset ("-03:00", "+00:00", "Z"):
// the wall clock minus the offset. Empty for any other text.
std::optional<std::time_t> utc_instant(std::string_view date_time);

} // namespace sim
