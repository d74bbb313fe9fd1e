/*
 * Builds the dispatcher's exception messages from the msg patterns with fmt.
 */
#include "dispatcher/exceptions.hpp"

#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/messages.hpp"

#include <fmt/format.h>

namespace dispatcher {

EFalhaValidacao::EFalhaValidacao(const std::string& message, std::string detalhe)
    : dfe::ENamedException(message), Detalhe(std::move(detalhe)) {}

// Delegates with a message built from the model name and id, for example "Falha ao validar mCTe id
// 0" for a document whose id was never set.
EFalhaValidacao::EFalhaValidacao(const IDocumentoFiscal& documento, std::string detalhe)
    : EFalhaValidacao(fmt::format(fmt::runtime(msg::k_falha_ao_validar), documento.GetNomeModelo(),
                                  documento.GetId()),
                      std::move(detalhe)) {}

EListIndexError::EListIndexError(std::size_t index)
    : dfe::ENamedException(fmt::format(fmt::runtime(msg::k_list_index_out_of_bounds), index)) {}

} // namespace dispatcher
