#pragma once
// The CT-e engine's query services: status, situation and registry.

#include "dfe/ws/adaptador_engine.hpp"
#include "dfe/ws/descricoes.hpp"

namespace dfe::cte {

class TCTeEngine;

class TWebServicesCTe {
public:
  explicit TWebServicesCTe(TCTeEngine& engine);

  ws::TAdaptadorEngine& Adaptador() { return m_adaptador; }

private:
  ws::TAdaptadorEngine m_adaptador;

public:
  ws::TStatusServico StatusServico;
  ws::TConsultaSituacao Consulta;
  ws::TConsultaCadastro ConsultaCadastro;
};

// The section place of the CT-e services for an emission form: "SVC-RS",
// "SVC-SP", "SVC-AN", or empty (the configured UF).
std::string UFContingenciaCTe(TTipoEmissao forma);

} // namespace dfe::cte
