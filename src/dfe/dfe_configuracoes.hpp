#pragma once
// The configuration tree of an engine: groups Geral, WebServices,
// Certificados, Arquivos and RespTec. Settings that concern certificates,
// transport and providers are forwarded into the engine's certificate facade.
// Each model specialises the Geral and Arquivos groups (cte/, mdfe/, nfe/).

#include "dfe/dfe_ssl.hpp"
#include "dfe/messages.hpp"
#include "dfe/tipos.hpp"

#include <memory>
#include <string>
#include <vector>

namespace dfe {

// The folder of the running executable, with a trailing separator.
std::string PastaPrograma();
// `pasta` trimmed, with a trailing separator; empty stays empty.
std::string PathComSeparador(const std::string& pasta);

class TGeralConf {
public:
  explicit TGeralConf(TDFeSSL& ssl) : m_ssl(ssl) {}
  virtual ~TGeralConf() = default;
  TGeralConf(const TGeralConf&) = delete;
  TGeralConf& operator=(const TGeralConf&) = delete;

  // Sets the three provider kinds together (ProvedoresDe); libCustom leaves them.
  TSSLLib SSLLib() const { return m_sslLib; }
  void SetSSLLib(TSSLLib v);
  // Each provider setter forwards to the facade and recomputes SSLLib.
  TSSLCryptLib SSLCryptLib() const { return m_ssl.SSLCryptLib(); }
  void SetSSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const { return m_ssl.SSLHttpLib(); }
  void SetSSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const { return m_ssl.SSLXmlSignLib(); }
  void SetSSLXmlSignLib(TSSLXmlSignLib v);

  TTipoEmissao FormaEmissao() const { return m_formaEmissao; }
  void SetFormaEmissao(TTipoEmissao v) { m_formaEmissao = v; }
  // "1".."9".
  std::string FormaEmissaoCodigo() const { return std::string(Codigo(m_formaEmissao)); }

  // Save the body of every web-service request and response.
  bool Salvar() const { return m_salvar; }
  void SetSalvar(bool v) { m_salvar = v; }
  bool ExibirErroSchema() const { return m_exibirErroSchema; }
  void SetExibirErroSchema(bool v) { m_exibirErroSchema = v; }
  // Alert template; the default whenever the stored value is empty or holds
  // none of %TAGNIVEL%, %TAG%, %ID%, %DESCRICAO%, %MSG%.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(const std::string& v) { m_formatoAlerta = v; }
  bool RetirarAcentos() const { return m_retirarAcentos; }
  void SetRetirarAcentos(bool v) { m_retirarAcentos = v; }
  bool RetirarEspacos() const { return m_retirarEspacos; }
  void SetRetirarEspacos(bool v) { m_retirarEspacos = v; }
  bool IdentarXML() const { return m_identarXML; }
  void SetIdentarXML(bool v) { m_identarXML = v; }
  bool ValidarDigest() const { return m_validarDigest; }
  void SetValidarDigest(bool v) { m_validarDigest = v; }

private:
  void recalcular_ssl_lib();

  TDFeSSL& m_ssl;
  TSSLLib m_sslLib = TSSLLib::libNone;
  bool m_aplicandoSSLLib = false;
  TTipoEmissao m_formaEmissao = TTipoEmissao::teNormal;
  bool m_salvar = true;
  bool m_exibirErroSchema = true;
  std::string m_formatoAlerta = msg::k_formato_alerta_padrao;
  bool m_retirarAcentos = true;
  bool m_retirarEspacos = true;
  bool m_identarXML = false;
  bool m_validarDigest = true;
};

enum class TModoDeteccao { tzSistema, tzPorUF, tzManual };

// How the UTC offset of generated date-times is found.
struct TTimeZoneConf {
  // Default: the emitter state's legal time, whatever zone the computer is in.
  TModoDeteccao ModoDeteccao = TModoDeteccao::tzPorUF;
  std::string TimeZoneStr;
};

class TWebServicesConf {
public:
  explicit TWebServicesConf(TDFeSSL& ssl) : m_ssl(ssl) {}
  TWebServicesConf(const TWebServicesConf&) = delete;
  TWebServicesConf& operator=(const TWebServicesConf&) = delete;

  // One of the 27 state codes (exact match); anything else is ignored.
  const std::string& UF() const { return m_uf; }
  void SetUF(const std::string& v);
  int UFCodigo() const { return m_ufCodigo; }

  TTipoAmbiente Ambiente() const { return m_ambiente; }
  void SetAmbiente(TTipoAmbiente v) { m_ambiente = v; }
  // 1 production, 2 homologation.
  int AmbienteCodigo() const { return m_ambiente == TTipoAmbiente::taProducao ? 1 : 2; }
  bool Visualizar() const { return m_visualizar; }
  void SetVisualizar(bool v) { m_visualizar = v; }

  // Proxy, time-out and TLS settings live in the certificate facade; a
  // setter forwards only a changed value.
  const std::string& ProxyHost() const { return m_ssl.ProxyHost(); }
  void SetProxyHost(const std::string& v);
  const std::string& ProxyPort() const { return m_ssl.ProxyPort(); }
  void SetProxyPort(const std::string& v);
  const std::string& ProxyUser() const { return m_ssl.ProxyUser(); }
  void SetProxyUser(const std::string& v);
  const std::string& ProxyPass() const { return m_ssl.ProxyPass(); }
  void SetProxyPass(const std::string& v);
  // Milliseconds.
  int TimeOut() const { return m_ssl.TimeOut(); }
  void SetTimeOut(int v);
  bool TimeOutPorThread() const { return m_ssl.TimeOutPorThread(); }
  void SetTimeOutPorThread(bool v);
  TSSLType SSLType() const { return m_ssl.SSLType(); }
  void SetSSLType(TSSLType v);

  // Milliseconds to wait before asking for the result of a batch.
  unsigned AguardarConsultaRet() const { return m_aguardarConsultaRet; }
  void SetAguardarConsultaRet(unsigned v) { m_aguardarConsultaRet = v; }
  bool AjustaAguardaConsultaRet() const { return m_ajustaAguardaConsultaRet; }
  void SetAjustaAguardaConsultaRet(bool v) { m_ajustaAguardaConsultaRet = v; }
  // Result polling attempts; 0 or less is stored as 5.
  int Tentativas() const { return m_tentativas; }
  void SetTentativas(int v) { m_tentativas = v <= 0 ? 5 : v; }
  // Milliseconds between polling attempts; below 1000 is stored as 1000.
  unsigned IntervaloTentativas() const { return m_intervaloTentativas; }
  void SetIntervaloTentativas(unsigned v) { m_intervaloTentativas = v < 1000 ? 1000 : v; }
  // Also save the whole SOAP envelopes.
  bool Salvar() const { return m_salvar; }
  void SetSalvar(bool v) { m_salvar = v; }
  // Replaces line breaks inside text values of generated request documents.
  const std::string& QuebradeLinha() const { return m_quebradeLinha; }
  void SetQuebradeLinha(const std::string& v) { m_quebradeLinha = v; }
  TTimeZoneConf& TimeZoneConf() { return m_timeZoneConf; }
  const TTimeZoneConf& TimeZoneConf() const { return m_timeZoneConf; }
  // Embedded address table name and stem of the replacement file.
  const std::string& NomeRecurso() const { return m_nomeRecurso; }
  void SetNomeRecurso(const std::string& v) { m_nomeRecurso = v; }

private:
  TDFeSSL& m_ssl;
  std::string m_uf = "SP";
  int m_ufCodigo = 35;
  TTipoAmbiente m_ambiente = TTipoAmbiente::taHomologacao;
  bool m_visualizar = false;
  unsigned m_aguardarConsultaRet = 0;
  bool m_ajustaAguardaConsultaRet = false;
  int m_tentativas = 5;
  unsigned m_intervaloTentativas = 1000;
  bool m_salvar = false;
  std::string m_quebradeLinha = "|";
  TTimeZoneConf m_timeZoneConf;
  std::string m_nomeRecurso = "DFeServicos";
};

// Certificate settings: a view over the certificate facade, which keeps one
// source at a time and the password obscured. Setters forward only a changed value.
class TCertificadosConf {
public:
  explicit TCertificadosConf(TDFeSSL& ssl) : m_ssl(ssl) {}
  TCertificadosConf(const TCertificadosConf&) = delete;
  TCertificadosConf& operator=(const TCertificadosConf&) = delete;

  const std::string& ArquivoPFX() const { return m_ssl.ArquivoPFX(); }
  void SetArquivoPFX(const std::string& v);
  const std::string& DadosPFX() const { return m_ssl.DadosPFX(); }
  void SetDadosPFX(const std::string& v);
  const std::string& URLPFX() const { return m_ssl.URLPFX(); }
  void SetURLPFX(const std::string& v);
  // Stored without blanks, upper-cased and trimmed.
  const std::string& NumeroSerie() const { return m_ssl.NumeroSerie(); }
  void SetNumeroSerie(const std::string& v);
  std::string Senha() const { return m_ssl.Senha(); }
  void SetSenha(const std::string& v);
  // Refuse to call a web service with an expired certificate.
  bool VerificarValidade() const { return m_verificarValidade; }
  void SetVerificarValidade(bool v) { m_verificarValidade = v; }

private:
  TDFeSSL& m_ssl;
  bool m_verificarValidade = true;
};

// Levels of a save folder, in the order MontarCaminho appends them.
enum class TOrdenacaoPathItem { opCNPJ, opIE, opModelo, opData, opLiteral };

struct TDownloadConf {
  std::string PathDownload;
  bool SepararPorNome = false;
};

// File settings. Folder getters return the value trimmed with a trailing
// separator; PathSalvar and PathSchemas, when empty, take their default on
// first read and keep it.
class TArquivosConf {
public:
  explicit TArquivosConf(const TWebServicesConf& webServices) : m_webServices(webServices) {}
  virtual ~TArquivosConf() = default;
  TArquivosConf(const TArquivosConf&) = delete;
  TArquivosConf& operator=(const TArquivosConf&) = delete;

  // Default: the program's folder followed by "Docs".
  std::string PathSalvar() const;
  void SetPathSalvar(const std::string& v) { m_pathSalvar = v; }
  // Default: the program's folder followed by "Schemas".
  std::string PathSchemas() const;
  void SetPathSchemas(const std::string& v) { m_pathSchemas = v; }
  // A file: default the program's folder, WebServices.NomeRecurso and ".ini".
  std::string IniServicos() const;
  void SetIniServicos(const std::string& v) { m_iniServicos = v; }
  // Save documents and protocols returned by SEFAZ.
  bool Salvar() const { return m_salvar; }
  void SetSalvar(bool v) { m_salvar = v; }
  bool AdicionarLiteral() const { return m_adicionarLiteral; }
  void SetAdicionarLiteral(bool v) { m_adicionarLiteral = v; }
  bool SepararPorCNPJ() const { return m_separarPorCNPJ; }
  void SetSepararPorCNPJ(bool v) { m_separarPorCNPJ = v; }
  bool SepararPorIE() const { return m_separarPorIE; }
  void SetSepararPorIE(bool v) { m_separarPorIE = v; }
  bool SepararPorModelo() const { return m_separarPorModelo; }
  void SetSepararPorModelo(bool v) { m_separarPorModelo = v; }
  bool SepararPorAno() const { return m_separarPorAno; }
  void SetSepararPorAno(bool v) { m_separarPorAno = v; }
  // Switching the month off also switches the day off.
  bool SepararPorMes() const { return m_separarPorMes; }
  void SetSepararPorMes(bool v);
  // Switching the day on also switches the month on.
  bool SepararPorDia() const { return m_separarPorDia; }
  void SetSepararPorDia(bool v);
  // Explicit level order; filled from the flags by the first MontarCaminho when empty.
  std::vector<TOrdenacaoPathItem>& OrdenacaoPath() { return m_ordenacaoPath; }
  const std::vector<TOrdenacaoPathItem>& OrdenacaoPath() const { return m_ordenacaoPath; }
  TDownloadConf& DownloadDFe() { return m_downloadDFe; }
  const TDownloadConf& DownloadDFe() const { return m_downloadDFe; }
  // Base folder of event documents.
  std::string PathEvento() const { return PathComSeparador(m_pathEvento); }
  void SetPathEvento(const std::string& v) { m_pathEvento = v; }

private:
  const TWebServicesConf& m_webServices;
  mutable std::string m_pathSalvar;
  mutable std::string m_pathSchemas;
  mutable std::string m_iniServicos;
  bool m_salvar = true;
  bool m_adicionarLiteral = false;
  bool m_separarPorCNPJ = false;
  bool m_separarPorIE = false;
  bool m_separarPorModelo = false;
  bool m_separarPorAno = false;
  bool m_separarPorMes = false;
  bool m_separarPorDia = false;
  std::vector<TOrdenacaoPathItem> m_ordenacaoPath;
  TDownloadConf m_downloadDFe;
  std::string m_pathEvento;
};

// Technical responsible; not set by this system.
struct TRespTecConf {
  int IdCSRT = 0;
  std::string CSRT;
};

// The tree. Each model's configuration creates its own Geral and Arquivos
// groups and gives access to them with their model types.
class TConfiguracoes {
public:
  virtual ~TConfiguracoes() = default;
  TConfiguracoes(const TConfiguracoes&) = delete;
  TConfiguracoes& operator=(const TConfiguracoes&) = delete;

  virtual TGeralConf& Geral() { return *m_geral; }
  virtual const TGeralConf& Geral() const { return *m_geral; }
  TWebServicesConf& WebServices() { return m_webServices; }
  const TWebServicesConf& WebServices() const { return m_webServices; }
  TCertificadosConf& Certificados() { return m_certificados; }
  const TCertificadosConf& Certificados() const { return m_certificados; }
  virtual TArquivosConf& Arquivos() { return *m_arquivos; }
  virtual const TArquivosConf& Arquivos() const { return *m_arquivos; }
  TRespTecConf& RespTec() { return m_respTec; }
  const TRespTecConf& RespTec() const { return m_respTec; }
  // "CTe", "MDFe" or "NFe".
  const std::string& SecaoConfiguracao() const { return m_secaoConfiguracao; }

protected:
  // `ssl` is the facade of the owning engine; the model's constructor then
  // creates Geral and Arquivos with Inicializar.
  TConfiguracoes(TDFeSSL& ssl, std::string secao);
  void Inicializar(std::unique_ptr<TGeralConf> geral, std::unique_ptr<TArquivosConf> arquivos);

  std::unique_ptr<TGeralConf> m_geral;
  std::unique_ptr<TArquivosConf> m_arquivos;

private:
  TWebServicesConf m_webServices;
  TCertificadosConf m_certificados;
  TRespTecConf m_respTec;
  std::string m_secaoConfiguracao;
};

} // namespace dfe
