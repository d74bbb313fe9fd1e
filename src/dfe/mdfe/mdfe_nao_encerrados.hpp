#pragma once
// The MDF-e service listing the manifests an emitter has not closed yet
// (consMDFeNaoEnc).

#include "dfe/mdfe/cons_nao_enc.hpp"
#include "dfe/ws/dfe_web_service.hpp"

namespace dfe::mdfe {

class TMDFeConsultaMDFeNaoEnc : public ws::TDFeWebService {
public:
  explicit TMDFeConsultaMDFeNaoEnc(ws::IEngineWebService& engine);
  std::string NomeClasse() const override { return "TMDFeConsultaMDFeNaoEnc"; }

  std::string CNPJCPF; // input: the emitter's CNPJ or CPF

  std::string versao;
  int tpAmb = 0;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::vector<TRetInfMDFeCollectionItem> InfMDFe;

protected:
  void Limpar() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override;
};

} // namespace dfe::mdfe
