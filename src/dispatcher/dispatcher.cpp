#include "dispatcher/dispatcher.hpp"

#include "dfe/cte/cte_engine.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/nfe/nfe_engine.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/exceptions.hpp"
#include "dispatcher/messages.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace dispatcher {
namespace {

// Whether `valor` can name one file inside a folder: no separator or drive
// mark, not "." or "..", no NUL byte. An empty value adds no component.
bool componente_de_caminho_valido(const std::string& valor) {
  if (valor == "." || valor == "..")
    return false;
  return valor.find_first_of(std::string_view("\\/:\0", 4)) == std::string::npos;
}

void exigir_componente(const std::string& valor, const char* mensagem) {
  if (!componente_de_caminho_valido(valor))
    throw ECaminhoInvalido(fmt::format(fmt::runtime(mensagem), valor));
}

bool arquivo_existe(const std::string& caminho) {
  std::error_code ec;
  return fs::is_regular_file(caminho, ec);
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

  void CreateEngines();
  void ConfigureEngines();
  void ConfigureEngine(dfe::TDFeEngine& engine);
  void ConfigureCertificate(dfe::TCertificadosConf& certificados) const;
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
  const std::string cwd = fs::current_path().string();
  pastaBase = cwd + msg::k_pasta_xml + configuracoes->GetTokenEmissor();
  pastaEventos = (pastaBase.back() == '/' ? pastaBase.substr(0, pastaBase.size() - 1) : pastaBase) +
                 msg::k_pasta_eventos;
  pastaSchemas = cwd + msg::k_pasta_schemas;
  fs::create_directories(pastaBase);
  fs::create_directory(pastaEventos);

  ConfigureEngine(*nfe);
  ConfigureEngine(*cte);
  ConfigureEngine(*mdfe);

  nfe->Configuracoes().Geral().SetVersaoDF(dfe::TVersaoNFe::ve400);
  nfe->Configuracoes().Arquivos().SetPathNFe(pastaBase);
  nfe->Configuracoes().Arquivos().SetPathSchemas(pastaSchemas + "/NFe");
  cte->Configuracoes().Geral().SetVersaoDF(dfe::TVersaoCTe::ve300);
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

  ConfigureCertificate(conf.Certificados());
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

void TDispatcher::Impl::ConfigureCertificate(dfe::TCertificadosConf& certificados) const {
  certificados.SetSenha(configuracoes->GetSenhaCertificado());
  const std::string serie = configuracoes->GetNumeroSerieCertificado();
  const std::string porSerie = std::string(msg::k_pasta_certificados) + serie + ".pfx";
  const std::string porToken =
      std::string(msg::k_pasta_certificados) + configuracoes->GetTokenEmissor() + ".pfx";
  if (arquivo_existe(porSerie))
    certificados.SetArquivoPFX(porSerie);
  else if (arquivo_existe(porToken))
    certificados.SetArquivoPFX(porToken);
  else
    certificados.SetNumeroSerie(serie);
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
    if (const THandler handler = BuscarComando(tabela, nome))
      handler(dispatcher, entrada);
    else
      response->SetValue(msg::k_campo_error, msg::k_comando + nome + msg::k_inexistente);
  });
  response->Send();
}

void TDispatcher::RunCommand(const std::string& name, const std::vector<std::string>& args) {
  m_impl->Run(ComandosLinha(), name, *this, TEntradaComando::DeLista(args));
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
