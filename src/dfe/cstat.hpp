#pragma once
// What a protocol's cStat says of the document it answers for.

namespace dfe {

// The document is authorised: cStat 100, or 150 (authorised late).
constexpr bool cstat_confirmado(int cStat) {
  return cStat == 100 || cStat == 150;
}

// The document has its final answer: authorised (100, 150) or its use
// denied (110, 301, 302).
constexpr bool cstat_processado(int cStat) {
  return cstat_confirmado(cStat) || cStat == 110 || cStat == 301 || cStat == 302;
}

} // namespace dfe
