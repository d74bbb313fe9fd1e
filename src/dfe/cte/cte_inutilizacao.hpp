#pragma once
// The CT-e number-range voiding service (inutCTe): signs the request, and
// on 102 or 682 keeps the processed voiding (procInutCTe).

#include "dfe/assinador_servico.hpp"
#include "dfe/cte/inut_cte.hpp"
#include "dfe/ws/dfe_web_service.hpp"

#include <functional>

namespace dfe::cte {

class TCTeInutilizacao : public ws::TDFeWebService {
public:
  // `caminho` gives the folder of processed voidings for a CNPJ.
  TCTeInutilizacao(ws::IEngineWebService& engine, IAssinadorServico& assinador,
                   std::function<std::string(const std::string& cnpj)> caminho);
  std::string NomeClasse() const override { return "TCTeInutilizacao"; }

  // Inputs.
  std::string CNPJ;
  int Modelo = 57;
  int Serie = 0;
  int Ano = 0;
  int NumeroInicial = 0;
  int NumeroFinal = 0;
  std::string Justificativa;

  // Results.
  std::string ID;
  std::string versao;
  int tpAmb = 0;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  util::TDateTime dhRecbto = 0;
  std::string Protocolo;
  std::string XML_ProcInutCTe;
  std::string NomeArquivo;

protected:
  void Limpar() override;
  void DefinirURL() override;
  std::string ModeloServico() const override;
  std::string UFServico() const override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override;
  std::string PrefixoArquivo() override;
  bool RequisicaoIdempotente() const override { return false; }

private:
  IAssinadorServico& m_assinador;
  std::function<std::string(const std::string&)> m_caminho;
};

} // namespace dfe::cte
