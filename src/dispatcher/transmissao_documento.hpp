#pragma once
// The transmission steps the document commands share.

#include <string>

namespace dispatcher {

// The batch number of a transmission: the local time "yyyymmddhhnnss"
// followed by one pseudo-random digit from 0 to 8 (15 digits). The
// generator is seeded once per process; safe to call from any thread.
std::string NovoNumeroLote();

} // namespace dispatcher
