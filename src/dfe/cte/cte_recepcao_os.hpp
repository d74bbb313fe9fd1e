#pragma once
// The CT-e OS (model 67) reception: synchronous, one CTeOS element per call
// in cteDadosMsg (service CTeRecepcaoOS, method cteRecepcaoOS), answered by
// retCTeOS with the document's protocol, which is applied to the loaded
// document as a receipt query's protocol is (processed wrapper cteOSProc).

#include "dfe/lote_servicos.hpp"

namespace dfe::cte {

// The state, address, single sending and save-failure rules are those of the
// batch reception it derives from; what differs is the message and the answer.
class TCTeRecepcaoOS : public TRecepcaoDFe {
public:
  TCTeRecepcaoOS(ws::IEngineWebService& engine, const TDescricaoLote& descricao,
                 IDocumentosLote& documentos);
  std::string NomeClasse() const override { return "TCTeRecepcaoOS"; }

  // The answer (retCTeOS).
  std::string versao;
  int tpAmb = 0;
  int cUF = 0;
  std::string verAplic;
  int cStatRetorno = 0;
  std::string xMotivoRetorno;
  TProtDFe Protocolo; // empty when the answer carries none

  // The document's outcome: the protocol's cStat and xMotivo, or the
  // answer's when it carries no protocol.
  int cStat = 0;
  std::string xMotivo;

protected:
  void Limpar() override;
  std::string ModeloServico() const override { return "CTeOS"; }
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // Reads retCTeOS and applies its protocol; true when the document was
  // authorized (100 or 150).
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override;

private:
  void LerRetorno();
};

} // namespace dfe::cte
