#pragma once
// What tells the CT-e batch transmission apart (enviCTe, CteRecepcao,
// CteRetRecepcao, protCTe, 50 documents, 500 Kbytes), and the synchronous
// CT-e OS reception (CTeOS alone in cteDadosMsg, answered by retCTeOS).

#include "dfe/cte/model/cte_leiaute.hpp"
#include "dfe/recepcao_sincrona.hpp"

namespace dfe::cte {

const TDescricaoLote& DescricaoLoteCTe();
const TDescricaoSincrona& DescricaoRecepcaoOS();
// The 4.00 reception of each document kind: CTe -> CTeRecepcaoSinc (retCTe),
// CTeOS -> CTeRecepcaoOS 4.00 (retCTeOS), GTVe -> CTeRecepcaoGTVe (retGTVe),
// CTeSimp -> CTeRecepcaoSimp (retCTeSimp); GZip + Base64, no SOAP header.
const TDescricaoSincrona& DescricaoRecepcao400(TTipoDocumentoCTe tipo);

} // namespace dfe::cte
