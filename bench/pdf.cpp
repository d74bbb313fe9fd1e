// DACTE and DAMDFE rendering of the shared samples, N each in one process:
// time per PDF (warm: fonts, pango and cairo already loaded) and PDF size.
//   build/bench/pdf [--benchmark_filter=...]   (SEFAZ_SHARED names the shared folder)
#include "dfe/cte/model/cte_r.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "reports/dacte_layout.hpp"
#include "reports/dacte_mapping.hpp"
#include "reports/damdfe_layout.hpp"
#include "reports/damdfe_mapping.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Without SEFAZ_SHARED, the path is relative to the working directory.
std::string shared() {
  const char* s = std::getenv("SEFAZ_SHARED");
  return s ? s : "../shared";
}

// `name` is relative to the samples folder.
std::string read(const std::string& name) {
  std::ifstream in(shared() + "/samples/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The sample is parsed once before the loop, so only view mapping, layout and PDF drawing are
// timed.
void Dacte(benchmark::State& state, const char* sample) {
  dfe::cte::TCTe cte;
  dfe::cte::TCTeR(cte).LerXml(read(sample));
  reports::TDacteOpcoes o;
  o.Sistema = "Varnel tecnologia - www.varnel.com.br";
  std::size_t bytes = 0;
  int pages = 0;
  for (auto _ : state) {
    const reports::TPdf pdf = reports::DesenharDacte(reports::MontarDacteView(cte, o));
    // Size and page count are overwritten in each iteration; the counters report the last PDF.
    bytes = pdf.bytes.size();
    pages = pdf.paginas;
    benchmark::DoNotOptimize(pdf.bytes.data());
  }
  // Reported in KiB. For example, 51200 bytes gives 50.
  state.counters["pdf_KB"] = static_cast<double>(bytes) / 1024.0;
  state.counters["pages"] = pages;
}

// Same shape as Dacte, with no page counter.
void Damdfe(benchmark::State& state, const char* sample) {
  dfe::mdfe::TMDFe mdfe;
  dfe::mdfe::TMDFeR(mdfe).LerXml(read(sample));
  reports::TDamdfeOpcoes o;
  o.Sistema = "Varnel tecnologia - www.varnel.com.br";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const reports::TPdf pdf = reports::DesenharDamdfe(reports::MontarDamdfeView(mdfe, o));
    bytes = pdf.bytes.size();
    benchmark::DoNotOptimize(pdf.bytes.data());
  }
  state.counters["pdf_KB"] = static_cast<double>(bytes) / 1024.0;
}

// BENCHMARK_CAPTURE passes the sample path as the extra argument and names the case
// "Dacte/rodoviario_homologacao". Times are shown in milliseconds.
BENCHMARK_CAPTURE(Dacte, rodoviario_homologacao, "derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Dacte, rodoviario_cancelado, "cte-rodoviario-procCTe-producao-protCTe-cStat101-cancelado.xml")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Dacte, multimodal, "cte-multimodal-nao-assinado.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Dacte, cteos, "cteOS-procCTeOS-homologacao.xml")->Unit(benchmark::kMillisecond);
// Layout 4.00: one page with the QR code and the IBS / CBS block (goal < 15 ms warm).
BENCHMARK_CAPTURE(Dacte, cte57_v400, "v4/cte57_v4.00_rtc_signed_testcert.xml")
    ->Unit(benchmark::kMillisecond);
// Path relative to samples, like the DACTE cases.
BENCHMARK_CAPTURE(Damdfe, rodoviario_homologacao, "derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Damdfe, aquaviario, "mdfe-aquaviario-nao-assinado.xml")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
