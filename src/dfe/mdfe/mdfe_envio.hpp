#pragma once
// What tells the MDF-e batch transmission apart (enviMDFe, MDFeRecepcao,
// MDFeRetRecepcao, protMDFe, one manifest, 1024 Kbytes), and the synchronous
// reception (MDFeRecepcaoSinc: the MDFe alone, GZip + Base64, no SOAP header,
// answered by retMDFe).

#include "dfe/recepcao_sincrona.hpp"

namespace dfe::mdfe {

const TDescricaoLote& DescricaoLoteMDFe();
const TDescricaoSincrona& DescricaoRecepcaoSinc();

} // namespace dfe::mdfe
