/*
 * Answers the version command with the build's SEFAZ_VERSION value.
 */
#include "dispatcher/commands.hpp"
#include "dispatcher/messages.hpp"

namespace dispatcher {

void Versao(TDispatcher& dispatcher, const TEntradaComando&) {
  dispatcher.Response().SetValue(msg::k_campo_versao, SEFAZ_VERSION);
}

} // namespace dispatcher
