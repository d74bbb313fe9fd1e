#pragma once
// Common base of the three fiscal engines: configuration tree, certificate
// facade, save folders, XML file writing, engine log and engine errors.
// Each model's engine adds its collections and services.

#include "dfe/xml/arquivo_schema.hpp"
#include "dfe/dfe_configuracoes.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/dfe_ssl.hpp"
#include "util/datetime.hpp"

#include <functional>
#include <memory>
#include <string>

namespace dfe {

// Whether a text handed to SalvarArquivoXml is already UTF-8.
enum class ConteudoUtf8 { nao, sim };

class TDFeEngine {
public:
  // Receives each engine log line; setting `tratado` stops the default
  // handling (and, for GerarErro, the exception).
  using TLogHook = std::function<void(const std::string& linha, bool& tratado)>;

  virtual ~TDFeEngine();
  TDFeEngine(const TDFeEngine&) = delete;
  TDFeEngine& operator=(const TDFeEngine&) = delete;

  TConfiguracoes& Configuracoes() { return *m_configuracoes; }
  const TConfiguracoes& Configuracoes() const { return *m_configuracoes; }
  // The certificate facade.
  TDFeSSL& SSL() { return *m_ssl; }
  const TDFeSSL& SSL() const { return *m_ssl; }

  // Model name, the section prefix of the service table ("CTe", "MDFe", "NFe", ...).
  virtual std::string NomeModeloDFe() const = 0;
  // The model's XML layout namespace.
  virtual std::string NamespaceDFe() const = 0;

  // Writes XML file `nome` (its folder, else `pasta`, else Arquivos.PathSalvar),
  // removing every "<-><->" marker. A text that declares UTF-8 in its first
  // 50 characters is written unchanged; any other gets the UTF-8 declaration
  // (replacing its own declaration) and, unless `utf8` is sim, is converted
  // from Windows-1252. The file is replaced atomically. Failures go through
  // GerarErro("Erro ao salvar.", cause); returns true when written.
  bool SalvarArquivoXml(const std::string& nome, const std::string& xml,
                        const std::string& pasta = {}, ConteudoUtf8 utf8 = ConteudoUtf8::nao);
  // As SalvarArquivoXml, but never replaces a file: when the name is taken the
  // file gets the first free of "<name>-2.xml", "<name>-3.xml" ... (counting
  // from `primeiro`; see GravarArquivoNovo). Meant for the exchange files
  // (requests and answers kept for diagnosis): complete under their name, not
  // flushed to disk one by one. Returns the number used (1 for the name
  // itself; 0 when GerarErro returned).
  int SalvarArquivoXmlNovo(const std::string& nome, const std::string& xml, const std::string& pasta = {},
                           ConteudoUtf8 utf8 = ConteudoUtf8::nao, int primeiro = 1);

  // Hands `texto` to the log hook; returns whether it handled it. Unhandled
  // lines go to the debug log.
  bool EmitirLog(const std::string& texto);
  void SetOnGerarLog(TLogHook hook) { m_onGerarLog = std::move(hook); }

  // Logs "ERRO: " + text and throws EDFeException(text), text being `mensagem`
  // followed, when there is a cause, by CRLF and the cause's message. Returns
  // only when the log hook handled the line.
  void GerarErro(const std::string& mensagem, const std::exception* causa = nullptr);

  // Builds and creates a save folder below `base` (Arquivos.PathSalvar when
  // empty) with the levels of Arquivos.OrdenacaoPath (filled from the
  // separation flags on first use): CNPJ digits, IE digits, model
  // (`modeloDescr`, else NomeModeloDFe), date (`data`, now when 0) and
  // `literal`. Returns it with a trailing separator. Throws
  // std::filesystem::filesystem_error when it cannot be created.
  std::string MontarCaminho(const std::string& base, const std::string& literal,
                            const std::string& cnpj, const std::string& ie, util::TDateTime data,
                            const std::string& modeloDescr);
  // MontarCaminho on Arquivos.PathEvento with literal "Evento"; with
  // AdicionarLiteral, one more level named `tipoEvento`.
  std::string CaminhoEvento(const std::string& tipoEvento, const std::string& cnpj,
                            const std::string& ie, util::TDateTime data);

  // Full path of the schema `nome` for `versao` in Arquivos.PathSchemas (see
  // xml::TListaSchemas::ArquivoSchema); `versao` becomes the version found.
  std::string ArquivoSchema(const std::string& nome, double& versao);

protected:
  // Creates the certificate facade; the model's constructor then calls Inicializar.
  TDFeEngine();
  // Takes the model's configuration tree and points the facade at the model's namespace.
  void Inicializar(std::unique_ptr<TConfiguracoes> configuracoes);

private:
  std::unique_ptr<TDFeSSL> m_ssl;
  std::unique_ptr<TConfiguracoes> m_configuracoes;
  TLogHook m_onGerarLog;
  xml::TListaSchemas m_schemas;
};

// Whether `xml` declares UTF-8: within its first 50 characters, compared
// without regard to case, "encoding" occurs and "utf-8" after it.
bool DeclaraUtf8(std::string_view xml);

} // namespace dfe
