#pragma once
// The HTTPS transport (libcurl), reached through a module loaded on the first
// exchange: the executable starts without libcurl and the two dozen libraries
// it brings (HTTP/2, IDN, SSH, LDAP, Kerberos, GnuTLS, ...), which only the
// commands that talk to a web service need.
//
// The module "sefaz-monitor-https.so" is looked for beside the executable,
// then in ../lib/sefaz-monitor/ from it (the installed library folder). A
// program that links the transport in (the tests) sets it with
// DefinirFabricaTransporteHttps.

#include "dfe/ws/https_transport.hpp"

#include <memory>

namespace dfe::ws {

inline constexpr const char* k_arquivo_modulo_https = "sefaz-monitor-https.so";

// Makes the libcurl transports (THttpsTransport).
class IFabricaTransporteHttps {
public:
  virtual ~IFabricaTransporteHttps() = default;
  virtual std::unique_ptr<ITransport> Novo() = 0;
};

// The factory set, else the module's, loaded once per process. Throws
// EDFeException (msg::k_modulo_https_ausente) when the module cannot be
// loaded; the next call tries again.
IFabricaTransporteHttps& FabricaTransporteHttps();

// Uses `fabrica` from now on instead of the module.
void DefinirFabricaTransporteHttps(IFabricaTransporteHttps* fabrica);

// The transport of the engines: a THttpsTransport of the module, made on the
// first exchange (so that making an engine loads nothing) and kept for the
// next ones. One exchange at a time per object, as THttpsTransport.
class TTransporteHttpsModulo final : public ITransport {
public:
  std::string Enviar(const TRequisicaoHttps& req) override;

private:
  std::unique_ptr<ITransport> m_transporte;
};

// The factory of the code linked into this program (the module's own, or a
// test program's).
IFabricaTransporteHttps& FabricaTransporteHttpsDireta();

} // namespace dfe::ws

// The module's entry point: its factory when the module was built with
// `versao` (the program's version), else null.
extern "C" dfe::ws::IFabricaTransporteHttps* sefaz_monitor_transporte_https(const char* versao);
