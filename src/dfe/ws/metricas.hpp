#pragma once
// What the process counts of its exchanges with the tax authority, in the
// process's metrics registry (util::metrics::Registry): exchanges per service
// and cStat, transport failures per service, and the days left to each
// certificate it has opened.

#include "util/datetime.hpp"

#include <string>
#include <string_view>

namespace dfe::ws {

// Names of the metric families.
inline constexpr const char* k_metrica_trocas = "sefaz_monitor_sefaz_exchanges_total";
inline constexpr const char* k_metrica_falhas = "sefaz_monitor_sefaz_transport_failures_total";
inline constexpr const char* k_metrica_certificados = "sefaz_monitor_certificate_expiry_days";

// One answer of `servico` (the address table's service name, "CTeStatusServico")
// read: `resposta`'s first cStat, or "" when it has none that is a status code
// (one to four digits). Also sets the thread's "cStat" log field.
void RegistrarTroca(std::string_view servico, std::string_view resposta);
// A request of `servico` that got no answer (connection, TLS, time-out, HTTP error).
void RegistrarFalhaTransporte(std::string_view servico);
// A certificate opened for signing or the connection: its serial number (hex)
// and CNPJ/CPF identify it; `vencimento` (notAfter, local time) gives the days
// left each time the metrics are written.
void RegistrarCertificado(const std::string& numero_serie, const std::string& cnpj,
                          util::TDateTime vencimento);

// Registers the three families (empty until something is recorded).
void DeclararMetricas();

// The cStat label of `resposta` (see RegistrarTroca).
std::string CStatDaResposta(std::string_view resposta);

} // namespace dfe::ws
