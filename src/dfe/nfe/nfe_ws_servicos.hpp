#pragma once
// The NF-e engine's query services (status, situation, registry), its
// document collection, and ConsultarDocumentos.

#include "dfe/nfe/nfe_notas_fiscais.hpp"
#include "dfe/ws/adaptador_engine.hpp"
#include "dfe/ws/descricoes.hpp"

namespace dfe::nfe {

class TNFeEngine;

class TWebServicesNFe {
public:
  explicit TWebServicesNFe(TNFeEngine& engine);

  ws::TAdaptadorEngine& Adaptador() { return m_adaptador; }
  TNotasFiscais NotasFiscais;

  // Runs the situation query for `chave` (after emptying the collection) or,
  // with an empty key, once for each loaded document. Fails through
  // GerarErro when there is neither. Always true: the outcome is in Consulta.
  bool ConsultarDocumentos(const std::string& chave, bool extrair_eventos = false);

private:
  ws::TAdaptadorEngine m_adaptador;

public:
  ws::TStatusServico StatusServico;
  ws::TConsultaSituacao Consulta;
  ws::TConsultaCadastro ConsultaCadastro;
};

// The section place of the NF-e services for an emission form: "SVC-AN",
// "SVC-RS", or empty (the configured UF).
std::string UFContingenciaNFe(TTipoEmissao forma);

} // namespace dfe::nfe
