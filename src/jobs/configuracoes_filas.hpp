#pragma once
// The settings of the job queue, from the [Filas] section of the settings file:
//   Arquivo              the store (default "dados/jobs.db", relative to the
//                        working folder)
//   Trabalhadores        threads sending requests (default 4)
//   IntervaloRecepcaoMs  least time between two receptions of one lane (0)
//   IntervaloConsultaMs  least time between two situation queries of one
//                        CNPJ (1100: SEFAZ allows one a second)
//   IntervaloEventoMs    least time between two events of one lane (0)
//   IntervaloStatusS     least time between two status queries of one
//                        authorizer, for the whole process (180)
//   BloqueioMin          how long a lane stays frozen after 678 / 656 (60)
//   MaxFalhas            failures that sent nothing before a job ends "erro" (10)
//   NoId                 this node's number (0-99), in front of batch numbers

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

namespace jobs {

struct TConfiguracoesFilas {
  std::filesystem::path Arquivo = "dados/jobs.db";
  std::size_t Trabalhadores = 4;
  std::chrono::milliseconds IntervaloRecepcao{0};
  std::chrono::milliseconds IntervaloConsulta{1100};
  std::chrono::milliseconds IntervaloEvento{0};
  std::chrono::seconds IntervaloStatus{180};
  std::chrono::minutes Bloqueio{60};
  int MaxFalhas = 10;
  int NoId = 0;

  // Reads [Filas] of `arquivo`; a missing file, section or key, or a value
  // that does not parse or is out of range, gives the default. Never throws.
  static TConfiguracoesFilas Ler(const std::filesystem::path& arquivo);
};

} // namespace jobs
