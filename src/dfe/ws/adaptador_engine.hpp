#pragma once
// IEngineWebService over a model engine (TCTeEngine, TMDFeEngine,
// TNFeEngine): configuration, address table (embedded, or the replacement
// file Arquivos.IniServicos when it exists), schema-folder version, file
// saving, errors. Header-only: the engine libraries compile it, so dfe_ws
// itself does not depend on the engine base.

#include "dfe/chave_acesso.hpp"
#include "dfe/dfe_engine.hpp"
#include "dfe/services/tabelas_servicos.hpp"
#include "dfe/uf.hpp"
#include "dfe/ws/dfe_web_service.hpp"
#include "dfe/ws/https_transport.hpp"
#include "dfe/ws/schema_versao.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace dfe::ws {

// One HTTPS exchange: envelope, URL, content type, SOAP action, whether the
// transport may repeat it → answer body.
using TEnviarRequisicao = std::function<std::string(
    const std::string&, const std::string&, const std::string&, const std::string&, TReenvio)>;

// The address tables this process has read, shared by the engines (one is
// made per request): per replacement file, read again when its modification
// time or size changes, and per embedded table.
class TTabelasCarregadas {
public:
  static TTabelasCarregadas& Instancia() {
    static TTabelasCarregadas tabelas;
    return tabelas;
  }

  // The replacement file `arquivo` when it exists, else the embedded table `recurso`.
  std::shared_ptr<const TTabelaServicos> Tabela(const std::string& arquivo, const std::string& recurso) {
    std::error_code ec;
    Versao versao;
    const bool do_arquivo = !arquivo.empty() && std::filesystem::is_regular_file(arquivo, ec);
    if (do_arquivo) {
      versao.mtime = std::filesystem::last_write_time(arquivo, ec);
      versao.tamanho = std::filesystem::file_size(arquivo, ec);
    }
    const auto chave = std::make_pair(do_arquivo ? arquivo : std::string{}, recurso);
    std::lock_guard lock(m_mutex);
    if (auto it = m_tabelas.find(chave); it != m_tabelas.end() && it->second.versao == versao)
      return it->second.tabela;
    auto tabela = std::make_shared<TTabelaServicos>(recurso);
    if (do_arquivo) {
      std::ifstream in(arquivo, std::ios::binary);
      std::ostringstream texto;
      texto << in.rdbuf();
      tabela->CarregarTexto(texto.str());
    } else {
      tabela->CarregarTexto(services::TabelaEmbutida(recurso));
    }
    // A handful of names in practice; a process configured with many starts over.
    if (m_tabelas.size() >= k_maximo_tabelas)
      m_tabelas.clear();
    m_tabelas[chave] = {versao, tabela};
    return tabela;
  }

private:
  static constexpr std::size_t k_maximo_tabelas = 32;
  struct Versao {
    std::filesystem::file_time_type mtime{};
    std::uintmax_t tamanho = 0;
    bool operator==(const Versao&) const = default;
  };
  struct Entrada {
    Versao versao;
    std::shared_ptr<const TTabelaServicos> tabela;
  };
  std::mutex m_mutex;
  std::map<std::pair<std::string, std::string>, Entrada> m_tabelas;
};

class TAdaptadorEngine : public IEngineWebService {
public:
  // `versao_df` reads Geral.VersaoDF as a number; `contingencia` maps the
  // emission form to the section place; `erro_modelo` raises the model's
  // exception kind.
  TAdaptadorEngine(TDFeEngine& engine, std::function<double()> versao_df,
                   std::function<std::string(TTipoEmissao)> contingencia,
                   std::function<void(const std::string&)> erro_modelo)
      : m_engine(engine), m_versao_df(std::move(versao_df)),
        m_contingencia(std::move(contingencia)), m_erro_modelo(std::move(erro_modelo)) {
    // The engine's certificate facade, presenting the certificate as the
    // TLS client certificate on every call.
    Enviar = [&engine](const std::string& envelope, const std::string& url, const std::string& tipo,
                       const std::string& acao, TReenvio reenvio) {
      engine.SSL().SetUseCertificateHTTP(true);
      return engine.SSL().EnviarRequisicao(envelope, url, {}, tipo, acao, reenvio);
    };
    Abrir = [&engine] { engine.SSL().AbrirCertificado(); };
    Vencimento = [&engine] { return engine.SSL().CertVencimento(); };
  }

  // The exchange used by Transmitir; the engine's certificate facade unless
  // replaced (tests put a fake exchange here).
  TEnviarRequisicao Enviar;
  // Opens the certificate Enviar presents (a fake exchange presents none).
  std::function<void()> Abrir;
  // End of validity of the configured certificate.
  std::function<util::TDateTime()> Vencimento;

  TDFeEngine& Engine() { return m_engine; }

  std::string NomeModeloDFe() const override { return m_engine.NomeModeloDFe(); }
  std::string NamespaceDFe() const override { return m_engine.NamespaceDFe(); }
  std::string UF() const override { return m_engine.Configuracoes().WebServices().UF(); }
  int UFCodigo() const override { return m_engine.Configuracoes().WebServices().UFCodigo(); }
  AmbienteTabela Ambiente() const override {
    return m_engine.Configuracoes().WebServices().Ambiente() == TTipoAmbiente::taProducao
               ? AmbienteTabela::producao
               : AmbienteTabela::homologacao;
  }
  double VersaoDF() const override { return m_versao_df(); }
  std::string UFContingencia() const override {
    return m_contingencia(m_engine.Configuracoes().Geral().FormaEmissao());
  }

  TServicoEncontrado BuscarServico(std::string_view modelo, std::string_view uf,
                                   AmbienteTabela ambiente, std::string_view servico,
                                   double versao) override {
    CarregarTabelaServicos();
    const std::string base = SchemaDoServico(servico);
    try {
      return m_tabela->BuscarServico(modelo, uf, ambiente, servico, versao, [&](double pedida) {
        if (base.empty())
          return 0.0;
        double do_schema = pedida;
        try {
          m_engine.ArquivoSchema(base, do_schema);
        } catch (const EDFeException&) {
          return 0.0; // no schema folder: the table's own version stands
        }
        return do_schema;
      });
    } catch (const ETabelaServicos& e) {
      m_engine.GerarErro(e.what());
      throw;
    }
  }

  // The "URL-QRCode" entry of the table for `modelo` ("CTe", "MDFe") in
  // `uf` and `tpAmb`, of layout `versao` ("URL-QRCode_4.00"; the unversioned
  // entry when the place has none, or for `versao` 0); a missing entry fails
  // through the engine.
  std::string EnderecoQRCode(std::string_view modelo, std::string_view uf, TTipoAmbiente tpAmb,
                             double versao = 0) {
    try {
      return Tabela()
          .BuscarServico(modelo, uf,
                         tpAmb == TTipoAmbiente::taProducao ? AmbienteTabela::producao
                                                            : AmbienteTabela::homologacao,
                         "URL-QRCode", versao)
          .URL;
    } catch (const ETabelaServicos& e) {
      m_engine.GerarErro(e.what());
      throw;
    }
  }

  bool VerificarValidadeCertificado() const override {
    const auto& ssl = m_engine.SSL();
    const bool configurado =
        !ssl.NumeroSerie().empty() || !ssl.DadosPFX().empty() || !ssl.ArquivoPFX().empty();
    return configurado && m_engine.Configuracoes().Certificados().VerificarValidade();
  }
  void AbrirCertificado() override {
    if (Abrir) Abrir();
  }
  util::TDateTime VencimentoCertificado() override {
    if (!Vencimento)
      throw EDFeException("Certificado Digital não Carregado!");
    return Vencimento();
  }
  std::string EnviarRequisicao(const std::string& envelope, const std::string& url,
                               const std::string& tipo, const std::string& acao) override {
    if (!Enviar)
      throw EDFeException("Transporte HTTPS não configurado para: " + url);
    return Enviar(envelope, url, tipo, acao, TReenvio::permitido);
  }
  std::string EnviarRequisicaoUnica(const std::string& envelope, const std::string& url,
                                    const std::string& tipo, const std::string& acao) override {
    if (!Enviar)
      throw EDFeException("Transporte HTTPS não configurado para: " + url);
    return Enviar(envelope, url, tipo, acao, TReenvio::proibido);
  }

  bool SalvarRequisicoes() const override { return m_engine.Configuracoes().Geral().Salvar(); }
  bool SalvarEnvelopes() const override { return m_engine.Configuracoes().WebServices().Salvar(); }
  void SalvarArquivoXml(const std::string& nome, const std::string& texto, const std::string& pasta,
                        bool utf8) override {
    m_engine.SalvarArquivoXml(nome, texto, pasta, utf8 ? ConteudoUtf8::sim : ConteudoUtf8::nao);
  }
  int SalvarArquivoTroca(const std::string& nome, const std::string& texto, bool utf8, int primeiro) override {
    return m_engine.SalvarArquivoXmlNovo(nome, texto, {}, utf8 ? ConteudoUtf8::sim : ConteudoUtf8::nao, primeiro);
  }
  bool SalvarArquivos() const override { return m_engine.Configuracoes().Arquivos().Salvar(); }
  bool ValidarDigest() const override { return m_engine.Configuracoes().Geral().ValidarDigest(); }
  std::string CaminhoEvento(const std::string& tpEvento, const std::string& cnpj) override {
    return m_engine.CaminhoEvento(tpEvento, cnpj, {}, 0);
  }
  bool ChaveAcessoValida(std::string_view chave) const override {
    return dfe::ChaveAcessoValida(chave);
  }
  bool EmitirLog(const std::string& texto) override { return m_engine.EmitirLog(texto); }
  void GerarErro(const std::string& mensagem, const std::string& causa) override {
    if (causa.empty()) {
      m_engine.GerarErro(mensagem);
    } else {
      const std::runtime_error e(causa);
      m_engine.GerarErro(mensagem, &e);
    }
  }
  void ErroDoModelo(const std::string& mensagem) override { m_erro_modelo(mensagem); }

  // Loads the address table once: the replacement file when it exists, else
  // the embedded table of the model (both read through the process's
  // TTabelasCarregadas, so an engine made per request does not parse them).
  void CarregarTabelaServicos() {
    if (m_tabela)
      return;
    m_tabela = TTabelasCarregadas::Instancia().Tabela(
        m_engine.Configuracoes().Arquivos().IniServicos(),
        m_engine.Configuracoes().WebServices().NomeRecurso());
  }
  const TTabelaServicos& Tabela() {
    CarregarTabelaServicos();
    return *m_tabela;
  }

private:
  TDFeEngine& m_engine;
  std::function<double()> m_versao_df;
  std::function<std::string(TTipoEmissao)> m_contingencia;
  std::function<void(const std::string&)> m_erro_modelo;
  std::shared_ptr<const TTabelaServicos> m_tabela;
};

} // namespace dfe::ws
