/*
 * Builds the CT-e configuration from a CT-e general section and a CT-e files section, and turns
 * the chosen model into its numeric code.
 */
#include "dfe/cte/cte_configuracoes.hpp"

namespace dfe::cte {

int TGeralConfCTe::ModeloDFCodigo() const {
  return std::stoi(std::string(Codigo(m_modeloDF)));
}

TConfiguracoesCTe::TConfiguracoesCTe(TDFeSSL& ssl) : TConfiguracoes(ssl, "CTe") {
  Inicializar(std::make_unique<TGeralConfCTe>(ssl),
              std::make_unique<TArquivosConfCTe>(WebServices()));
  WebServices().SetNomeRecurso("CTeServicos");
}

} // namespace dfe::cte
