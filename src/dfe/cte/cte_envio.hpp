#pragma once
// What tells the CT-e batch transmission apart (enviCTe, CteRecepcao,
// CteRetRecepcao, protCTe, 50 documents, 500 Kbytes).

#include "dfe/lote_servicos.hpp"

namespace dfe::cte {

const TDescricaoLote& DescricaoLoteCTe();

} // namespace dfe::cte
