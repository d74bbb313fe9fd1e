#pragma once
// The two failures by which commands report a SEFAZ outcome, and the
// failure of reading an absent positional argument.

#include "dfe/dfe_exception.hpp"

#include <string>

namespace dispatcher {

class IDocumentoFiscal;

// A document failed validation. The message is "Falha ao validar <model> id
// <id>"; `Detalhe` holds the validator's own text, which reaches the output.
class EFalhaValidacao : public dfe::ENamedException {
public:
  EFalhaValidacao(const std::string& message, std::string detalhe);
  EFalhaValidacao(const IDocumentoFiscal& documento, std::string detalhe);
  const char* ClassName() const noexcept override { return "EFalhaValidacao"; }
  std::string Detalhe;
};

// SEFAZ answered with a rejection status; the message is `XMotivo`. The
// engines raise it where they read the answer; commands raise it too.
using dfe::ERejeicaoSefaz;

// A setting that names a folder or file (emitter token, certificate serial)
// is not a single plain path component.
class ECaminhoInvalido : public dfe::ENamedException {
public:
  using dfe::ENamedException::ENamedException;
  const char* ClassName() const noexcept override { return "ECaminhoInvalido"; }
};

// A setting holds a value that is none of those it takes (VersaoCTe,
// ModoEnvioMDFe).
class EConfiguracaoInvalida : public dfe::ENamedException {
public:
  using dfe::ENamedException::ENamedException;
  const char* ClassName() const noexcept override { return "EConfiguracaoInvalida"; }
};

// Reading a position that the argument list does not have:
// "List index out of bounds (<index>)".
class EListIndexError : public dfe::ENamedException {
public:
  explicit EListIndexError(std::size_t index);
  const char* ClassName() const noexcept override { return "EListIndexError"; }
};

} // namespace dispatcher
