/*
 * Builds the NF-e configuration with its general and files sections and sets the web-service
 * resource name.
 */
#include "dfe/nfe/nfe_configuracoes.hpp"

namespace dfe::nfe {

TConfiguracoesNFe::TConfiguracoesNFe(TDFeSSL& ssl) : TConfiguracoes(ssl, "NFe") {
  Inicializar(std::make_unique<TGeralConfNFe>(ssl),
              std::make_unique<TArquivosConfNFe>(WebServices()));
  // This resource name is set after Inicializar.
  WebServices().SetNomeRecurso("NFeServicos");
}

} // namespace dfe::nfe
