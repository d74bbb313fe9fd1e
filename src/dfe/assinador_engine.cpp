/*
 * Hands signing and schema validation to the engine's certificate facade, putting the engine's
 * schema folder in front of the schema name.
 */
#include "dfe/assinador_engine.hpp"

namespace dfe {

std::string TAssinadorEngine::Assinar(const std::string& xml, const std::string& elemento_documento,
                                      const std::string& elemento_assinado) {
  return m_engine.SSL().Assinar(xml, elemento_documento, elemento_assinado);
}

TResultadoSchema TAssinadorEngine::Validar(const std::string& xml, const std::string& schema) {
  const auto r = m_engine.SSL().Validar(xml, m_engine.Configuracoes().Arquivos().PathSchemas() + schema);
  // Copies the facade's result, its errors going into erros.
  return {r.ok, r.errors};
}

} // namespace dfe
