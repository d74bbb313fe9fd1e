#pragma once
// The transmission steps the document commands share.

#include <string>

namespace dispatcher {

// The batch number of a transmission: the local time "yyyymmddhhnnss"
// followed by one pseudo-random digit from 0 to 8 (15 digits). The
// generator is seeded once per process; safe to call from any thread.
// With a node number set (DefinirNoLote), the number is that node's two
// digits followed by "yymmddhhnnss" and the digit, so that nodes sharing an
// emitter never give out the same number.
std::string NovoNumeroLote();

// This node's number, 1 to 99; 0 (the default) for none. Set once at start.
void DefinirNoLote(int no);

} // namespace dispatcher
