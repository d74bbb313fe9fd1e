/*
 * Chooses a schema file for a base name and version. The sorted listing of one folder's .xsd files
 * is cached and cleared when another folder is asked for. An exact versioned name is matched
 * regardless of case; failing that, the highest lower version is found by exact-case prefix.
 */
#include "dfe/xml/arquivo_schema.hpp"

#include "dfe/dfe_exception.hpp"
#include "dfe/xml/signer_messages.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace dfe::xml {
namespace {

// Directory errors go into ec, so an unreadable folder gives an empty list, and the caller throws.
// The extension is compared regardless of case.
std::vector<std::string> ler_pasta(const std::string& pasta) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(pasta, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string name = entry.path().filename().string();
    if (util::iequals(entry.path().extension().string(), ".xsd")) out.push_back(name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The number between "_v" and ".xsd"; 0 when it is not a number.
double versao_do_arquivo(std::string_view name, size_t prefix) {
  // With prefix "nfe_v", "nfe_v4.00.xsd" leaves "4.00" once ".xsd" is removed, giving 4.
  std::string_view rest = name.substr(prefix);
  if (rest.size() < 4) return 0;
  rest.remove_suffix(4);
  double value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  return ec == std::errc{} && end == rest.data() + rest.size() ? value : 0;
}

std::string juntar(const std::string& pasta, const std::string& file) {
  // Adds "/" only when the folder lacks one.
  return pasta.empty() || pasta.back() == '/' ? pasta + file : pasta + "/" + file;
}

} // namespace

std::string TListaSchemas::ArquivoSchema(const std::string& path_schemas, const std::string& nome, double& versao) {
  if (nome.empty()) return {};
  if (path_schemas != m_pasta) {
    m_arquivos.clear();
    m_pasta = path_schemas;
  }
  // An empty listing throws instead of being cached, so the folder is read again on the next call.
  if (m_arquivos.empty()) {
    m_arquivos = ler_pasta(path_schemas);
    if (m_arquivos.empty())
      throw EDFeException(fmt::sprintf(std::string(msg::k_nenhum_schema), path_schemas));
  }
  // Version 4 looks for "nome_v4.00.xsd"; version 0 looks for "nome.xsd".
  std::string candidato = versao != 0 ? fmt::format("{}_v{:.2f}.xsd", nome, versao) : nome + ".xsd";
  for (const auto& file : m_arquivos)
    if (util::iequals(file, candidato)) return juntar(path_schemas, file);

  std::string found;
  double best = 0;
  if (versao > 0) {
    const std::string prefix = nome + "_v";
    for (const auto& file : m_arquivos) {
      if (file.rfind(prefix, 0) != 0) continue;
      double v = versao_do_arquivo(file, prefix.size());
      if (v > 0 && v <= versao && v > best) {
        best = v;
        found = file;
      }
    }
  }
  // Only reached without an exact match: versao becomes the best lower version, or 0.
  versao = best;
  return found.empty() ? std::string{} : juntar(path_schemas, found);
}

} // namespace dfe::xml
