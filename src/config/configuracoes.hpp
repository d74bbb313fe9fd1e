#pragma once
// The settings of one fiscal command, whatever their source (the settings
// file for the console, the request headers for HTTP).

#include "config/ini_file.hpp"

#include <cstdint>
#include <filesystem>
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
  // Reception of MDF-e as given: "Sincrono" (the default, also for an
  // empty value) or "Lote"; any other text is refused where a manifest is sent.
  virtual std::string GetModoEnvioMDFe() const = 0;
  // CT-e layout for documents built from scratch and services called without
  // a document: "4.00" (the default) or "3.00"; any other text is given as
  // read, for the dispatcher to refuse naming it.
  virtual std::string GetVersaoCTe() const = 0;

  static constexpr const char* k_versao_cte_padrao = "4.00";
};

inline constexpr const char* k_modo_envio_mdfe_padrao = "Sincrono";

class IConfiguracoesLog {
public:
  virtual ~IConfiguracoesLog() = default;
  virtual bool GetGravarEmArquivo() const = 0;
  virtual bool GetDebug() const = 0;
  virtual std::string GetArquivoLog() const = 0;
  virtual void SetArquivoLog(const std::string& arquivo) = 0;
};

using IConfiguracoesPtr = std::shared_ptr<IConfiguracoes>;
using IConfiguracoesLogPtr = std::shared_ptr<IConfiguracoesLog>;

// The settings of the console front end, from an INI settings file:
//   [Certificado] NumSerie, Senha      [Dados] TokenCliente, URL_API
//   [WebService] Ambiente, UF, TipoEmissao, VersaoCTe, ModoEnvioMDFe      [Log] GravarEmAquivo
// Everything but TipoEmissao and GravarEmAquivo is read once, at creation;
// those two are read from the file at every call. A missing file, section or
// key gives the default; nothing here fails.
class TConfiguracoes : public IConfiguracoes, public IConfiguracoesLog {
public:
  enum class Debug { no, yes };

  // Reads `arquivo` (relative to the current folder when relative);
  // `arquivo_log` and `debug` come from the command line.
  TConfiguracoes(std::filesystem::path arquivo, std::string arquivo_log, Debug debug);

  int GetVersaoProtocolo() const override { return 0; }
  std::string GetNumeroSerieCertificado() const override { return m_serie_certificado; }
  std::string GetSenhaCertificado() const override { return m_senha_certificado; }
  std::uint8_t GetAmbiente() const override { return m_ambiente; }
  std::string GetTipoEmissao() const override;
  std::string GetTokenEmissor() const override { return m_token_emissor; }
  std::string GetUrlApi() const override { return m_url_api; }
  std::string GetUF() const override { return m_uf; }
  std::string GetModoEnvioMDFe() const override { return m_modo_envio_mdfe; }
  std::string GetVersaoCTe() const override { return m_versao_cte; }

  bool GetGravarEmArquivo() const override;
  bool GetDebug() const override { return m_debug; }
  std::string GetArquivoLog() const override { return m_arquivo_log; }
  void SetArquivoLog(const std::string& arquivo) override { m_arquivo_log = arquivo; }

  static constexpr std::uint8_t k_producao = 0;
  static constexpr std::uint8_t k_homologacao = 1;
  static constexpr const char* k_url_api_padrao = "https://api.sefazmonitor.com.br/v1/";

private:
  void LoadSettings();

  IniFile m_ini;
  std::string m_serie_certificado;
  std::string m_senha_certificado;
  std::uint8_t m_ambiente = k_homologacao;
  std::string m_token_emissor;
  std::string m_uf;
  std::string m_modo_envio_mdfe = k_modo_envio_mdfe_padrao;
  std::string m_versao_cte;
  std::string m_url_api;
  std::string m_arquivo_log;
  bool m_debug = false;
};

} // namespace config
