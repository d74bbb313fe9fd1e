#include "dfe/cte/cte_envio.hpp"

#include "dfe/cte/messages.hpp"

namespace dfe::cte {

const TDescricaoLote& DescricaoLoteCTe() {
  static const TDescricaoLote d{
      "CTe",
      "TCTeRecepcao",
      "TCTeRetRecepcao",
      "CTeRecepcao",
      "CTeRetRecepcao",
      "enviCTe",
      "CTe",
      "CteRecepcao",
      "/cteRecepcaoLote",
      {"cteRecepcaoLoteResult", "cteRecepcaoOSResult", "cteOSRecepcaoResult",
       "cteRecepcaoOSCTResult", "cteRecepcaoSincResult", "CTeRecepcaoGTVeResult"},
      "CteRetRecepcao",
      "/cteRetRecepcao",
      "cteRetRecepcaoResult",
      512000,
      msg::k_tamanho,
      true,
      {100, 110, 150, 301},
      msg::k_nao_confirmados,
      50,
      msg::k_nenhum_documento,
      msg::k_max_documentos,
      msg::k_ambiente_diferente,
      msg::k_envio_inoperante,
      msg::k_retorno_inoperante,
  };
  return d;
}

const TDescricaoSincrona& DescricaoRecepcaoOS() {
  static const TDescricaoSincrona d{
      "TCTeRecepcaoOS",
      "CTeOS",
      "CTeRecepcaoOS",
      "CTeOS",
      "CteRecepcaoOS",
      "/cteRecepcaoOS",
      {"cteRecepcaoOSResult", "cteOSRecepcaoResult"},
      "retCTeOS",
      false,
      false,
      msg::k_max_documentos_os,
      msg::k_documento_sem_servico,
      msg::k_envio_os_inoperante,
  };
  return d;
}

} // namespace dfe::cte
