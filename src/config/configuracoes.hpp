#pragma once
// The settings of one fiscal command, whatever their source (the settings
// file for the console, the request headers for HTTP).

#include <cstdint>
#include <memory>
#include <string>

namespace config {

class IConfiguracoes {
public:
  virtual ~IConfiguracoes() = default;
  // Version of the HTTP request protocol; 2 sends the body to the document table.
  virtual int GetVersaoProtocolo() const = 0;
  // Certificate serial number in the store; first candidate certificate file name.
  virtual std::string GetNumeroSerieCertificado() const = 0;
  virtual std::string GetSenhaCertificado() const = 0;
  // 0 production, 1 homologation.
  virtual std::uint8_t GetAmbiente() const = 0;
  // "Normal" or "Contingencia"/"Contingência", compared without regard to case.
  virtual std::string GetTipoEmissao() const = 0;
  // Emitter identifier: folder under "xml", second candidate certificate file name.
  virtual std::string GetTokenEmissor() const = 0;
  virtual std::string GetUrlApi() const = 0;
  // Emitter's state, two letters.
  virtual std::string GetUF() const = 0;
};

class IConfiguracoesLog {
public:
  virtual ~IConfiguracoesLog() = default;
  virtual bool GetGravarEmArquivo() const = 0;
  virtual bool GetDebug() const = 0;
  virtual std::string GetArquivoLog() const = 0;
  virtual void SetArquivoLog(const std::string& arquivo) = 0;
};

using IConfiguracoesPtr = std::shared_ptr<IConfiguracoes>;

} // namespace config
