#pragma once
// The CT-e OS (model 67) reception: synchronous, one CTeOS element per call
// in cteDadosMsg (service CTeRecepcaoOS, method cteRecepcaoOS), answered by
// retCTeOS with the document's protocol, which is applied to the loaded
// document as a receipt query's protocol is (processed wrapper cteOSProc).

#include "dfe/lote_servicos.hpp"

namespace dfe::cte {

class TCTeRecepcaoOS : public ws::TDFeWebService {
public:
  TCTeRecepcaoOS(ws::IEngineWebService& engine, const TDescricaoLote& descricao,
                 IDocumentosLote& documentos);
  std::string NomeClasse() const override { return "TCTeRecepcaoOS"; }

  std::string Lote; // input: names the exchange files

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
  void DefinirURL() override;
  std::string ModeloServico() const override { return "CTeOS"; }
  std::string UFServico() const override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  // Reads retCTeOS and applies its protocol; true when the document was
  // authorized (100 or 150).
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override;
  std::string PrefixoArquivo() override { return Lote; }
  bool AdiaFalhaGravacao() const override { return true; }
  // A reception changes state at the authority: sent once, and a lost
  // answer names the key to query.
  bool RequisicaoIdempotente() const override { return false; }
  std::string ChavesDoPedido() const override;

private:
  void LerRetorno();

  const TDescricaoLote& m_descricao;
  IDocumentosLote& m_documentos;
};

} // namespace dfe::cte
