#pragma once
// Batch transmission shared by CT-e and MDF-e: the submission (enviCTe /
// enviMDFe), the receipt query polled until the batch leaves status 105
// (consReciCTe / consReciMDFe), the protocols applied to the loaded
// documents, and Enviar, the engine operation that runs them. Each model
// describes itself with a TDescricaoLote and gives its collection through
// IDocumentosLote.

#include "dfe/cstat.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/lote_dfe.hpp"
#include "dfe/ws/dfe_web_service.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace dfe {

struct TDescricaoLote {
  std::string_view Modelo;            // "CTe" / "MDFe"
  std::string_view ClasseEnvio;       // "TCTeRecepcao"
  std::string_view ClasseRetorno;     // "TCTeRetRecepcao"
  std::string_view LayoutEnvio;       // "CTeRecepcao"
  std::string_view LayoutRetorno;     // "CTeRetRecepcao"
  std::string_view ElementoEnvio;     // "enviCTe"
  std::string_view ElementoDocumento; // "CTe"
  std::string_view ServicoEnvio;      // "CteRecepcao"
  std::string_view AcaoEnvio;         // "/cteRecepcaoLote"
  std::vector<std::string_view> ResultadosEnvio;
  std::string_view ServicoRetorno;   // "CteRetRecepcao"
  std::string_view AcaoRetorno;      // "/cteRetRecepcao"
  std::string_view ResultadoRetorno; // "cteRetRecepcaoResult"
  std::size_t LimiteTamanho;         // characters of DadosMsg
  std::string_view MensagemTamanho;  // followed by the Kbytes and " Kbytes"
  bool SecaoContingencia;            // SVC-RS / SVC-SP for the contingency forms
  std::vector<int> CodigosProc;      // protocol codes that build the processed wrapper
  std::string_view NaoConfirmados;   // "Conhecimento(s) não confirmados:"
  std::size_t LimiteDocumentos;      // 50 / 1
  std::string_view MensagemVazio;    // "ERRO: Nenhum CT-e adicionado ao Lote"
  std::string_view MensagemLimite;   // followed by the count
  std::string_view MensagemAmbiente; // document environment differs from the configured one
  std::string_view ErroEnvio;        // MensagemDeErro of the submission
  std::string_view ErroRetorno;      // MensagemDeErro of the receipt query
};

// The engine's collection, as the batch services see it.
class IDocumentosLote {
public:
  virtual ~IDocumentosLote() = default;
  virtual std::size_t Quantidade() const = 0;
  // Regenerates, signs and validates every document; throws on failure.
  virtual void AssinarEValidar() = 0;
  virtual std::string Chave(std::size_t i) const = 0;
  virtual std::string Numero(std::size_t i) const = 0; // nCT / nMDF
  virtual int tpAmb(std::size_t i) const = 0;          // 1 production, 2 homologation
  virtual int cUF(std::size_t i) const = 0;
  virtual std::string XmlAssinado(std::size_t i) const = 0;
  virtual std::string DigestValue(std::size_t i) const = 0;
  // Copies the protocol into the document; with `aplicar`, the document
  // becomes its processed wrapper (`versao`) and is saved.
  virtual void AplicarProtocolo(std::size_t i, const TProtDFe& protocolo, bool aplicar,
                                const std::string& versao) = 0;
  virtual void LimparProtocolo(std::size_t i) = 0;
  virtual int cStatProtocolo(std::size_t i) const = 0;
  virtual std::string xMotivoProtocolo(std::size_t i) const = 0;
  // cStat of its protocol is 100 or 150.
  bool Confirmado(std::size_t i) const {
    return cstat_confirmado(cStatProtocolo(i));
  }
};

// The outcome of a received batch is not known: the submission's answer was
// lost, or the receipt query failed in transport. The caller finds the
// outcome by a situation query of `Chaves`; `Recibo` is empty when the
// submission's answer was lost. The exchanged files stay saved.
class EResultadoDesconhecido : public EDFeException {
public:
  EResultadoDesconhecido(const std::string& mensagem, std::string recibo, std::string chaves)
      : EDFeException(mensagem), Recibo(std::move(recibo)), Chaves(std::move(chaves)) {}
  std::string Recibo;
  std::string Chaves; // separated by ", "
};

// The authority switched the batch reception off (it answers 996): the
// documents were not received and must go to the synchronous reception.
class ERecepcaoLoteDesativada : public EDFeException {
public:
  using EDFeException::EDFeException;
};

// The situation query of a key at the authority: the answer element
// (retConsSitCTe / retConsSitMDFe) as text. Throws when no answer came.
using TConsultarSituacao = std::function<std::string(const std::string& chave)>;

// The registered protocol of the document in a situation answer of `modelo`
// ("CTe", "MDFe"): the innermost prot<modelo> element holding infProt (the
// answer may wrap the protocol element in another of the same name), read
// as the receipt query reads its protocols. nullopt when there is none.
std::optional<TProtDFe> ProtocoloDaSituacao(std::string_view resposta, std::string_view modelo);

// The authorisation protocol number a "duplicate document" rejection (204)
// carries in its xMotivo ("[nProt:999999999999999]"); empty when there is none.
std::string ProtocoloDaDuplicidade(int cStat, std::string_view xMotivo);

// The registered protocol of document `i` when `protocolo` says it is a
// duplicate of itself (204 naming its nProt): asked with `consultar` and
// taken only when it is that protocol, an authorisation (CodigosProc) of the
// same key and digest. nullopt otherwise; a failed query is logged.
std::optional<TProtDFe> RecuperarDuplicidade(const TConsultarSituacao& consultar,
                                             ws::IEngineWebService& engine,
                                             const TDescricaoLote& descricao,
                                             const IDocumentosLote& documentos, std::size_t i,
                                             const TProtDFe& protocolo);

// The document element `nome` of a signed document, without any declaration;
// empty when the text holds no such element.
std::string ElementoDoDocumento(const std::string& xml, std::string_view nome);

class TRecepcaoDFe : public ws::TDFeWebService {
public:
  TRecepcaoDFe(ws::IEngineWebService& engine, const ws::TModeloWS& modelo,
               const TDescricaoLote& descricao, IDocumentosLote& documentos);
  std::string NomeClasse() const override { return std::string(m_descricao.ClasseEnvio); }

  std::string Lote; // input: the batch number
  TretEnvDFe Retorno;
  std::string Recibo;

protected:
  void Limpar() override;
  void DefinirURL() override;
  std::string ModeloServico() const override { return std::string(m_descricao.Modelo); }
  std::string UFServico() const override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override { return std::string(m_descricao.ErroEnvio); }
  std::string PrefixoArquivo() override { return Lote; }
  bool AdiaFalhaGravacao() const override { return true; }
  bool RequisicaoIdempotente() const override { return false; }
  std::string ChavesDoPedido() const override;

  const TDescricaoLote& m_descricao;
  IDocumentosLote& m_documentos;
};

// How the receipt is polled (WebServices.Tentativas, IntervaloTentativas,
// AguardarConsultaRet) and how the thread waits.
struct TParametrosConsulta {
  int Tentativas = 5;
  int IntervaloTentativas = 1000;
  int AguardarConsultaRet = 0;
  std::function<void(int ms)> Esperar;
};

class TWebServicesConf;
// The polling of the configuration, waiting by sleeping the calling thread.
TParametrosConsulta ParametrosConsulta(const TWebServicesConf& conf);

class TRetRecepcaoDFe : public TRecepcaoDFe {
public:
  TRetRecepcaoDFe(ws::IEngineWebService& engine, const ws::TModeloWS& modelo,
                  const TDescricaoLote& descricao, IDocumentosLote& documentos,
                  TParametrosConsulta parametros);
  std::string NomeClasse() const override { return std::string(m_descricao.ClasseRetorno); }

  // Polls until the batch leaves 105 (at most Tentativas + 1 queries), then
  // applies the protocols. True when a document was confirmed.
  bool Consultar();

  // Set by the engines: the situation query used to recover a duplicate.
  TConsultarSituacao ConsultarSituacao;

  TRetConsReciDFe RetornoConsulta;
  // The protocol of a document answered as a duplicate of itself (204 with
  // its nProt) was read back by a situation query and applied as on a first
  // authorisation.
  bool Recuperado = false;
  int cStat = 0;
  std::string xMotivo;
  std::string ChaveDFe;
  std::string Protocolo;
  int Consultas = 0;

protected:
  void Limpar() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override { return std::string(m_descricao.ErroRetorno); }
  std::string PrefixoArquivo() override { return Recibo; }
  bool RequisicaoIdempotente() const override { return true; }

private:
  bool AplicarProtocolos();

  TParametrosConsulta m_parametros;
};

// What a transmission left for the caller: the submission's status (0 when
// none was made), then the documents' outcome (the first protocol's cStat,
// xMotivo and number, or the batch's status when no protocol came back).
struct TResultadoEnvio {
  int cStatEnvio = 0;
  std::string xMotivoEnvio;
  int cStat = 0;
  std::string xMotivo;
  std::string Recibo;
  std::string Protocolo;
  // The protocol came from a situation query after a duplicate answer.
  bool Recuperado = false;
  // Why what the authority answered could not all be saved; empty when it was.
  std::string FalhaGravacao;
};

// The outcome of a batch transmission made with `envio` and `consulta`.
TResultadoEnvio ResultadoLote(const TRecepcaoDFe& envio, const TRetRecepcaoDFe& consulta);

// Enviar of the engines: limits, sign and validate all, submission, receipt
// polling. True when a document was confirmed; otherwise raises (through
// the engine) with the submission's or the query's Mensagem.
bool EnviarLote(TRecepcaoDFe& envio, TRetRecepcaoDFe& consulta, IDocumentosLote& documentos,
                ws::IEngineWebService& engine, const TDescricaoLote& descricao,
                const std::string& lote);

} // namespace dfe
