#pragma once
// The settings of the HTTP service, from the [Servidor] section of the
// settings file:
//   Trabalhadores      handler threads (0 or absent: from the core count)
//   HostsPermitidos    names a request's Host may carry besides localhost and
//                      the address connected to, separated by commas
//   OrigensPermitidas  origins of web pages allowed to call the service
//                      ("https://erp.example.com"), separated by commas
//   Usuario, Senha     HTTP Basic credential every request must carry (both
//                      absent: none)
//   MonitoramentoPermitido
//                      addresses and networks ("10.0.0.0/8", "*" for any)
//                      that may read /health and /metrics besides this
//                      machine, separated by commas
//   RetencaoTrocasDias days the exchange files (requests and answers of the
//                      web services) are kept in the emitter folders (0 or
//                      absent: kept for ever); documents and events always stay

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace config {

struct TConfiguracoesServidor {
  std::size_t Trabalhadores = 0;
  std::vector<std::string> HostsPermitidos;
  std::vector<std::string> OrigensPermitidas;
  std::string Usuario;
  std::string Senha;
  std::vector<std::string> MonitoramentoPermitido;
  int RetencaoTrocasDias = 0;

  // Reads [Servidor] of `arquivo`; a missing file, section or key gives the
  // default, a number that does not parse or is negative gives 0. Never throws.
  static TConfiguracoesServidor Ler(const std::filesystem::path& arquivo);
};

} // namespace config
