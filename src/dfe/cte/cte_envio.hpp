#pragma once
// What tells the CT-e batch transmission apart (enviCTe, CteRecepcao,
// CteRetRecepcao, protCTe, 50 documents, 500 Kbytes), and the synchronous
// CT-e OS reception (CTeOS alone in cteDadosMsg, answered by retCTeOS).

#include "dfe/recepcao_sincrona.hpp"

namespace dfe::cte {

const TDescricaoLote& DescricaoLoteCTe();
const TDescricaoSincrona& DescricaoRecepcaoOS();

} // namespace dfe::cte
