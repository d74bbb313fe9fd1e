#pragma once
// What the simulator remembers between requests and across restarts:
// authorised documents with their protocol and events, batch receipts, voided
// number ranges and the protocol counters. Each record is one JSON file in the
// state folder, written atomically (temporary file, fsync, rename).
//
// Not thread-safe: the caller serialises access (Simulator holds one mutex).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class Model { cte, mdfe, nfe };

std::string model_name(Model model); // "cte", "mdfe", "nfe"
Model model_from_name(const std::string& name);

struct DocumentRecord {
  std::string chave;
  Model modelo = Model::cte;
  int tpAmb = 2;
  std::string emitente;  // CNPJ or CPF of the emitter (digits)
  int cStat = 100;       // 100 authorised, 101 cancelled, 132 closed (MDF-e)
  std::string xMotivo;
  std::string nProt;     // authorisation protocol number
  std::string protocolo; // protCTe / protMDFe / protNFe element as text
  std::vector<std::string> eventos;        // procEventoCTe / procEventoMDFe texts
  std::vector<std::string> eventos_chaves; // "tpEvento-nSeqEvento" of each registered event
  int modal = 0;         // MDF-e ide/modal (1 road); 0 when unknown
  std::string dhEmi;     // ide/dhEmi as written; empty when unknown
  std::string tomador;   // CT-e: CNPJ or CPF of the service taker; empty when unknown
};

struct ReceiptRecord {
  std::string nRec;
  Model modelo = Model::cte;
  int tpAmb = 2;
  int cUF = 0;
  std::vector<std::string> protocolos; // protCTe / protMDFe texts, in batch order
  int consultas = 0;                   // receipt queries answered so far
};

struct VoidingRecord {
  std::string id; // infInut Id
  std::string cnpj;
  int mod = 57;
  int serie = 0;
  int ano = 0;
  long long inicio = 0;
  long long fim = 0;
  int tpAmb = 2;
  int cUF = 0;
  std::string nProt;
  std::string dhRecbto;
};

class StateStore {
public:
  // Opens (creating when needed) the state folder and loads every record.
  // Throws std::runtime_error on an unreadable record.
  explicit StateStore(std::filesystem::path dir);

  std::optional<DocumentRecord> document(const std::string& chave) const;
  std::vector<DocumentRecord> documents() const;
  void put_document(const DocumentRecord& record);

  std::optional<ReceiptRecord> receipt(const std::string& nRec) const;
  void put_receipt(const ReceiptRecord& record);

  const std::vector<VoidingRecord>& voidings() const { return m_voidings; }
  void add_voiding(const VoidingRecord& record);

  // A new 15-digit protocol number: kind digit, state code, two-digit year,
  // ten-digit sequence. Persists the counter before returning.
  std::string next_protocol(char kind, int cUF);
  // A new 15-digit receipt number: state code and a 13-digit sequence.
  std::string next_receipt(int cUF);

private:
  void save_counters();

  std::filesystem::path m_dir;
  std::map<std::string, DocumentRecord> m_documents;
  std::map<std::string, ReceiptRecord> m_receipts;
  std::vector<VoidingRecord> m_voidings;
  long long m_protocol_seq = 0;
  long long m_receipt_seq = 0;
};

// Writes `content` to `path` through a temporary file in the same folder,
// flushed to disk before it replaces the old file. Throws on failure.
void write_file_atomically(const std::filesystem::path& path, const std::string& content);

} // namespace sim
