/*
 * Builds TConfiguracoesFilas from the [Filas] section, passing each integer through a range check
 * that falls back to that setting's default.
 */
#include "jobs/configuracoes_filas.hpp"

#include "config/ini_file.hpp"

namespace jobs {

namespace {

constexpr const char* k_filas = "Filas";

// A value outside [minimo, maximo] gives padrao, not the nearer bound: Trabalhadores=0 and
// Trabalhadores=300 both give 4.
long long faixa_ou(const config::IniValues& ini, const char* chave, long long padrao,
                   long long minimo, long long maximo) {
  const long long v = ini.ReadInteger(k_filas, chave, padrao);
  return v < minimo || v > maximo ? padrao : v;
}

} // namespace

TConfiguracoesFilas TConfiguracoesFilas::Ler(const std::filesystem::path& arquivo) {
  const config::IniValues ini = config::IniFile(arquivo).Read();
  TConfiguracoesFilas c;
  const std::string caminho = ini.ReadString(k_filas, "Arquivo", "");
  // An empty or absent Arquivo keeps the default path.
  if (!caminho.empty())
    c.Arquivo = caminho;
  c.Trabalhadores = static_cast<std::size_t>(faixa_ou(ini, "Trabalhadores", 4, 1, 256));
  c.IntervaloRecepcao =
      std::chrono::milliseconds(faixa_ou(ini, "IntervaloRecepcaoMs", 0, 0, 3'600'000));
  c.IntervaloConsulta =
      std::chrono::milliseconds(faixa_ou(ini, "IntervaloConsultaMs", 1100, 0, 3'600'000));
  c.IntervaloEvento = std::chrono::milliseconds(faixa_ou(ini, "IntervaloEventoMs", 0, 0, 3'600'000));
  // Status interval in seconds and freeze in minutes, unlike the millisecond lane intervals above.
  c.IntervaloStatus = std::chrono::seconds(faixa_ou(ini, "IntervaloStatusS", 180, 0, 86'400));
  c.Bloqueio = std::chrono::minutes(faixa_ou(ini, "BloqueioMin", 60, 0, 24 * 60));
  c.MaxFalhas = static_cast<int>(faixa_ou(ini, "MaxFalhas", 10, 1, 1000));
  c.NoId = static_cast<int>(faixa_ou(ini, "NoId", 0, 0, 99));
  return c;
}

} // namespace jobs
