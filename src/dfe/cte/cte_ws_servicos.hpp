#pragma once
// The CT-e engine's query services: status, situation and registry, and the
// engine's documents as the services see them.

#include "dfe/colecao_servicos.hpp"
#include "dfe/cte/conhecimentos.hpp"
#include "dfe/ws/adaptador_engine.hpp"
#include "dfe/ws/descricoes.hpp"

namespace dfe::cte {

class TCTeEngine;

// What the services need to know of a CT-e.
struct TModeloColecaoCTe {
  static TCTe& Documento(Conhecimento& c) { return c.CTe; }
  static TProcCTe& Protocolo(TCTe& cte) { return cte.procCTe; }
  static const TProcCTe& Protocolo(const TCTe& cte) { return cte.procCTe; }
  static int Numero(const TCTe& cte) { return cte.ide.nCT; }
  static std::string GerarProc(std::string_view xml, std::string_view protocolo,
                               std::string_view versao) {
    return TProcCTe::GerarXml(xml, protocolo, versao);
  }
  static bool SalvarApenasProcessados(TCTeEngine& engine);
  static void SetChave(TProcCTe& proc, const std::string& chave) { proc.chCTe = chave; }
  // The wrapper and its schema follow the document's kind and layout
  // (cteProc, cteOSProc, GTVeProc, cteSimpProc; procCTe_v4.00.xsd ...).
  static std::string ElementoProc(const TCTe& cte);
  static std::string SchemaProc(const TCTe& cte);
  static double Versao(const TCTe& cte) { return cte.infCte.versao; }
  // Where the document of `chave` is kept under its standard name.
  static std::string ArquivoPadrao(TCTeEngine& engine, const std::string& chave);
};
using TDocumentosCTe = TColecaoServicos<TCTeEngine, TConhecimentos, TModeloColecaoCTe>;

class TWebServicesCTe {
public:
  explicit TWebServicesCTe(TCTeEngine& engine);

  ws::TAdaptadorEngine& Adaptador() { return m_adaptador; }
  // The engine's collection, as the transmission and the situation query see it.
  TDocumentosCTe& Documentos() { return m_documentos; }

private:
  ws::TAdaptadorEngine m_adaptador;
  TDocumentosCTe m_documentos;

public:
  ws::TStatusServico StatusServico;
  // The 4.00 status service (VersaoCTe 4.00).
  ws::TStatusServico StatusServicoV4;
  ws::TConsultaSituacao Consulta;
  ws::TConsultaCadastro ConsultaCadastro;
};

// The CT-e layout Geral.VersaoDF sets (2.0, 3.0, 4.0): what the services
// without a document of their own speak.
double VersaoLeiauteCTe(TCTeEngine& engine);

// Gives `consulta` the 4.00 layout (consSitCTe 4.00 to CTeConsultaV4),
// chosen per call by the queried document's layout, else by Geral.VersaoDF.
void LeiautesSituacaoCTe(ws::TConsultaSituacao& consulta, TCTeEngine& engine);

// The section place of the CT-e services for an emission form: "SVC-RS",
// "SVC-SP", "SVC-AN", or empty (the configured UF).
std::string UFContingenciaCTe(TTipoEmissao forma);

} // namespace dfe::cte
