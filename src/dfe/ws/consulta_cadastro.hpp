#pragma once
// The taxpayer-registry query (ConsCad), for the CT-e and NF-e engines.

#include "dfe/ws/dfe_web_service.hpp"

#include <vector>

namespace dfe::ws {

// One infCad record.
struct TInfCadCollectionItem {
  std::string IE, CNPJ, CPF, UF;
  int cSit = 0;
  int indCredNFe = 0;
  int indCredCTe = 0;
  std::string xNome, xFant, xRegApur;
  int CNAE = 0;
  util::TDateTime dIniAtiv = 0, dUltSit = 0, dBaixa = 0;
  std::string IEUnica, IEAtual;
  std::string xLgr, nro, xCpl, xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;
};

struct TRetConsCad {
  std::string versao, verAplic;
  int cStat = 0;
  std::string xMotivo, UF, IE, CNPJ, CPF;
  util::TDateTime dhCons = 0;
  int cUF = 0;
  // Never empty after a call: an answer without infCad gives one empty record.
  std::vector<TInfCadCollectionItem> InfCad;
  // How many infCad the answer held (0 when InfCad holds only the empty record).
  std::size_t QuantidadeInfCad = 0;
};

struct TDescricaoCadastro {
  std::string_view NomeClasse; // "TCTeConsultaCadastro"
  std::string_view Layout;     // "CTeConsultaCadastro"
  // The request version: empty means the version the table and schemas give.
  std::string_view VersaoFixa;
  // Servico when the table gives none: the NF-e layout namespace's WSDL
  // (CT-e engine) or the engine's own (NF-e engine); both end in this name.
  bool ServicoNoNamespaceNFe = false;
  // From this layout version on the version-4 registry service is used;
  // below it, the version-2 one with its fixed namespace and action.
  double VersaoCadastro4 = 4.0;
};

class TConsultaCadastro : public TDFeWebService {
public:
  TConsultaCadastro(IEngineWebService& engine, const TModeloWS& modelo,
                    TDescricaoCadastro descricao);
  std::string NomeClasse() const override { return std::string(m_descricao.NomeClasse); }

  // Inputs. A non-empty CNPJ clears IE and CPF; a non-empty CPF clears IE and CNPJ.
  std::string UF; // empty: the configured UF
  void SetIE(std::string_view ie) { m_ie = ie; }
  void SetCNPJ(std::string_view cnpj);
  void SetCPF(std::string_view cpf);
  const std::string& IE() const { return m_ie; }
  const std::string& CNPJ() const { return m_cnpj; }
  const std::string& CPF() const { return m_cpf; }

  TRetConsCad RetConsCad;

protected:
  void Limpar() override;
  std::string UFServico() const override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void MontarEnvelopeSoap() override;
  bool TratarResposta() override;
  std::string MensagemDeLog() override;

private:
  std::string uf_consulta() const;
  bool envolver_mt() const;

  TDescricaoCadastro m_descricao;
  std::string m_ie, m_cnpj, m_cpf;
};

} // namespace dfe::ws
