#pragma once
// TDFeWebService: the life cycle shared by every SEFAZ call — find the
// address, build the request, wrap it in SOAP 1.2, save it, send it over
// HTTPS with the taxpayer's certificate, extract and read the answer.
// A service object belongs to one engine and is reused for every call.

#include "dfe/ws/tabela_servicos.hpp"
#include "util/datetime.hpp"

#include <string>
#include <string_view>

namespace dfe::ws {

// What a web-service call needs from the engine that owns it. The model
// engines implement it over their configuration, certificate facade and
// address table.
class IEngineWebService {
public:
  virtual ~IEngineWebService() = default;

  virtual std::string NomeModeloDFe() const = 0;
  // The model's XML layout namespace (http://www.portalfiscal.inf.br/cte, ...).
  virtual std::string NamespaceDFe() const = 0;
  // WebServices.UF, its IBGE code, and whether Ambiente is production.
  virtual std::string UF() const = 0;
  virtual int UFCodigo() const = 0;
  virtual AmbienteTabela Ambiente() const = 0;
  // Geral.VersaoDF as a number (3.00, 4.00, ...).
  virtual double VersaoDF() const = 0;
  // The section place that Geral.FormaEmissao imposes on this model's
  // services ("SVC-RS", "SVC-SP", "SVC-AN"), or empty for the normal form.
  virtual std::string UFContingencia() const = 0;

  // Address-table look-up with the engine's schema-folder refinement.
  // Throws (the engine's GerarErro) when nothing is found.
  virtual TServicoEncontrado BuscarServico(std::string_view modelo, std::string_view uf,
                                           AmbienteTabela ambiente, std::string_view servico,
                                           double versao) = 0;

  // True when a certificate source is configured and VerificarValidade is on.
  virtual bool VerificarValidadeCertificado() const = 0;
  // Opens the emitter's certificate (the transport's client certificate);
  // throws with the reason when it cannot be opened.
  virtual void AbrirCertificado() = 0;
  // End of validity of the configured certificate (loads it). Throws when it cannot be loaded.
  virtual util::TDateTime VencimentoCertificado() = 0;
  // One HTTPS exchange through the certificate facade; the response body.
  // Throws EDFeException with the transport's text on any failure.
  virtual std::string EnviarRequisicao(const std::string& envelope, const std::string& url,
                                       const std::string& tipo_conteudo,
                                       const std::string& soap_action) = 0;
  // EnviarRequisicao for a request that changes state at the authority
  // (reception, event, voiding): written at most once, never repeated by the
  // transport, so that a lost answer leaves one request at the authority.
  // The plain exchange unless the engine's transport can repeat requests.
  virtual std::string EnviarRequisicaoUnica(const std::string& envelope, const std::string& url,
                                            const std::string& tipo_conteudo,
                                            const std::string& soap_action) {
    return EnviarRequisicao(envelope, url, tipo_conteudo, soap_action);
  }

  // Geral.Salvar and WebServices.Salvar.
  virtual bool SalvarRequisicoes() const = 0;
  virtual bool SalvarEnvelopes() const = 0;
  // SalvarArquivoXml: `pasta` empty means PathSalvar. Throws on failure.
  virtual void SalvarArquivoXml(const std::string& nome, const std::string& texto,
                                const std::string& pasta, bool utf8) = 0;
  // The exchange files (request, answer, envelopes): as SalvarArquivoXml, but
  // a file of the same name is never replaced; the new one takes the first
  // free "-2", "-3" ... before ".xml", counting from `primeiro`. Returns the
  // number used (1: the name itself). Throws on failure.
  virtual int SalvarArquivoTroca(const std::string& nome, const std::string& texto, bool utf8, int primeiro) = 0;
  // Arquivos.Salvar, Geral.ValidarDigest.
  virtual bool SalvarArquivos() const = 0;
  virtual bool ValidarDigest() const = 0;
  // CaminhoEvento of the engine: the (created) folder of events of `tpEvento` for `cnpj`.
  virtual std::string CaminhoEvento(const std::string& tpEvento, const std::string& cnpj) = 0;
  // The access-key checks of the document model (check digit, state, date, CNPJ/CPF).
  virtual bool ChaveAcessoValida(std::string_view chave) const = 0;

  // The engine's log hook; true when a handler took the text.
  virtual bool EmitirLog(const std::string& texto) = 0;
  // Logs "ERRO: " + text and raises EDFeException with `mensagem` (then CRLF
  // and `causa` when not empty).
  virtual void GerarErro(const std::string& mensagem, const std::string& causa = {}) = 0;
  // Raises the model's own exception kind (ECTeException, ...) with `mensagem`.
  virtual void ErroDoModelo(const std::string& mensagem) = 0;
};

// What the model bases (TCTeWebService, TMDFeWebService, TNFeWebService) set.
struct TModeloWS {
  std::string_view ElementoCabecalho; // "cteCabecMsg"
  std::string_view ElementoCorpo;     // "cteDadosMsg"
  bool ServicoDaTabela = false;       // NF-e: Servico and SoapAction come from the table
  bool SemCabecalhoDesde400 = false;  // NF-e: no SOAP header from layout 4.00 on
};

// The one way an engine reports that the authority answered and refused:
// logs "ERRO: " and `mensagem` (`xMotivo` when empty) through the engine's
// hook and raises ERejeicaoSefaz(`cStat`, `xMotivo`, that text). An answer
// without a status (`cStat` 0) is no refusal: it raises the engine's
// GerarErro with the text instead. Returns only when the hook took the text,
// as IEngineWebService::GerarErro does.
void GerarRejeicao(IEngineWebService& engine, int cStat, const std::string& xMotivo,
                   const std::string& mensagem = {});

class TDFeWebService {
public:
  TDFeWebService(IEngineWebService& engine, const TModeloWS& modelo);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService&) = delete;
  TDFeWebService& operator=(const TDFeWebService&) = delete;

  // Runs one call. True when the authority answered with a success code;
  // false when it answered otherwise. A failure while building or saving the
  // request propagates unchanged; a failure while sending or reading raises
  // EDFeException with MensagemDeErro, CRLF and the failure's text.
  bool Processar();

  // The service's class name, used in messages ("TCTeStatusServico", ...).
  virtual std::string NomeClasse() const = 0;

  // Whether the last call got as far as handing its request to the transport.
  bool RequisicaoEnviada() const { return m_enviado; }

  std::string PrefixoSoap;
  std::string AtributosEnvelope;
  std::string ElementoCabecalho;
  std::string ElementoCorpo;
  std::string URL;
  std::string VersaoDados;
  std::string Servico;
  std::string SoapAction;
  std::string DadosMsg;
  std::string Envelope;
  std::string RetornoHttp;
  std::string RespostaServico;
  std::string Mensagem;
  std::string SufixoEnvio;
  std::string SufixoResposta;
  std::string TipoConteudo;
  std::string Layout; // service name in the address table ("CTeStatusServico")
  // Services that defer save failures (AdiaFalhaGravacao): why what the
  // authority answered could not be saved, one failure per line; empty when
  // everything was saved. Cleared by each call.
  std::string FalhaGravacao;

protected:
  virtual void RegistrarLog(const std::string& texto);
  [[noreturn]] void GerarErro(const std::string& mensagem, const std::string& causa = {});
  virtual void PrepararServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  virtual void MontarEnvelopeSoap();
  virtual void GuardarEnvio();
  virtual void Transmitir();
  virtual bool TratarResposta();
  virtual void GuardarResposta();
  virtual void EncerrarServico();
  // Raises "Erro ao obter resposta do webservice." (CRLF and RetornoHttp when
  // not empty) when RespostaServico is empty.
  void ExigirResposta();
  // Raises "Resposta do webservice não é um XML válido: " and RespostaServico
  // when `lido` is false: the answer's reader could not read it. Inside
  // TratarResposta, so the call fails with MensagemDeErro like any failure
  // to read, and nothing of the unread answer counts as a status.
  void ExigirLeitura(bool lido);
  std::string NamespaceWsdl() const;
  virtual std::string MensagemDeLog();
  virtual std::string MensagemDeErro();
  virtual std::string CabecalhoSoap();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string ElementoUFSoap();
  virtual std::string PrefixoArquivo();
  virtual void Limpar();
  // Whether a failure to save the answer file is kept in FalhaGravacao for
  // the caller to report with the answer (true), or raised (false, the
  // default), so that the protocols of an answer that arrived are still applied.
  virtual bool AdiaFalhaGravacao() const { return false; }
  void AnotarFalhaGravacao(const std::string& texto);
  // The service's name in the metrics: Layout, after the model's name when
  // it does not begin with it ("CTeStatusServico", "MDFeRecepcaoEvento").
  std::string ServicoDasMetricas() const;
  // False for a request that changes state at the authority: Transmitir
  // sends it through EnviarRequisicaoUnica.
  virtual bool RequisicaoIdempotente() const { return true; }
  // The access keys the request is about, separated by ", " (what a
  // situation query needs when the outcome is unknown); empty by default.
  virtual std::string ChavesDoPedido() const { return {}; }

  // DefinirURL parts the models vary: model name, section place, the
  // version asked of the table, and whether Servico / SoapAction come from it.
  virtual std::string ModeloServico() const;
  // The configured UF, or the contingency place of the emission form.
  virtual std::string UFServico() const;
  virtual AmbienteTabela AmbienteServico() const;
  virtual double VersaoServico() const { return m_engine.VersaoDF(); }

  IEngineWebService& m_engine;
  TModeloWS m_modelo;
  double m_versao = 0;        // the version the table (and schemas) gave
  std::string m_prefixo;      // prefix of this call's saved files
  bool m_enviado = false;     // the request went to the transport
  // cUF of the SOAP header: the state whose section serves the call. A
  // service that takes its section from a document or a key sets that
  // state's code in DefinirURL (also for the SVC-RS / SVC-SP sections, which
  // serve the document's state); empty means the configured state. Cleared
  // by Limpar, so nothing carries over to the next call.
  std::string m_uf_cabecalho;
  int m_numero_arquivos = 1;  // "-n" the call's request files took, tried first for its answer
};

} // namespace dfe::ws
