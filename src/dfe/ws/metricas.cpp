/*
 * Keeps the metrics of exchanges in the shared registry: two counters, and a gauge worked out at
 * read time from a map of certificate expiry dates. Each family is a function-local static, so the
 * first caller registers it once. This lets DeclararMetricas register all three before anything is
 * recorded. The gauge callback and RegistrarCertificado share the map under its mutex.
 */
#include "dfe/ws/metricas.hpp"

#include "dfe/ws/xml_texto.hpp"
#include "util/log_context.hpp"
#include "util/metrics.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace dfe::ws {

namespace {

util::metrics::TCounter& trocas() {
  // The static is set up once, safely across threads, and later calls return the same counter.
  static auto& c = util::metrics::Registry().Counter(
      k_metrica_trocas, "Answers read from the tax authority's web services, by service and cStat.",
      {"service", "cstat"});
  return c;
}

util::metrics::TCounter& falhas() {
  static auto& c = util::metrics::Registry().Counter(
      k_metrica_falhas,
      "Requests to the tax authority's web services that got no answer (connection, TLS, "
      "time-out, HTTP error), by service.",
      {"service"});
  return c;
}

// The certificates opened so far: (serial, CNPJ) -> notAfter. Few: one per
// emitter the process serves.
struct TCertificados {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, util::TDateTime> vencimentos;
};

TCertificados& certificados() {
  static TCertificados c;
  // The lambda holds the static map and computes vencimento minus now at each read, so the days
  // left shrink without anything being recorded. For example, a notAfter 10.5 days ahead reads as
  // 10.5.
  static auto& gauge = util::metrics::Registry().GaugeFunction(
      k_metrica_certificados,
      "Days until the notAfter of each certificate the process has opened (negative once expired).",
      {"serial", "cnpj"}, [] {
        std::vector<util::metrics::TSample> samples;
        const util::TDateTime agora = util::Now();
        // Held while the map is walked, so RegistrarCertificado cannot change it in the middle of
        // a read.
        std::lock_guard lock(c.mutex);
        for (const auto& [id, vencimento] : c.vencimentos)
          samples.push_back({{id.first, id.second}, vencimento - agora});
        return samples;
      });
  (void)gauge;
  return c;
}

} // namespace

std::string CStatDaResposta(std::string_view resposta) {
  const std::string cstat = ValorXml(resposta, "cStat");
  // Only one to four digits count as a status code: "abc" and "12345" both become "", so a
  // malformed value never opens a new label series.
  const bool codigo =
      !cstat.empty() && cstat.size() <= 4 && std::all_of(cstat.begin(), cstat.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      });
  return codigo ? cstat : std::string();
}

void RegistrarTroca(std::string_view servico, std::string_view resposta) {
  const std::string cstat = CStatDaResposta(resposta);
  trocas().Add({std::string(servico), cstat});
  // The log field is set only when there is a code; the count is added even without one.
  if (!cstat.empty())
    util::SetLogField("cStat", cstat);
}

void DeclararMetricas() {
  trocas();
  falhas();
  certificados();
}

void RegistrarFalhaTransporte(std::string_view servico) {
  falhas().Add({std::string(servico)});
}

void RegistrarCertificado(const std::string& numero_serie, const std::string& cnpj,
                          util::TDateTime vencimento) {
  auto& c = certificados();
  std::lock_guard lock(c.mutex);
  // Seeing the same serial and CNPJ again overwrites the date, so the gauge keeps one sample per
  // pair.
  c.vencimentos[{numero_serie, cnpj}] = vencimento;
}

} // namespace dfe::ws
