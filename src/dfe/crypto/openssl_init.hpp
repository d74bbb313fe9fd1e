#pragma once
// Process-wide set-up of OpenSSL.

namespace dfe::crypto {

// Loads OpenSSL's default provider and its legacy provider (so that PKCS#12
// files encrypted with RC2 or 3DES open) and the error texts. Runs once per
// process; later calls do nothing. Call it from main before any thread starts;
// the library also calls it on first use. Throws EDFeException "Erro ao
// carregar bibliotecas do OpenSSL" when a provider cannot be loaded.
void InitializeLibraries();

} // namespace dfe::crypto
