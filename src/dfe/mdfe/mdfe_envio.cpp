/*
 * Holds the fixed descriptions that the shared batch and synchronous reception code uses for
 * MDF-e: service names, elements, answer elements, the size limit, document limits and messages.
 * Each is a function-local static, created once on first use.
 */
#include "dfe/mdfe/mdfe_envio.hpp"

#include "dfe/messages.hpp"
#include "dfe/mdfe/messages.hpp"

namespace dfe::mdfe {

const TDescricaoLote& DescricaoLoteMDFe() {
  // 1048576 bytes is the 1024 Kbyte size limit; the 1 further down caps a batch at one document.
  static const TDescricaoLote d{
      "MDFe",
      "TMDFeRecepcao",
      "TMDFeRetRecepcao",
      "MDFeRecepcao",
      "MDFeRetRecepcao",
      "enviMDFe",
      "MDFe",
      "MDFeRecepcao",
      "/mdfeRecepcaoLote",
      {"mdfeRecepcaoLoteResult", "mdfeRecepcaoResult"},
      "MDFeRetRecepcao",
      "/mdfeRetRecepcao",
      "mdfeRetRecepcaoResult",
      1048576,
      msg::k_tamanho,
      false,
      {100},
      msg::k_nao_confirmados,
      1,
      msg::k_nenhum_documento,
      msg::k_max_documentos,
      msg::k_ambiente_diferente,
      msg::k_envio_inoperante,
      msg::k_retorno_inoperante,
  };
  return d;
}

const TDescricaoSincrona& DescricaoRecepcaoSinc() {
  // The synchronous reception is answered by "retMDFe" in place of a batch receipt.
  static const TDescricaoSincrona d{
      "TMDFeRecepcaoSinc",
      "MDFe",
      "MDFeRecepcaoSinc",
      "MDFe",
      "MDFeRecepcaoSinc",
      "/mdfeRecepcao",
      {"mdfeRecepcaoResult"},
      "retMDFe",
      true,
      true,
      msg::k_max_documentos,
      dfe::msg::k_elemento_fora_do_lote,
      msg::k_envio_sinc_inoperante,
  };
  return d;
}

} // namespace dfe::mdfe
