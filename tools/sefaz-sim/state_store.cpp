/*
 * Persists the simulator's state as one JSON file per record in three subfolders, plus one
 * counters file. The constructor loads every record into maps keyed by access key and by receipt
 * number, and into a vector of voidings; after that, lookups read memory only. Each put or add
 * writes its file first and updates memory only once the write has returned, so a throwing write
 * leaves the in-memory state unchanged. The protocol and receipt counters are saved on every
 * increment, before the number built from them is returned.
 */
#include "state_store.hpp"

#include "util/arquivo.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <ctime>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// These names are relative to the state directory. Renaming them makes the existing records
// invisible on the next start.
constexpr const char* k_documents_dir = "documentos";
constexpr const char* k_receipts_dir = "recibos";
constexpr const char* k_voidings_dir = "inutilizacoes";
constexpr const char* k_counters_file = "contadores.json";

// The keys written here must match the ones document_from reads. The model is stored as its name
// through model_name.
json to_json(const DocumentRecord& r) {
  return {{"chave", r.chave},         {"modelo", model_name(r.modelo)}, {"tpAmb", r.tpAmb},
          {"emitente", r.emitente},   {"cStat", r.cStat},               {"xMotivo", r.xMotivo},
          {"nProt", r.nProt},         {"protocolo", r.protocolo},       {"eventos", r.eventos},
          {"eventos_chaves", r.eventos_chaves}, {"modal", r.modal},         {"dhEmi", r.dhEmi},
          {"tomador", r.tomador}};
}

DocumentRecord document_from(const json& j) {
  DocumentRecord r;
  r.chave = j.at("chave").get<std::string>();
  r.modelo = model_from_name(j.at("modelo").get<std::string>());
  r.tpAmb = j.at("tpAmb").get<int>();
  r.emitente = j.at("emitente").get<std::string>();
  r.cStat = j.at("cStat").get<int>();
  r.xMotivo = j.at("xMotivo").get<std::string>();
  r.nProt = j.at("nProt").get<std::string>();
  r.protocolo = j.at("protocolo").get<std::string>();
  r.eventos = j.at("eventos").get<std::vector<std::string>>();
  // eventos and eventos_chaves are parallel: entry i of one belongs with entry i of the other, and
  // event() relies on this when it reports duplicates.
  r.eventos_chaves = j.at("eventos_chaves").get<std::vector<std::string>>();
  // Absent from records written before they were kept.
  r.modal = j.value("modal", 0);
  // Missing keys fall back to the same values a fresh DocumentRecord holds: 0 and empty strings.
  r.dhEmi = j.value("dhEmi", std::string());
  r.tomador = j.value("tomador", std::string());
  return r;
}

json to_json(const ReceiptRecord& r) {
  return {{"nRec", r.nRec},           {"modelo", model_name(r.modelo)}, {"tpAmb", r.tpAmb},
          {"cUF", r.cUF},             {"protocolos", r.protocolos},     {"consultas", r.consultas}};
}

ReceiptRecord receipt_from(const json& j) {
  ReceiptRecord r;
  // at() throws nlohmann's out_of_range for a missing field, and a wrong type throws type_error.
  // Either one propagates out of the constructor.
  r.nRec = j.at("nRec").get<std::string>();
  r.modelo = model_from_name(j.at("modelo").get<std::string>());
  r.tpAmb = j.at("tpAmb").get<int>();
  r.cUF = j.at("cUF").get<int>();
  r.protocolos = j.at("protocolos").get<std::vector<std::string>>();
  r.consultas = j.at("consultas").get<int>();
  return r;
}

json to_json(const VoidingRecord& r) {
  return {{"id", r.id},     {"cnpj", r.cnpj}, {"mod", r.mod},     {"serie", r.serie},
          {"ano", r.ano},   {"inicio", r.inicio}, {"fim", r.fim}, {"tpAmb", r.tpAmb},
          {"cUF", r.cUF},   {"nProt", r.nProt},   {"dhRecbto", r.dhRecbto}};
}

VoidingRecord voiding_from(const json& j) {
  VoidingRecord r;
  r.id = j.at("id").get<std::string>();
  r.cnpj = j.at("cnpj").get<std::string>();
  r.mod = j.at("mod").get<int>();
  r.serie = j.at("serie").get<int>();
  r.ano = j.at("ano").get<int>();
  r.inicio = j.at("inicio").get<long long>();
  r.fim = j.at("fim").get<long long>();
  r.tpAmb = j.at("tpAmb").get<int>();
  r.cUF = j.at("cUF").get<int>();
  r.nProt = j.at("nProt").get<std::string>();
  r.dhRecbto = j.at("dhRecbto").get<std::string>();
  return r;
}

// Turns both read failures and JSON parse failures into std::runtime_error with the path or reason
// attached.
json read_json(const fs::path& path) {
  std::string text;
  try {
    text = util::read_file(path);
  } catch (const util::FileError& e) {
    throw std::runtime_error(std::string("cannot read ") + e.what());
  }
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    throw std::runtime_error("invalid state file " + path.string() + ": " + e.what());
  }
}

template <class F>
void for_each_record(const fs::path& dir, F&& f) {
  // Only regular files with the .json extension are read; every other entry in the folder is
  // ignored. Records arrive in directory-iteration order, which is unspecified.
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".json") f(read_json(entry.path()));
}

// Record names come from digits the simulator checked, never from raw input.
std::string safe_name(const std::string& name) {
  // Rejects any character that is not a letter or digit under the current C locale, so a name can
  // never carry a path separator or a dot.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) throw std::runtime_error("invalid record name: " + name);
  return name + ".json";
}

int two_digit_year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm_year counts from 1900, so taking it modulo 100 gives the last two digits of the calendar
  // year in local time.
  return tm.tm_year % 100;
}

// Left-pads with zeros to width, and keeps only the rightmost width characters when the number is
// longer. zero_pad(7, 2) gives "07" and zero_pad(12345, 3) gives "345".
std::string zero_pad(long long value, size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s.substr(s.size() - width);
}

} // namespace

std::string model_name(Model model) {
  switch (model) {
  case Model::cte: return "cte";
  case Model::mdfe: return "mdfe";
  case Model::nfe: return "nfe";
  }
  // Reached only for a value outside the three enumerators.
  return "cte";
}

// Any unrecognised name maps to Model::cte, just as "cte" does.
Model model_from_name(const std::string& name) {
  if (name == "mdfe") return Model::mdfe;
  if (name == "nfe") return Model::nfe;
  return Model::cte;
}

void write_file_atomically(const fs::path& path, const std::string& content) {
  try {
    util::write_file_atomic(path, content);
  } catch (const util::FileError& e) {
    throw std::runtime_error(std::string("cannot write ") + e.what());
  }
}

StateStore::StateStore(fs::path dir) : m_dir(std::move(dir)) {
  // The subfolders are created first so that directory_iterator does not throw on a new, empty
  // state folder.
  for (const char* sub : {k_documents_dir, k_receipts_dir, k_voidings_dir}) fs::create_directories(m_dir / sub);
  // When two files carry the same chave or nRec, the one read later replaces the earlier one in
  // the map.
  for_each_record(m_dir / k_documents_dir, [&](const json& j) {
    auto r = document_from(j);
    m_documents[r.chave] = std::move(r);
  });
  for_each_record(m_dir / k_receipts_dir, [&](const json& j) {
    auto r = receipt_from(j);
    m_receipts[r.nRec] = std::move(r);
  });
  for_each_record(m_dir / k_voidings_dir, [&](const json& j) { m_voidings.push_back(voiding_from(j)); });
  // Without the counters file, or without a key in it, a counter starts at 0, so the first number
  // issued uses sequence 1.
  if (fs::exists(m_dir / k_counters_file)) {
    const json j = read_json(m_dir / k_counters_file);
    m_protocol_seq = j.value("protocolo", 0LL);
    m_receipt_seq = j.value("recibo", 0LL);
  }
}

std::optional<DocumentRecord> StateStore::document(const std::string& chave) const {
  // Returns a copy. A caller that changes it must call put_document for the change to be
  // persisted.
  if (auto it = m_documents.find(chave); it != m_documents.end()) return it->second;
  return std::nullopt;
}

std::vector<DocumentRecord> StateStore::documents() const {
  std::vector<DocumentRecord> out;
  // Comes out sorted by chave, because the records live in a std::map.
  for (const auto& [key, record] : m_documents) out.push_back(record);
  return out;
}

void StateStore::put_document(const DocumentRecord& record) {
  // Writing again under the same chave overwrites the same file and the same map entry.
  write_file_atomically(m_dir / k_documents_dir / safe_name(record.chave), to_json(record).dump());
  m_documents[record.chave] = record;
}

std::optional<ReceiptRecord> StateStore::receipt(const std::string& nRec) const {
  if (auto it = m_receipts.find(nRec); it != m_receipts.end()) return it->second;
  return std::nullopt;
}

void StateStore::put_receipt(const ReceiptRecord& record) {
  write_file_atomically(m_dir / k_receipts_dir / safe_name(record.nRec), to_json(record).dump());
  m_receipts[record.nRec] = record;
}

void StateStore::add_voiding(const VoidingRecord& record) {
  write_file_atomically(m_dir / k_voidings_dir / safe_name(record.id), to_json(record).dump());
  // Appended in call order. After a restart, the order is the folder listing's.
  m_voidings.push_back(record);
}

std::string StateStore::next_protocol(char kind, int cUF) {
  // The counter is incremented and saved before the number is formed, so a number once returned is
  // never issued again after a restart. A failed save throws with the counter already advanced in
  // memory.
  ++m_protocol_seq;
  save_counters();
  // With kind '1', cUF 41 and sequence 42, the result is "1" + "41" + two year digits +
  // "0000000042", 15 characters.
  return std::string(1, kind) + zero_pad(cUF, 2) + zero_pad(two_digit_year(), 2) + zero_pad(m_protocol_seq, 10);
}

std::string StateStore::next_receipt(int cUF) {
  ++m_receipt_seq;
  save_counters();
  // With cUF 41 and sequence 7, the result is "41" + "0000000000007".
  return zero_pad(cUF, 2) + zero_pad(m_receipt_seq, 13);
}

void StateStore::save_counters() {
  // Both counters are rewritten together in a single file on each call.
  const json j = {{"protocolo", m_protocol_seq}, {"recibo", m_receipt_seq}};
  write_file_atomically(m_dir / k_counters_file, j.dump());
}

} // namespace sim
