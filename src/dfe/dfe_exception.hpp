#pragma once
// The engines' failures, and the design class name that handlers print as
// "class name - message". Header-only, so that the lower engine libraries
// (dfe_xml, dfe_crypto, dfe_ws) raise them without linking the engine base.

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

namespace dfe {

// Root of the system's own exceptions: `what()` is the message, ClassName()
// the design's class name (never a mangled C++ name).
struct ENamedException : std::runtime_error {
  using std::runtime_error::runtime_error;
  virtual const char* ClassName() const noexcept = 0;
};

// Every engine failure (configuration, certificate, signature, web service);
// what() is the message shown to the user.
struct EDFeException : ENamedException {
  using ENamedException::ENamedException;
  const char* ClassName() const noexcept override { return "EDFeException"; }
};

struct ECTeException : EDFeException {
  using EDFeException::EDFeException;
  const char* ClassName() const noexcept override { return "ECTeException"; }
};

struct EMDFeException : EDFeException {
  using EDFeException::EDFeException;
  const char* ClassName() const noexcept override { return "EMDFeException"; }
};

struct ENFeException : EDFeException {
  using EDFeException::EDFeException;
  const char* ClassName() const noexcept override { return "ENFeException"; }
};

// SEFAZ answered and refused: `CStat` and `XMotivo` are its status and
// reason; the message is `mensagem` (the service's own account, the
// documents not confirmed included), `XMotivo` when not given. Raised by the
// engines where the answer is read, never inferred afterwards from a
// service's leftover fields.
struct ERejeicaoSefaz : EDFeException {
  ERejeicaoSefaz(int cStat, std::string xMotivo) : ERejeicaoSefaz(cStat, xMotivo, xMotivo) {}
  ERejeicaoSefaz(int cStat, std::string xMotivo, const std::string& mensagem)
      : EDFeException(mensagem), CStat(cStat), XMotivo(std::move(xMotivo)) {}
  const char* ClassName() const noexcept override { return "ERejeicaoSefaz"; }
  int CStat;
  std::string XMotivo;
};

// The class name to print for `e`: ClassName() for the system's exceptions,
// the demangled C++ type name for any other. Never throws.
std::string ClassNameOf(const std::exception& e);

// --- Inline implementations ---

inline std::string ClassNameOf(const std::exception& e) {
  if (const auto* named = dynamic_cast<const ENamedException*>(&e))
    return named->ClassName();
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

} // namespace dfe
