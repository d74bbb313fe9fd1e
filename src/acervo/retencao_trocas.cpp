/*
 * Deletes old exchange files from the XML folder and from each of its immediate subfolders, one
 * level deep. A file is removed when it is a regular file (not a link), its name passes
 * ArquivoDeTroca, and it was last written no later than `agora` minus `dias` days. Removals and
 * failures are counted in one TResumoRetencao.
 */
#include "acervo/retencao_trocas.hpp"

#include "dfe/ws/sufixos_troca.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace acervo {

namespace fs = std::filesystem;

namespace {

bool alfanumerico(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Empty text is not a number, so a name ending in "-" keeps that part.
bool digitos(std::string_view t) {
  if (t.empty())
    return false;
  for (const char c : t)
    if (c < '0' || c > '9')
      return false;
  return true;
}

bool remover_prefixo(std::string_view& texto, std::string_view prefixo) {
  if (texto.substr(0, prefixo.size()) != prefixo)
    return false;
  texto.remove_prefix(prefixo.size());
  return true;
}

void expurgar_pasta(const fs::path& pasta, fs::file_time_type limite, TResumoRetencao& resumo) {
  std::error_code ec;
  // symlink_status keeps links out. An error while listing ends the folder silently.
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    std::error_code e;
    const fs::file_status estado = it->symlink_status(e);
    if (e || !fs::is_regular_file(estado) || !ArquivoDeTroca(it->path().filename().string()))
      continue;
    const auto escrito = fs::last_write_time(it->path(), e);
    // A file written exactly at the limit is removed; only newer ones stay.
    if (e || escrito > limite)
      continue;
    // remove returns false with no error when the file is already gone, which counts as neither a
    // removal nor a failure.
    if (fs::remove(it->path(), e))
      ++resumo.removidos;
    else if (e)
      ++resumo.falhas;
  }
}

} // namespace

// "<prefix>-<suffix>[-soap][-N].xml", the prefix letters and digits.
bool ArquivoDeTroca(std::string_view nome) {
  // Example: "ab1-env-soap-2.xml" drops the prefix "ab1-", then ".xml", then "-2", then "-soap".
  // The remaining "env" is compared with every envio and resposta in k_todos.
  const auto traco = nome.find('-');
  if (traco == 0 || traco == std::string_view::npos)
    return false;
  for (const char c : nome.substr(0, traco))
    if (!alfanumerico(c))
      return false;
  if (!remover_prefixo(nome, nome.substr(0, traco + 1)) || nome.size() < 4 ||
      nome.substr(nome.size() - 4) != ".xml")
    return false;
  nome.remove_suffix(4);
  // The numbered form of a name already taken.
  if (const auto ultimo = nome.rfind('-'); ultimo != std::string_view::npos && digitos(nome.substr(ultimo + 1)))
    nome = nome.substr(0, ultimo);
  // The size test keeps a bare "-soap" from being reduced to an empty suffix.
  if (nome.size() > 5 && nome.substr(nome.size() - 5) == "-soap")
    nome.remove_suffix(5);
  return std::any_of(dfe::ws::troca::k_todos.begin(), dfe::ws::troca::k_todos.end(),
                     [&](const auto& s) { return nome == s.envio || nome == s.resposta; });
}

TResumoRetencao ExpurgarTrocas(const fs::path& pasta_xml, int dias, fs::file_time_type agora) {
  TResumoRetencao resumo;
  if (dias < 1)
    return resumo;
  // For example, `dias` = 3 sets the limit 72 hours before `agora`.
  const fs::file_time_type limite = agora - std::chrono::hours(24) * dias;
  expurgar_pasta(pasta_xml, limite, resumo);
  std::error_code ec;
  for (fs::directory_iterator it(pasta_xml, ec), fim; !ec && it != fim; it.increment(ec)) {
    std::error_code e;
    // Only real directories, not links to them, are descended into.
    if (fs::is_directory(it->symlink_status(e)) && !e)
      expurgar_pasta(it->path(), limite, resumo);
  }
  return resumo;
}

} // namespace acervo
