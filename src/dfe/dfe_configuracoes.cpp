/*
 * Implements the shared configuration groups. Path helpers sit alongside provider setters that
 * keep SSLLib in step with the three individual providers. Other setters forward certificate and
 * transport values into the TDFeSSL facade only when they change. TArquivosConf getters fill empty
 * folder settings from the program's folder. TConfiguracoes builds WebServices and Certificados
 * over one facade, while each model supplies Geral and Arquivos through Inicializar.
 */
#include "dfe/dfe_configuracoes.hpp"

#include "dfe/uf.hpp"
#include "util/text.hpp"

#include <filesystem>
#include <system_error>

namespace dfe {

std::string PastaPrograma() {
  std::error_code ec;
  // Resolves the executable through the Linux /proc link. On any error, or with no parent folder,
  // the current folder "./" is used.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.parent_path().empty())
    return "./";
  return PathComSeparador(exe.parent_path().string());
}

std::string PathComSeparador(const std::string& pasta) {
  std::string r = util::trim(pasta);
  // Empty stays empty, "a/" is unchanged and " docs " becomes "docs/".
  if (!r.empty() && r.back() != '/')
    r.push_back('/');
  return r;
}

// --- TGeralConf ---------------------------------------------------------------

void TGeralConf::SetSSLLib(TSSLLib v) {
  // ProvedoresDe gives nothing for libCustom, so then only m_sslLib changes. Otherwise
  // m_aplicandoSSLLib stops each of the three setters from deriving SSLLib from a half-applied
  // set. m_sslLib is then set to v explicitly.
  if (const auto provedores = ProvedoresDe(v)) {
    m_aplicandoSSLLib = true;
    SetSSLCryptLib(provedores->crypt);
    SetSSLHttpLib(provedores->http);
    SetSSLXmlSignLib(provedores->xmlSign);
    m_aplicandoSSLLib = false;
  }
  m_sslLib = v;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib v) {
  m_ssl.SetSSLCryptLib(v);
  recalcular_ssl_lib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib v) {
  m_ssl.SetSSLHttpLib(v);
  recalcular_ssl_lib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib v) {
  m_ssl.SetSSLXmlSignLib(v);
  recalcular_ssl_lib();
}

void TGeralConf::recalcular_ssl_lib() {
  if (m_aplicandoSSLLib)
    return;
  // Derives the combined value from the three providers now in the facade; SSLLibDe decides which
  // combination gives which value.
  m_sslLib = SSLLibDe({m_ssl.SSLCryptLib(), m_ssl.SSLHttpLib(), m_ssl.SSLXmlSignLib()});
}

std::string TGeralConf::FormatoAlerta() const {
  static constexpr const char* k_marcadores[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%DESCRICAO%",
                                                 "%MSG%"};
  // A template holding at least one marker is kept: "%MSG% em %TAG%" stays, while "erro" or an
  // empty string falls back to the default.
  for (const char* m : k_marcadores)
    if (m_formatoAlerta.find(m) != std::string::npos)
      return m_formatoAlerta;
  return msg::k_formato_alerta_padrao;
}

// --- TWebServicesConf -----------------------------------------------------------

void TWebServicesConf::SetUF(const std::string& v) {
  const int codigo = CodigoUF(v);
  // An unknown state leaves both m_uf and m_ufCodigo as they were, so the two never disagree.
  if (codigo == 0)
    return;
  m_uf = v;
  m_ufCodigo = codigo;
}

void TWebServicesConf::SetProxyHost(const std::string& v) {
  if (v != m_ssl.ProxyHost())
    m_ssl.SetProxyHost(v);
}
void TWebServicesConf::SetProxyPort(const std::string& v) {
  if (v != m_ssl.ProxyPort())
    m_ssl.SetProxyPort(v);
}
void TWebServicesConf::SetProxyUser(const std::string& v) {
  if (v != m_ssl.ProxyUser())
    m_ssl.SetProxyUser(v);
}
void TWebServicesConf::SetProxyPass(const std::string& v) {
  if (v != m_ssl.ProxyPass())
    m_ssl.SetProxyPass(v);
}
void TWebServicesConf::SetTimeOut(int v) {
  if (v != m_ssl.TimeOut())
    m_ssl.SetTimeOut(v);
}
void TWebServicesConf::SetTimeOutPorThread(bool v) {
  if (v != m_ssl.TimeOutPorThread())
    m_ssl.SetTimeOutPorThread(v);
}
void TWebServicesConf::SetSSLType(TSSLType v) {
  if (v != m_ssl.SSLType())
    m_ssl.SetSSLType(v);
}

// --- TCertificadosConf ----------------------------------------------------------

void TCertificadosConf::SetArquivoPFX(const std::string& v) {
  if (v != m_ssl.ArquivoPFX())
    m_ssl.SetArquivoPFX(v);
}
void TCertificadosConf::SetDadosPFX(const std::string& v) {
  if (v != m_ssl.DadosPFX())
    m_ssl.SetDadosPFX(v);
}
void TCertificadosConf::SetURLPFX(const std::string& v) {
  if (v != m_ssl.URLPFX())
    m_ssl.SetURLPFX(v);
}
void TCertificadosConf::SetNumeroSerie(const std::string& v) {
  // The normalised form is compared with the stored one, so " ab cd " against a stored "ABCD"
  // triggers no call; a changed value is handed over raw.
  if (NormalizarNumeroSerie(v) != m_ssl.NumeroSerie())
    m_ssl.SetNumeroSerie(v);
}
void TCertificadosConf::SetSenha(const std::string& v) {
  if (v != m_ssl.Senha())
    m_ssl.SetSenha(v);
}

// --- TArquivosConf --------------------------------------------------------------

std::string TArquivosConf::PathSalvar() const {
  // The members are mutable so this const getter can store the default on the first read of a
  // blank setting. Later reads return that same stored path.
  if (util::trim(m_pathSalvar).empty())
    m_pathSalvar = PastaPrograma() + "Docs";
  return PathComSeparador(m_pathSalvar);
}

std::string TArquivosConf::PathSchemas() const {
  if (util::trim(m_pathSchemas).empty())
    m_pathSchemas = PastaPrograma() + "Schemas";
  return PathComSeparador(m_pathSchemas);
}

std::string TArquivosConf::IniServicos() const {
  // This is a file path, so it is trimmed but gets no trailing separator.
  if (util::trim(m_iniServicos).empty())
    m_iniServicos = PastaPrograma() + m_webServices.NomeRecurso() + ".ini";
  return util::trim(m_iniServicos);
}

void TArquivosConf::SetSepararPorMes(bool v) {
  m_separarPorMes = v;
  // Keeps the rule that a day split implies a month split.
  if (!v)
    m_separarPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool v) {
  m_separarPorDia = v;
  // Same rule from the other side: turning the day on forces the month on.
  if (v)
    m_separarPorMes = true;
}

// --- TConfiguracoes -------------------------------------------------------------

TConfiguracoes::TConfiguracoes(TDFeSSL& ssl, std::string secao)
    : m_webServices(ssl), m_certificados(ssl), m_secaoConfiguracao(std::move(secao)) {}

// Must run in the model's constructor; until it does, Geral() and Arquivos() dereference empty
// pointers.
void TConfiguracoes::Inicializar(std::unique_ptr<TGeralConf> geral,
                                 std::unique_ptr<TArquivosConf> arquivos) {
  m_geral = std::move(geral);
  m_arquivos = std::move(arquivos);
}

} // namespace dfe
