/*
 * Runs the readiness checks on local files. Each schema folder is scanned for readable .xsd files.
 * Each service table is loaded from a replacement file beside the executable, or else from the
 * embedded copy, and its sections are counted. Every check yields one TVerificacao with ok and a
 * detail built through fmt. VerificarSaude collects them in the order of the two tables and turns
 * any exception into one failing entry named "verificacao".
 */
#include "dispatcher/saude.hpp"

#include "dfe/dfe_configuracoes.hpp"
#include "dfe/services/tabelas_servicos.hpp"
#include "dfe/ws/metricas.hpp"
#include "dfe/ws/tabela_servicos.hpp"
#include "dispatcher/messages.hpp"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace dispatcher {

namespace fs = std::filesystem;

namespace {

// clang-format off
constexpr struct { const char* verificacao; const char* pasta; } k_esquemas[] = {
  {"schemas_cte",  "CTe"},
  {"schemas_mdfe", "MDFe"},
  {"schemas_nfe",  "NFe"},
};
// Each check name is paired with the resource name used both for the replacement file name and for
// the embedded table lookup.
constexpr struct { const char* verificacao; const char* recurso; } k_tabelas[] = {
  {"servicos_cte",  "CTeServicos"},
  {"servicos_mdfe", "MDFeServicos"},
  {"servicos_nfe",  "NFeServicos"},
};
// clang-format on

bool legivel(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  // An empty file counts as unreadable: it opens, but peek returns eof at once.
  return in.is_open() && in.peek() != std::ifstream::traits_type::eof();
}

// Details name the folders and files relative to the working folder (no
// answer shows where the server's disk keeps them).
TVerificacao verificar_esquemas(const char* nome, const fs::path& pasta,
                                const std::string& exibida) {
  TVerificacao v{nome, false, {}};
  std::error_code ec;
  if (!fs::is_directory(pasta, ec)) {
    v.detalhe = fmt::format(msg::k_saude_sem_pasta, exibida);
    return v;
  }
  std::size_t quantidade = 0;
  // The error_code forms make a failing step end the loop and be reported below, instead of
  // throwing.
  for (fs::directory_iterator it(pasta, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".xsd")
      continue;
    // A FIFO or device is never opened (it could block or never end).
    if (!it->is_regular_file(ec) || !legivel(it->path())) {
      v.detalhe = fmt::format(msg::k_saude_esquema_ilegivel,
                              exibida + "/" + it->path().filename().string());
      return v;
    }
    ++quantidade;
  }
  // A directory error met while iterating fails the check, and the detail names only the folder.
  if (ec) {
    v.detalhe = fmt::format(msg::k_saude_esquema_ilegivel, exibida);
    return v;
  }
  if (quantidade == 0) {
    v.detalhe = fmt::format(msg::k_saude_sem_esquemas, exibida);
    return v;
  }
  v.ok = true;
  v.detalhe = fmt::format(msg::k_saude_esquemas, exibida, quantidade);
  return v;
}

// The table the engines load (dfe::ws::TAdaptadorEngine::CarregarTabelaServicos).
TVerificacao verificar_tabela(const char* nome, const std::string& recurso) {
  TVerificacao v{nome, false, {}};
  const fs::path arquivo = dfe::PastaPrograma() + recurso + ".ini";
  dfe::ws::TTabelaServicos tabela(recurso);
  std::string origem;
  std::error_code ec;
  if (fs::exists(arquivo, ec)) {
    origem = arquivo.filename().string(); // beside the executable
    std::ifstream in(arquivo, std::ios::binary);
    std::ostringstream texto;
    // An existing file that is not regular, cannot be opened, or fails to read is reported
    // unreadable; the check does not fall back to the embedded table.
    if (!fs::is_regular_file(arquivo, ec) || !in.is_open() || !(texto << in.rdbuf())) {
      v.detalhe = fmt::format(msg::k_saude_tabela_ilegivel, origem);
      return v;
    }
    tabela.CarregarTexto(texto.str());
  } else {
    origem = fmt::format(msg::k_saude_tabela_embutida, recurso);
    tabela.CarregarTexto(dfe::services::TabelaEmbutida(recurso));
  }
  if (tabela.QuantidadeSecoes() == 0) {
    v.detalhe = fmt::format(msg::k_saude_tabela_vazia, origem);
    return v;
  }
  v.ok = true;
  v.detalhe = fmt::format(msg::k_saude_tabela, origem, tabela.QuantidadeSecoes());
  return v;
}

} // namespace

std::vector<TVerificacao> VerificarSaude(const fs::path& pasta_trabalho) {
  std::vector<TVerificacao> verificacoes;
  try {
    // k_pasta_schemas is appended as text to the working folder, and the displayed name drops its
    // first character.
    const fs::path esquemas = pasta_trabalho.string() + msg::k_pasta_schemas;
    for (const auto& e : k_esquemas)
      verificacoes.push_back(
          verificar_esquemas(e.verificacao, esquemas / e.pasta,
                             std::string(msg::k_pasta_schemas).substr(1) + "/" + e.pasta));
    for (const auto& t : k_tabelas)
      verificacoes.push_back(verificar_tabela(t.verificacao, t.recurso));
  } catch (const std::exception&) {
    verificacoes.push_back({"verificacao", false, msg::k_saude_falha});
  }
  return verificacoes;
}

void DeclararMetricas() {
  // Recording nothing still creates the families.
  dfe::ws::DeclararMetricas();
}

} // namespace dispatcher
