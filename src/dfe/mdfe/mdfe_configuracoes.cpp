/*
 * Builds the MDF-e configuration: its general and file sections and the web-service resource name.
 */
#include "dfe/mdfe/mdfe_configuracoes.hpp"

namespace dfe::mdfe {

TConfiguracoesMDFe::TConfiguracoesMDFe(TDFeSSL& ssl) : TConfiguracoes(ssl, "MDFe") {
  Inicializar(std::make_unique<TGeralConfMDFe>(ssl),
              std::make_unique<TArquivosConfMDFe>(WebServices()));
  WebServices().SetNomeRecurso("MDFeServicos");
}

} // namespace dfe::mdfe
