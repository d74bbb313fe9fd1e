#pragma once
// IAssinadorServico over an engine's certificate facade: signs with the
// configured certificate and validates against the engine's schema folder
// (Arquivos.PathSchemas, which names the model's own folder).

#include "dfe/assinador_servico.hpp"
#include "dfe/dfe_engine.hpp"

namespace dfe {

class TAssinadorEngine : public IAssinadorServico {
public:
  explicit TAssinadorEngine(TDFeEngine& engine) : m_engine(engine) {}
  std::string Assinar(const std::string& xml, const std::string& elemento_documento,
                      const std::string& elemento_assinado) override;
  TResultadoSchema Validar(const std::string& xml, const std::string& schema) override;

private:
  TDFeEngine& m_engine;
};

} // namespace dfe
