#pragma once
// What tells the MDF-e batch transmission apart (enviMDFe, MDFeRecepcao,
// MDFeRetRecepcao, protMDFe, one manifest, 1024 Kbytes).

#include "dfe/lote_servicos.hpp"

namespace dfe::mdfe {

const TDescricaoLote& DescricaoLoteMDFe();

} // namespace dfe::mdfe
