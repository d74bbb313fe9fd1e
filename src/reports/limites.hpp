#pragma once
// What a print takes from a document: every text cut to its layout's
// maximum length before layout, so that a document of any size lays out in
// bounded memory and pages; and the bound on pages per PDF.

#include "dfe/cte/model/generated/cte_model.hpp"
#include "dfe/mdfe/model/generated/mdfe_model.hpp"

#include <cstddef>

namespace reports {

struct TEventoCTeImpressao;

// Most pages one PDF may have; TReport::Render refuses a longer report.
inline constexpr std::size_t k_max_paginas = 500;

// A copy of `cte` / `mdfe` with every text at most its schema's length
// (the generated `limitar` of its layout, plus the QR code text and the
// protocol fields).
dfe::cte::TCTe CTeParaImpressao(const dfe::cte::TCTe& cte);
dfe::mdfe::TMDFe MDFeParaImpressao(const dfe::mdfe::TMDFe& mdfe);
// Cuts the texts of a CT-e event to the lengths of the event layouts.
void LimitarEvento(TEventoCTeImpressao& evento);

} // namespace reports
