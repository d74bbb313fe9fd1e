#pragma once
// The engines' failure type. Header-only, so that the lower engine libraries
// (dfe_xml, dfe_crypto, dfe_ws) raise it without linking the engine base.

#include <stdexcept>

namespace dfe {

// Every engine failure; what() is the message shown to the user. The model
// engines derive their own kinds (ECTeException, EMDFeException, ENFeException).
struct EDFeException : std::runtime_error {
  using std::runtime_error::runtime_error;
};

} // namespace dfe
