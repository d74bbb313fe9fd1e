#include "dispatcher/dispatcher.hpp"

#include "dfe/cte/cte_engine.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/nfe/nfe_engine.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher/messages.hpp"
#include "util/arquivo_sem_links.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace dispatcher {
namespace {

// Whether `valor` can name one file inside a folder: no separator or drive
// mark, not "." or "..", no NUL byte, at most msg::k_tamanho_maximo_componente
// bytes (with ".pfx" added it still fits a file name). An empty value adds no
// component.
bool componente_de_caminho_valido(const std::string& valor) {
  return valor.empty() || (valor.size() <= msg::k_tamanho_maximo_componente &&
                           util::nome_simples(valor, util::Separadores::portavel));
}

void exigir_componente(const std::string& valor, const char* mensagem) {
  if (!componente_de_caminho_valido(valor))
    throw ECaminhoInvalido(fmt::format(fmt::runtime(mensagem), valor));
}

bool arquivo_existe(const std::string& caminho) {
  std::error_code ec;
  return fs::is_regular_file(caminho, ec);
}

// The CNPJ root (first 8 characters) of the emitter a token names: a token
// made of letters and digits only, at least 8 of them (a numeric or
// alphanumeric CNPJ or its root), letters taken in upper case; empty for any
// other.
std::string raiz_cnpj_do_token(const std::string& token) {
  if (token.size() < 8 || util::alfanumericos(token) != token)
    return {};
  return util::upper_ascii(token.substr(0, 8));
}

} // namespace

void MapearFalhas(IResponse& response, const std::function<void()>& comando) {
  try {
    comando();
  } catch (const EFalhaValidacao& e) {
    response.SetInteger(msg::k_campo_cstat, -1);
    response.SetValue(msg::k_campo_xmotivo, e.Detalhe);
  } catch (const ERejeicaoSefaz& e) {
    response.SetInteger(msg::k_campo_cstat, e.CStat);
    response.SetValue(msg::k_campo_xmotivo, e.XMotivo);
  } catch (const std::exception& e) {
    spdlog::error(e.what());
    response.SetValue(msg::k_campo_error, e.what());
  } catch (...) {
    spdlog::error(msg::k_falha_desconhecida);
    response.SetValue(msg::k_campo_error, msg::k_falha_desconhecida);
  }
}

struct TDispatcher::Impl {
  config::IConfiguracoesPtr configuracoes;
  IResponsePtr response;
  // Destroyed in the order CT-e, MDF-e, NF-e (reverse of declaration).
  std::unique_ptr<dfe::nfe::TNFeEngine> nfe;
  std::unique_ptr<dfe::mdfe::TMDFeEngine> mdfe;
  std::unique_ptr<dfe::cte::TCTeEngine> cte;
  std::string pastaBase;
  std::string pastaEventos;
  std::string pastaSchemas;
  std::string cwd;
  // Set when a setting cannot be used; every command then answers it as its Error.
  std::string erroConfiguracao;

  void CreateEngines();
  void ConfigureEngines();
  void ConfigureEngine(dfe::TDFeEngine& engine);
  void ConfigureCertificate(dfe::TDFeEngine& engine) const;
  void LogBanner() const;
  void Run(std::span<const TComando> tabela, const std::string& nome, TDispatcher& dispatcher,
           const TEntradaComando& entrada);
};

TDispatcher::TDispatcher(config::IConfiguracoesPtr configuracoes, IResponsePtr response)
    : m_impl(std::make_unique<Impl>()) {
  m_impl->configuracoes = std::move(configuracoes);
  // Both values name a folder or a file: refuse them before anything is created.
  exigir_componente(m_impl->configuracoes->GetTokenEmissor(), msg::k_token_invalido);
  exigir_componente(m_impl->configuracoes->GetNumeroSerieCertificado(), msg::k_serie_invalida);
  m_impl->CreateEngines();
  m_impl->ConfigureEngines();
  m_impl->response = std::move(response);
}

TDispatcher::~TDispatcher() = default;

void TDispatcher::Impl::CreateEngines() {
  nfe = std::make_unique<dfe::nfe::TNFeEngine>();
  cte = std::make_unique<dfe::cte::TCTeEngine>();
  mdfe = std::make_unique<dfe::mdfe::TMDFeEngine>();
  for (dfe::TDFeEngine* engine :
       {static_cast<dfe::TDFeEngine*>(cte.get()), static_cast<dfe::TDFeEngine*>(mdfe.get())}) {
    auto& conf = engine->Configuracoes();
    conf.Geral().SetFormatoAlerta(dfe::msg::k_formato_alerta_padrao);
    conf.WebServices().SetUF("SP");
    conf.WebServices().SetAguardarConsultaRet(0);
    conf.WebServices().SetQuebradeLinha("|");
  }
}

void TDispatcher::Impl::ConfigureEngines() {
  cwd = fs::current_path().string();
  pastaBase = cwd + msg::k_pasta_xml + configuracoes->GetTokenEmissor();
  pastaEventos = (pastaBase.back() == '/' ? pastaBase.substr(0, pastaBase.size() - 1) : pastaBase) +
                 msg::k_pasta_eventos;
  pastaSchemas = cwd + msg::k_pasta_schemas;

  ConfigureEngine(*nfe);
  ConfigureEngine(*cte);
  ConfigureEngine(*mdfe);

  nfe->Configuracoes().Geral().SetVersaoDF(dfe::TVersaoNFe::ve400);
  nfe->Configuracoes().Arquivos().SetPathNFe(pastaBase);
  nfe->Configuracoes().Arquivos().SetPathSchemas(pastaSchemas + "/NFe");
  // The CT-e layout of what is built from scratch (a loaded document keeps its own).
  dfe::TVersaoCTe versao_cte = dfe::TVersaoCTe::ve400;
  const std::string versao = configuracoes->GetVersaoCTe();
  if (versao != "4.00" && versao != "3.00")
    erroConfiguracao = fmt::format(fmt::runtime(msg::k_versao_cte_invalida), versao);
  else
    dfe::DeCodigo(versao, versao_cte);
  cte->Configuracoes().Geral().SetVersaoDF(versao_cte);
  cte->Configuracoes().Arquivos().SetPathCTe(pastaBase);
  cte->Configuracoes().Arquivos().SetPathSchemas(pastaSchemas + "/CTe");
  mdfe->Configuracoes().Geral().SetVersaoDF(dfe::TVersaoMDFe::ve300);
  mdfe->Configuracoes().Arquivos().SetPathMDFe(pastaBase);
  mdfe->Configuracoes().Arquivos().SetPathSchemas(pastaSchemas + "/MDFe");
}

// The settings every engine takes alike; the model's own ones follow in ConfigureEngines.
void TDispatcher::Impl::ConfigureEngine(dfe::TDFeEngine& engine) {
  auto& conf = engine.Configuracoes();
  const std::string tipo = configuracoes->GetTipoEmissao();
  if (util::iequals(tipo, msg::k_tipo_emissao_normal))
    conf.Geral().SetFormaEmissao(dfe::TTipoEmissao::teNormal);
  else if (util::iequals(tipo, msg::k_tipo_emissao_contingencia) ||
           util::iequals(tipo, msg::k_tipo_emissao_contingencia_acento))
    conf.Geral().SetFormaEmissao(dfe::TTipoEmissao::teSVCRS);

  ConfigureCertificate(engine);
  conf.Geral().SetSSLLib(dfe::TSSLLib::libOpenSSL);
  conf.Geral().SetSalvar(true);
  conf.WebServices().SetUF(configuracoes->GetUF());
  conf.WebServices().SetAmbiente(configuracoes->GetAmbiente() == 0
                                     ? dfe::TTipoAmbiente::taProducao
                                     : dfe::TTipoAmbiente::taHomologacao);
  conf.WebServices().SetVisualizar(false);
  conf.WebServices().SetSSLType(dfe::TSSLType::LT_TLSv1_2);
  conf.Arquivos().SetPathEvento(pastaEventos);
  conf.Arquivos().SetPathSalvar(pastaBase);
}

// A token signs only with its own certificate: the file named after the
// serial (holding that serial's certificate) or after the token, else the
// store's certificate of that serial. The
// default file ("certificados/.pfx") serves requests without a token, and a
// token without a certificate of its own only when the default's CNPJ root
// is the token's; otherwise loading the certificate fails naming the token.
void TDispatcher::Impl::ConfigureCertificate(dfe::TDFeEngine& engine) const {
  auto& certificados = engine.Configuracoes().Certificados();
  certificados.SetSenha(configuracoes->GetSenhaCertificado());
  const std::string serie = configuracoes->GetNumeroSerieCertificado();
  const std::string token = configuracoes->GetTokenEmissor();
  const std::string pasta = msg::k_pasta_certificados;
  const std::string padrao = pasta + ".pfx";
  const std::string recusa = fmt::format(fmt::runtime(msg::k_token_sem_certificado), token);
  if (!serie.empty() && arquivo_existe(pasta + serie + ".pfx")) {
    certificados.SetArquivoPFX(pasta + serie + ".pfx");
    // Named after a serial, the file must hold that certificate: a token
    // cannot reach another emitter's file by giving its name as the serial.
    if (!token.empty())
      engine.SSL().RestringirCertificado("", serie, recusa);
  } else if (arquivo_existe(pasta + token + ".pfx"))
    certificados.SetArquivoPFX(pasta + token + ".pfx"); // the default when there is no token
  else if (!serie.empty() || token.empty())
    certificados.SetNumeroSerie(serie);
  else {
    // A token with no certificate of its own.
    if (arquivo_existe(padrao))
      certificados.SetArquivoPFX(padrao);
    engine.SSL().RestringirCertificado(raiz_cnpj_do_token(token), "", recusa);
  }
}

void TDispatcher::Impl::LogBanner() const {
  std::string banner;
  if (const auto token = configuracoes->GetTokenEmissor(); !token.empty())
    banner += msg::k_banner_emissor + token + " ";
  if (const auto serie = configuracoes->GetNumeroSerieCertificado(); !serie.empty())
    banner += msg::k_banner_certificado + serie + " ";
  banner += msg::k_banner_ambiente;
  banner += configuracoes->GetAmbiente() == 0 ? msg::k_producao : msg::k_homologacao;
  spdlog::info(banner);
}

void TDispatcher::Impl::Run(std::span<const TComando> tabela, const std::string& nome,
                            TDispatcher& dispatcher, const TEntradaComando& entrada) {
  LogBanner();
  MapearFalhas(*response, [&] {
    dispatcher.ExigirConfiguracaoValida();
    if (const THandler handler = BuscarComando(tabela, nome))
      handler(dispatcher, entrada);
    else
      response->SetValue(msg::k_campo_error, msg::k_comando + nome + msg::k_inexistente);
  });
  response->Send();
}

void TDispatcher::ExigirConfiguracaoValida() const {
  if (!m_impl->erroConfiguracao.empty())
    throw EConfiguracaoInvalida(m_impl->erroConfiguracao);
}

void TDispatcher::RunCommand(const std::string& name, const std::vector<std::string>& args) {
  m_impl->Run(ComandosLinha(), name, *this, TEntradaComando::DeLista(args));
}

void TDispatcher::RunRemoteCommand(const std::string& name, const std::vector<std::string>& args,
                                   std::uint64_t tamanho_maximo_arquivo) {
  TAcessoArquivos acesso;
  acesso.raiz = m_impl->cwd;
  acesso.pasta_emissor = std::string(msg::k_pasta_xml).substr(1) + m_impl->configuracoes->GetTokenEmissor();
  acesso.tamanho_maximo = tamanho_maximo_arquivo;
  m_impl->Run(ComandosLinha(), name, *this, TEntradaComando::DeLista(args, std::move(acesso)));
}

void TDispatcher::RunDocumentCommand(const std::string& name, const std::string& body) {
  m_impl->Run(ComandosDocumento(), name, *this, TEntradaComando::DeCorpo(body));
}

dfe::cte::TCTeEngine& TDispatcher::CTe() {
  return *m_impl->cte;
}
dfe::mdfe::TMDFeEngine& TDispatcher::MDFe() {
  return *m_impl->mdfe;
}
dfe::nfe::TNFeEngine& TDispatcher::NFe() {
  return *m_impl->nfe;
}
const config::IConfiguracoes& TDispatcher::Configuracoes() const {
  return *m_impl->configuracoes;
}
IResponse& TDispatcher::Response() {
  return *m_impl->response;
}
const std::string& TDispatcher::PastaBase() const {
  return m_impl->pastaBase;
}
const std::string& TDispatcher::PastaEventos() const {
  return m_impl->pastaEventos;
}
const std::string& TDispatcher::PastaSchemas() const {
  return m_impl->pastaSchemas;
}

} // namespace dispatcher
