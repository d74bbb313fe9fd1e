#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"

namespace dfe::cte {

TCTeEngine::TCTeEngine() {
  Inicializar(std::make_unique<TConfiguracoesCTe>(SSL()));
}

TCTeEngine::~TCTeEngine() = default;

std::string TCTeEngine::NomeModeloDFe() const {
  switch (Configuracoes().Geral().ModeloDF()) {
  case TModeloCTe::moCTeOS:
    return "CTeOS";
  case TModeloCTe::moGTVe:
    return "GTVe";
  default:
    return "CTe";
  }
}

std::string TCTeEngine::NamespaceDFe() const {
  return "http://www.portalfiscal.inf.br/cte";
}

std::string TCTeEngine::CaminhoCTe(util::TDateTime data, const std::string& cnpj,
                                   const std::string& ie, int modelo) {
  std::string literal;
  switch (modelo) {
  case 57:
    literal = "CTe";
    break;
  case 64:
    literal = "GTVe";
    break;
  case 67:
    literal = "CTeOS";
    break;
  default:
    literal = NomeModeloDFe();
  }
  return MontarCaminho(Configuracoes().Arquivos().PathCTe(), literal, cnpj, ie, data, literal);
}

std::string TCTeEngine::CaminhoInutilizacao(const std::string& cnpj, const std::string& ie) {
  return MontarCaminho(Configuracoes().Arquivos().PathInu(), "Inu", cnpj, ie, 0, "");
}

} // namespace dfe::cte
