#pragma once
// The MDF-e engine's query services: status and situation, and the
// engine's manifests as the services see them.

#include "dfe/colecao_servicos.hpp"
#include "dfe/mdfe/manifestos.hpp"
#include "dfe/ws/adaptador_engine.hpp"
#include "dfe/ws/descricoes.hpp"

namespace dfe::mdfe {

class TMDFeEngine;

// What the services need to know of an MDF-e.
struct TModeloColecaoMDFe {
  static TMDFe& Documento(Manifesto& m) { return m.MDFe; }
  static TProcMDFe& Protocolo(TMDFe& mdfe) { return mdfe.procMDFe; }
  static const TProcMDFe& Protocolo(const TMDFe& mdfe) { return mdfe.procMDFe; }
  static int Numero(const TMDFe& mdfe) { return mdfe.ide.nMDF; }
  static std::string GerarProc(std::string_view xml, std::string_view protocolo,
                               std::string_view versao) {
    return TProcMDFe::GerarXml(xml, protocolo, versao);
  }
  static bool SalvarApenasProcessados(TMDFeEngine& engine);
  static void SetChave(TProcMDFe& proc, const std::string& chave) { proc.chMDFe = chave; }
  static std::string ElementoProc(const TMDFe&) { return "mdfeProc"; }
  static std::string SchemaProc(const TMDFe&) { return "procMDFe"; }
  static double Versao(const TMDFe& mdfe) { return mdfe.infMDFe.versao; }
  // Where the manifest of `chave` is kept under its standard name.
  static std::string ArquivoPadrao(TMDFeEngine& engine, const std::string& chave);
};
using TDocumentosMDFe = TColecaoServicos<TMDFeEngine, TManifestos, TModeloColecaoMDFe>;

class TWebServicesMDFe {
public:
  explicit TWebServicesMDFe(TMDFeEngine& engine);

  ws::TAdaptadorEngine& Adaptador() { return m_adaptador; }
  // The engine's manifests, as the transmission and the situation query see them.
  TDocumentosMDFe& Documentos() { return m_documentos; }

private:
  ws::TAdaptadorEngine m_adaptador;
  TDocumentosMDFe m_documentos;

public:
  ws::TStatusServico StatusServico;
  ws::TConsultaSituacao Consulta;
};

} // namespace dfe::mdfe
