// Read + write of a large CT-e and of an MDF-e through the document model,
// against libxml2's own parse + serialise of the same text (the baseline).
// Run: build/bench/model  (compare the bytes_per_second of each pair).

#include "dfe/cte/model/cte_r.hpp"
#include "dfe/cte/model/cte_w.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "dfe/mdfe/model/mdfe_w.hpp"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace dfe;

namespace {

// SEFAZ_SHARED wins. Otherwise it walks up from the working directory to just below the root, and
// at each level looks for a sibling "shared" folder that has "schemas". If none is found it
// throws, which ends the benchmark before any timing.
std::filesystem::path shared_dir() {
  if (const char* env = std::getenv("SEFAZ_SHARED")) return env;
  for (auto dir = std::filesystem::current_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path())
    if (std::filesystem::exists(dir / "../shared/schemas")) return dir / "../shared";
  throw std::runtime_error("set SEFAZ_SHARED to the shared folder");
}

// Reads the whole file as bytes through the stream buffer, with no newline translation.
std::string read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A CT-e with 1000 NF-e keys, 300 NF and 50 value components, as the writer writes it.
const std::string& large_cte() {
  // The function-local static builds the text once, on first use outside the timed loops, and both
  // CT-e benchmarks share it. emplace replaces any infDoc of the sample with an empty one before
  // the keys are appended.
  static const std::string text = [] {
    cte::TCTe c;
    cte::TCTeR(c).LerXml(read(shared_dir() / "samples/derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml"));
    auto& doc = c.infCTeNorm->infDoc.emplace();
    // Each key is the fixed prefix followed by the decimal digits of 100000000000000000 + i. For
    // example, i = 7 ends the key in "100000000000000007", so all 1000 keys differ.
    for (int i = 0; i < 1000; ++i) doc.infNFe.push_back({"3524051122233300018155001" + std::to_string(100000000000000000LL + i).substr(0, 19), "", 0, {}, {}});
    // The values run 10.25, 11.25, …, 59.25.
    for (int i = 0; i < 50; ++i) c.vPrest.Comp.push_back({"COMPONENTE " + std::to_string(i), 10.25 + i});
    // The writer's output, not the sample, is the benchmark text, so the libxml2 and model pairs
    // work on identical bytes.
    cte::TCTeW w(c);
    w.GerarXml();
    return w.Xml();
  }();
  return text;
}

const std::string& mdfe_text() {
  static const std::string text =
      read(shared_dir() / "samples/derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml");
  return text;
}

// Each iteration parses with network access disabled, serialises the tree back to memory and frees
// both. Bytes processed count the input size, the same measure the model benchmarks report, so
// their bytes_per_second compare directly.
void libxml2_round(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &out, &size);
    benchmark::DoNotOptimize(out);
    xmlFree(out);
    xmlFreeDoc(doc);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_Libxml2_CTe(benchmark::State& state) { libxml2_round(state, large_cte()); }
void BM_Libxml2_MDFe(benchmark::State& state) { libxml2_round(state, mdfe_text()); }

void BM_Model_CTe(benchmark::State& state) {
  const std::string& text = large_cte();
  // A fresh TCTe is built in every iteration, so reading never merges into a model left by the
  // previous round.
  for (auto _ : state) {
    cte::TCTe c;
    cte::TCTeR(c).LerXml(text);
    cte::TCTeW w(c);
    w.GerarXml();
    benchmark::DoNotOptimize(w.Xml().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_Model_MDFe(benchmark::State& state) {
  const std::string& text = mdfe_text();
  for (auto _ : state) {
    mdfe::TMDFe m;
    mdfe::TMDFeR(m).LerXml(text);
    mdfe::TMDFeW w(m);
    w.GerarXml();
    benchmark::DoNotOptimize(w.Xml().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

} // namespace

// Baseline and model are registered in pairs for side-by-side output.
BENCHMARK(BM_Libxml2_CTe);
BENCHMARK(BM_Model_CTe);
BENCHMARK(BM_Libxml2_MDFe);
BENCHMARK(BM_Model_MDFe);
BENCHMARK_MAIN();
