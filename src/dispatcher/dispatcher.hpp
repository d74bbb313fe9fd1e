#pragma once
// The fiscal command dispatcher: one object per command (console) or request
// (HTTP). Builds and configures the three engines, runs one command from one
// of its two tables, turns failures into output fields and calls Send.

#include "config/configuracoes.hpp"
#include "dispatcher/response.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dfe::cte {
class TCTeEngine;
}
namespace dfe::mdfe {
class TMDFeEngine;
}
namespace dfe::nfe {
class TNFeEngine;
}

namespace dispatcher {

class IDocumentoFiscal;

class TDispatcher {
public:
  // Creates the engines and applies `configuracoes` to them: the emitter's
  // folder (cwd + "/xml/" + token, created by the engines when they first
  // save there, never before) and the certificate. Throws ECaminhoInvalido
  // when the token or serial is not a plain path component of at most
  // msg::k_tamanho_maximo_componente bytes.
  TDispatcher(config::IConfiguracoesPtr configuracoes, IResponsePtr response);
  ~TDispatcher();
  TDispatcher(const TDispatcher&) = delete;
  TDispatcher& operator=(const TDispatcher&) = delete;

  // Throws EConfiguracaoInvalida when a setting cannot be used (a VersaoCTe
  // other than 4.00 or 3.00); the tables check it before every command, the
  // direct operations that depend on it call this first.
  void ExigirConfiguracaoValida() const;

  // The command-line table: `args` is the whole positional list, the command
  // name at position 0. Handler failures become fields; ends with Send.
  void RunCommand(const std::string& name, const std::vector<std::string>& args);
  // The same for a remote client (HTTP): file arguments name only regular
  // files inside the emitter's folder, reached without symbolic links, of at
  // most `tamanho_maximo_arquivo` bytes; others are refused ("Error").
  void RunRemoteCommand(const std::string& name, const std::vector<std::string>& args,
                        std::uint64_t tamanho_maximo_arquivo);
  // The HTTP document table: `body` is the request body. Handler failures
  // become fields; ends with Send.
  void RunDocumentCommand(const std::string& name, const std::string& body);

  // The transmission steps (transmissao_documento.cpp), in this order.
  // SignDocument empties the model's collection, loads the document's XML
  // without regenerating it, sets the emission type (CT-e: Geral.FormaEmissao;
  // MDF-e: teContingencia when that is teSVCRS), signs it and hands the signed
  // XML to SetXmlAssinado; failures are logged and continue unchanged.
  void SignDocument(IDocumentoFiscal& documento);
  // Validates the loaded document against the schemas (CT-e: then the
  // business rules, whose verdict does not stop anything); any failure, an
  // empty collection included, becomes EFalhaValidacao with its message as
  // Detalhe.
  void ValidateDocument(IDocumentoFiscal& documento);
  // Transmits the loaded document (commands_transmissao.cpp) with a new
  // batch number; sets its receipt, protocol and final XML. A rejection
  // becomes ERejeicaoSefaz with the last answer's status and reason.
  void SendDocument(IDocumentoFiscal& documento);

  // What handlers work with.
  dfe::cte::TCTeEngine& CTe();
  dfe::mdfe::TMDFeEngine& MDFe();
  dfe::nfe::TNFeEngine& NFe();
  const config::IConfiguracoes& Configuracoes() const;
  IResponse& Response();

  // The folders derived from the settings at creation.
  const std::string& PastaBase() const;
  const std::string& PastaEventos() const;
  const std::string& PastaSchemas() const;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

} // namespace dispatcher
