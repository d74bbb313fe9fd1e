#pragma once
// The service-status query (consStatServ*), one class for the three models:
// each model gives its row of TDescricaoStatus.

#include "dfe/ws/dfe_web_service.hpp"

#include <vector>

namespace dfe::ws {

struct TDescricaoStatus {
  std::string_view NomeClasse;                     // "TCTeStatusServico"
  std::string_view Layout;                         // "CTeStatusServico"
  std::string_view ElementoPedido;                 // "consStatServCte"
  std::string_view ElementoRetorno;                // "retConsStatServCte"
  bool CUFNoPedido = false;                        // NF-e: cUF after tpAmb
  std::string_view SufixoServico;                  // "CteStatusServico"
  std::string_view SufixoAcao;                     // "/cteStatusServicoCT"
  std::vector<std::string_view> ElementosResposta; // first found wins
  std::vector<int> Sucesso;                        // cStat values that mean success
  bool CorrigirHorarioSVRS = false;                // NF-e
};

class TStatusServico : public TDFeWebService {
public:
  TStatusServico(IEngineWebService& engine, const TModeloWS& modelo, TDescricaoStatus descricao);
  std::string NomeClasse() const override { return std::string(m_descricao.NomeClasse); }

  // The layout version asked of the address table (0: the engine's), and
  // whether the request goes without SOAP header (the CT-e 4.00 services).
  double Versao = 0;
  bool SemCabecalho = false;

  // Outputs, from the answer (tpAmb and cUF hold the configuration before a call).
  std::string versao;
  int tpAmb = 0;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  util::TDateTime dhRecbto = 0;
  int tMed = 0;
  util::TDateTime dhRetorno = 0;
  std::string xObs;

protected:
  void PrepararServico() override;
  double VersaoServico() const override { return Versao > 0 ? Versao : TDFeWebService::VersaoServico(); }
  void Limpar() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override;

private:
  TDescricaoStatus m_descricao;
};

} // namespace dfe::ws
