#pragma once
// The table of SEFAZ service addresses: an INI text whose sections are named
// <model>_<place>_<environment> and whose keys are <service>_<version>, with
// "Usar" sending a look-up on to another section.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dfe::ws {

// A failed address look-up; the engine reports it as its own error.
struct ETabelaServicos : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class AmbienteTabela { producao, homologacao };

// Result of BuscarServico.
struct TServicoEncontrado {
  std::string URL;
  std::string Servico;    // WSDL namespace, NF-e tables only
  std::string SoapAction; // NF-e tables only
  double Versao = 0;      // last positive version found (0 when none)
};

class TTabelaServicos {
public:
  // `nome_recurso` names the table in messages ("CTeServicos", ...).
  explicit TTabelaServicos(std::string nome_recurso);

  // Parses `ini`, replacing anything loaded. Lines beginning with ";" are
  // comments; section and key names compare without regard to case; a key
  // repeated in a section keeps its first value. Never throws.
  void CarregarTexto(std::string_view ini);
  bool Carregada() const { return m_carregada; }
  std::size_t QuantidadeSecoes() const { return m_secoes.size(); }
  const std::string& NomeRecurso() const { return m_nome_recurso; }

  bool SecaoExiste(std::string_view secao) const;
  // Value of `chave` in `secao`; empty when either is missing.
  std::string LerChave(std::string_view secao, std::string_view chave) const;

  // Value of `nome`_`versao` in `secao`. When that is empty or missing, the
  // highest version of `nome` in the section that is positive and not above
  // `versao` is used, and `versao` becomes it (0 when none, and then the
  // unversioned key `nome` is read). A missing section gives empty and leaves
  // `versao` alone.
  std::string LerChaveVersionada(std::string_view secao, std::string_view nome,
                                 double& versao) const;

  // Address (and, through the "WSDL" / "SoapAction" keys, namespace and
  // action) of `servico` for `modelo`, `uf` and `ambiente` at `versao`,
  // following "Usar". `refinar_versao`, when given, maps the version found
  // to the version of the schema folder (0 = no refinement). Throws
  // ETabelaServicos for an empty model or place, a circular chain, a missing
  // section, or no address at the end of the chain.
  TServicoEncontrado BuscarServico(std::string_view modelo, std::string_view uf,
                                   AmbienteTabela ambiente, std::string_view servico, double versao,
                                   const std::function<double(double)>& refinar_versao = {}) const;

private:
  struct Secao {
    std::vector<std::pair<std::string, std::string>> chaves; // original names
    std::map<std::string, std::string> valores;              // folded name -> value
  };
  const Secao* secao(std::string_view nome) const;

  std::string m_nome_recurso;
  std::map<std::string, Secao> m_secoes; // folded name -> section
  bool m_carregada = false;
};

// `versao` with two decimals and a point ("3.00").
std::string FormatarVersao(double versao);

} // namespace dfe::ws
