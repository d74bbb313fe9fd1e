#pragma once
// The MDF-e engine's query services: status and situation.

#include "dfe/ws/adaptador_engine.hpp"
#include "dfe/ws/descricoes.hpp"

namespace dfe::mdfe {

class TMDFeEngine;

class TWebServicesMDFe {
public:
  explicit TWebServicesMDFe(TMDFeEngine& engine);

  ws::TAdaptadorEngine& Adaptador() { return m_adaptador; }

private:
  ws::TAdaptadorEngine m_adaptador;

public:
  ws::TStatusServico StatusServico;
  ws::TConsultaSituacao Consulta;
};

} // namespace dfe::mdfe
