/*
 * Defines the fixed descriptors that the generic batch and synchronous reception services read to
 * reach the CT-e web services. Each descriptor is a function-local static. It is built once, on
 * the first call, and returned by reference, so all callers share it. DescricaoLoteCTe covers
 * batch sending and fetching its result. DescricaoRecepcaoOS covers the synchronous CT-e OS before
 * 4.00. DescricaoRecepcao400 picks one of four layout-4.00 descriptors, all built by sincrona_400.
 */
#include "dfe/cte/cte_envio.hpp"

#include "dfe/cte/messages.hpp"

namespace dfe::cte {

const TDescricaoLote& DescricaoLoteCTe() {
  // The fields are positional and must follow TDescricaoLote's order. The braced list names every
  // result element that the reception answer may use.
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

namespace {
TDescricaoSincrona sincrona_400(std::string_view classe, std::string_view modelo,
                                std::string_view layout, std::string_view elemento,
                                std::string_view servico, std::string_view acao,
                                std::string_view resultado, std::string_view retorno,
                                std::string_view erro, bool sem_svc = false) {
  // Each 4.00 service gets a single result element.
  TDescricaoSincrona d{classe,   modelo, layout, elemento, servico,
                       acao,     {resultado}, retorno, true, true,
                       msg::k_max_documentos_sinc, msg::k_documento_sem_servico, erro};
  // The version and the missing-address message are set after construction, so they stay outside
  // the positional list.
  d.Versao = 4.0;
  d.MensagemSemVersao = msg::k_sem_endereco_400;
  // Since NT 2025.001 the GTV-e has no SVC contingency (its tpEmis is 1 or 2).
  d.SemContingenciaSVC = sem_svc;
  return d;
}
} // namespace

const TDescricaoSincrona& DescricaoRecepcao400(TTipoDocumentoCTe tipo) {
  static const TDescricaoSincrona cte =
      sincrona_400("TCTeRecepcaoSinc", "CTe", "CTeRecepcaoSinc", "CTe", "CTeRecepcaoSincV4",
                   "/cteRecepcao", "cteRecepcaoResult", "retCTe", msg::k_envio_sinc_inoperante);
  static const TDescricaoSincrona os =
      sincrona_400("TCTeRecepcaoOSV4", "CTeOS", "CTeRecepcaoOS", "CTeOS", "CTeRecepcaoOSV4",
                   "/cteRecepcaoOS", "cteRecepcaoOSResult", "retCTeOS",
                   msg::k_envio_os_400_inoperante);
  static const TDescricaoSincrona gtve = sincrona_400(
      "TCTeRecepcaoGTVe", "GTVe", "CTeRecepcaoGTVe", "GTVe", "CTeRecepcaoGTVeV4",
      "/cteRecepcaoGTVe", "cteRecepcaoGTVeResult", "retGTVe", msg::k_envio_gtve_inoperante, true);
  static const TDescricaoSincrona simp =
      sincrona_400("TCTeRecepcaoSimp", "CTe", "CTeRecepcaoSimp", "CTeSimp", "CTeRecepcaoSimpV4",
                   "/cteRecepcaoSimp", "cteRecepcaoSimpResult", "retCTeSimp",
                   msg::k_envio_simp_inoperante);
  switch (tipo) {
  case TTipoDocumentoCTe::tdCTeOS:
    return os;
  case TTipoDocumentoCTe::tdGTVe:
    return gtve;
  case TTipoDocumentoCTe::tdCTeSimp:
    return simp;
  default:
    // Any type other than the three above gets the normal CT-e descriptor.
    return cte;
  }
}

} // namespace dfe::cte
