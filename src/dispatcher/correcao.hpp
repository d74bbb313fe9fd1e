#pragma once
// The correction-letter adapter: the program's own list of corrections
// (TCorrecoes, received over HTTP) becomes the CT-e engine's
// correction-letter event (110110), so that the dispatcher and the HTTP
// layer never build the engine's event records themselves.

#include <string>
#include <vector>

namespace dfe::cte {
class TEventoCTe;
struct TInfEventoCollectionItem;
struct TCTe;
} // namespace dfe::cte

namespace dispatcher {

// One correction: the group holding the field, the field's tag, the new value.
struct TCorrecao {
  std::string GrupoAlterado;
  std::string CampoAlterado;
  std::string ValorAlterado;
};

using TCorrecoes = std::vector<TCorrecao>;

// Appends a correction-letter event to `eventos` for `cte` and returns it:
// key = the digits of infCte/@Id, CNPJ = the emitter's (its CPF when it has
// no CNPJ), date-time now, sequence `nSeqEvento`, no correction yet.
dfe::cte::TInfEventoCollectionItem& AdicionarEventoCCe(dfe::cte::TEventoCTe& eventos,
                                                       const dfe::cte::TCTe& cte, int nSeqEvento);

// Appends `correcao` to the event's infCorrecao with accents removed from
// its three texts, numbered by its position (1 for the first). Checks nothing.
void AdicionarCorrecao(dfe::cte::TInfEventoCollectionItem& evento, const TCorrecao& correcao);

// The correction-letter request of the HTTP API, read from its JSON body.
struct TPedidoCartaCorrecao {
  int nSeqEvento = 0;
  std::string Cte; // the CT-e XML, decoded from Base64
  TCorrecoes Correcoes;
};

// Reads the JSON object of `corpo` (UTF-8; a body that is not valid UTF-8 is
// read as Windows-1252). Keys are found without regard to case; a missing
// key reads as 0, empty text or an empty list; "nSeqEvento" may be a number
// or a string holding an integer. Each element of "correcoes" is an array
// of three strings (group, field, value). Throws std::runtime_error when
// the body is not a JSON object or an element of "correcoes" is not an
// array of at least three strings.
TPedidoCartaCorrecao LerPedidoCartaCorrecao(const std::string& corpo);

} // namespace dispatcher
