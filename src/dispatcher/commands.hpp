#pragma once
// The dispatcher's two command tables. Each group of handlers lives in its
// own file (commands_general.cpp, ...) and declares its handlers here; the
// rows are in command_table.cpp.

#include "dispatcher/dispatcher.hpp"
#include "dispatcher/entrada_comando.hpp"

#include <functional>
#include <span>
#include <string_view>

namespace dispatcher {

using THandler = void (*)(TDispatcher& dispatcher, const TEntradaComando& entrada);

struct TComando {
  std::string_view nome;
  THandler handler;
};

// The command-line table (RunCommand) and the HTTP document table (RunDocumentCommand).
std::span<const TComando> ComandosLinha();
std::span<const TComando> ComandosDocumento();
// The handler named `nome` (exact, case-sensitive), or nullptr.
THandler BuscarComando(std::span<const TComando> tabela, std::string_view nome);

// Runs `comando` and turns its failure into fields: EFalhaValidacao gives
// "cStat" -1 and "xMotivo" = Detalhe; ERejeicaoSefaz "cStat" and "xMotivo";
// any other failure is logged at ERROR and gives "Error" = its message.
// Fields set before the failure stay.
void MapearFalhas(IResponse& response, const std::function<void()>& comando);

// --- General commands (commands_general.cpp) ---
// Sets "Versao" to the program's version (four numbers joined by dots).
void Versao(TDispatcher& dispatcher, const TEntradaComando& entrada);

} // namespace dispatcher
