/*
 * Parses an INI-style text into sections keyed by folded name. Each section keeps a folded-key map
 * for look-ups and its keys in file order with their original case, which the version fallback
 * scans. BuscarServico builds a section name from model, place and environment and reads the
 * versioned address there. Sections named by that section's "WSDL" and "SoapAction" keys are read
 * the same way. It then follows "Usar" from section to section until an address appears,
 * remembering visited sections so a loop throws. Before CarregarTexto runs, every look-up finds
 * nothing.
 */
#include "dfe/ws/tabela_servicos.hpp"

#include "dfe/ws/messages.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace dfe::ws {

namespace {

// Versions are read from text and compared with a tolerance, so "3.00" in a
// key and 3.0 asked by a caller are the same version.
constexpr double k_tolerancia = 1e-6;

// Succeeds only when strtod consumes the whole trimmed text: "3.00" gives 3, while "3.00a" and
// empty text fail.
bool ler_numero(std::string_view texto, double& out) {
  const std::string t = util::trim(texto);
  if (t.empty())
    return false;
  char* fim = nullptr;
  out = std::strtod(t.c_str(), &fim);
  return fim == t.c_str() + t.size();
}

std::string aspas(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

} // namespace

std::string FormatarVersao(double versao) {
  char buf[32];
  // Always two decimals, so 4 becomes "4.00" and 3.1 becomes "3.10"; key suffixes must be written
  // in this form to be found directly.
  std::snprintf(buf, sizeof buf, "%.2f", versao);
  return buf;
}

TTabelaServicos::TTabelaServicos(std::string nome_recurso)
    : m_nome_recurso(std::move(nome_recurso)) {}

void TTabelaServicos::CarregarTexto(std::string_view ini) {
  m_secoes.clear();
  Secao* atual = nullptr;
  for (std::string_view linha : util::split(ini, '\n')) {
    linha = util::trim_view(linha);
    if (linha.empty() || linha.front() == ';' || linha.front() == '#')
      continue;
    if (linha.front() == '[') {
      const auto fim = linha.find(']');
      // Takes the text between "[" and "]", or the rest of the line when "]" is missing.
      const std::string nome =
          util::trim(linha.substr(1, fim == std::string_view::npos ? linha.npos : fim - 1));
      // operator[] creates the section on first sight, so a header repeated in any letter case
      // adds its keys to the same section.
      atual = &m_secoes[util::fold_case(nome)];
      continue;
    }
    const auto igual = linha.find('=');
    // Key lines before any section header, or without "=", are dropped.
    if (atual == nullptr || igual == std::string_view::npos)
      continue;
    std::string nome = util::trim(linha.substr(0, igual));
    std::string valor = util::trim(linha.substr(igual + 1));
    const std::string chave = util::fold_case(nome);
    // A repeated folded key fails to insert, so the first value stays and the ordered list gets no
    // second entry.
    if (atual->valores.emplace(chave, valor).second)
      atual->chaves.emplace_back(std::move(nome), std::move(valor));
  }
  m_carregada = true;
}

const TTabelaServicos::Secao* TTabelaServicos::secao(std::string_view nome) const {
  const auto it = m_secoes.find(util::fold_case(nome));
  return it == m_secoes.end() ? nullptr : &it->second;
}

bool TTabelaServicos::SecaoExiste(std::string_view nome) const {
  return secao(nome) != nullptr;
}

std::string TTabelaServicos::LerChave(std::string_view nome_secao, std::string_view chave) const {
  const Secao* s = secao(nome_secao);
  if (s == nullptr)
    return {};
  const auto it = s->valores.find(util::fold_case(chave));
  return it == s->valores.end() ? std::string() : it->second;
}

std::string TTabelaServicos::LerChaveVersionada(std::string_view nome_secao, std::string_view nome,
                                                double& versao) const {
  const Secao* s = secao(nome_secao);
  if (s == nullptr)
    return {};
  // With nome "X" and versao 4, the key read is "X_4.00".
  const std::string pedida = std::string(nome) + "_" + FormatarVersao(versao);
  std::string valor = LerChave(nome_secao, pedida);
  if (valor.empty()) {
    // Fall back to the highest version of this service not above the one asked.
    const std::string prefixo = util::upper_ascii(nome) + "_";
    // Starts at 0, so zero, negative or unparsable suffixes never win.
    double melhor = 0;
    for (const auto& [chave, v] : s->chaves) {
      const std::string maiuscula = util::upper_ascii(chave);
      // Starts-with test on upper-cased names, so the prefix matches regardless of case.
      if (maiuscula.rfind(prefixo, 0) != 0)
        continue;
      double numero = 0;
      if (!ler_numero(std::string_view(chave).substr(prefixo.size()), numero))
        numero = 0;
      // With keys X_3.10 and X_4.00 and 3.5 asked, 3.10 is chosen; with 2 asked, none qualifies
      // and melhor stays 0.
      if (numero > 0 && numero <= versao + k_tolerancia && numero > melhor)
        melhor = numero;
    }
    versao = melhor;
    // The chosen key can still hold an empty value, in which case the result is empty while versao
    // is positive.
    valor = versao > 0 ? LerChave(nome_secao, std::string(nome) + "_" + FormatarVersao(versao))
                       : LerChave(nome_secao, nome);
  }
  return valor;
}

TServicoEncontrado
TTabelaServicos::BuscarServico(std::string_view modelo, std::string_view uf,
                               AmbienteTabela ambiente, std::string_view servico, double versao,
                               const std::function<double(double)>& refinar_versao) const {
  if (modelo.empty())
    throw ETabelaServicos(std::string(msg::k_modelo_vazio));
  if (uf.empty())
    throw ETabelaServicos(std::string(msg::k_uf_vazia));

  // For example, modelo "55", uf "SP" and homologação give "55_SP_H".
  std::string nome_secao = std::string(modelo) + "_" + std::string(uf) + "_" +
                           (ambiente == AmbienteTabela::producao ? "P" : "H");
  std::vector<std::string> visitadas;
  TServicoEncontrado r;
  double encontrada = 0;
  for (;;) {
    // Each section in the chain starts again from the caller's version.
    double v = versao;
    r.URL = LerChaveVersionada(nome_secao, servico, v);
    if (v > 0)
      encontrada = v;
    // v already carries the version the address read settled on, so the namespace and action
    // look-ups start from it.
    const std::string secao_wsdl = LerChave(nome_secao, "WSDL");
    if (!secao_wsdl.empty()) {
      r.Servico = LerChaveVersionada(secao_wsdl, servico, v);
      if (v > 0)
        encontrada = v;
    }
    const std::string secao_soap = LerChave(nome_secao, "SoapAction");
    if (!secao_soap.empty()) {
      r.SoapAction = LerChaveVersionada(secao_soap, servico, v);
      if (v > 0)
        encontrada = v;
    }
    // Only the address ends the chain; Servico and SoapAction may stay empty.
    if (!r.URL.empty())
      break;

    // Checked before moving on, so reaching any section a second time throws.
    const std::string chave_visitada = util::fold_case(nome_secao);
    if (std::find(visitadas.begin(), visitadas.end(), chave_visitada) != visitadas.end()) {
      throw ETabelaServicos(std::string(msg::k_redirecionamento_circular) + aspas(nome_secao) +
                            std::string(msg::k_no_arquivo) + aspas(m_nome_recurso));
    }
    visitadas.push_back(chave_visitada);
    if (!SecaoExiste(nome_secao)) {
      throw ETabelaServicos(std::string(msg::k_sessao) + aspas(nome_secao) +
                            std::string(msg::k_nao_encontrada_no_arquivo) + aspas(m_nome_recurso));
    }
    const std::string usar = LerChave(nome_secao, "Usar");
    if (usar.empty()) {
      throw ETabelaServicos(std::string(msg::k_url_para_servico) + aspas(servico) +
                            std::string(msg::k_nao_encontrada_na_sessao) + aspas(nome_secao) +
                            std::string(msg::k_no_arquivo) + aspas(m_nome_recurso));
    }
    nome_secao = usar;
  }

  // The refiner receives the caller's version, not the one found; only a positive answer replaces
  // it.
  if (refinar_versao) {
    const double do_schema = refinar_versao(versao);
    if (do_schema > 0)
      encontrada = do_schema;
  }
  // encontrada holds the last positive version of the final pass, so a later WSDL or SoapAction
  // read overrides the address's version.
  r.Versao = encontrada;
  return r;
}

} // namespace dfe::ws
