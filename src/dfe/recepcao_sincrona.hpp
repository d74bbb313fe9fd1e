#pragma once
// The synchronous receptions: one document per call, sent alone (no batch
// wrapper) in the body element and answered at once by ret<Documento> with
// the document's protocol, which is applied as a receipt query's protocol
// is. CT-e OS (CTeRecepcaoOS, plain XML under the SOAP header) and MDF-e
// (MDFeRecepcaoSinc, GZip + Base64 without SOAP header) are rows of
// TDescricaoSincrona over the same class, as are the CT-e 4.00 receptions
// (CTeRecepcaoSinc, CTeRecepcaoOS, CTeRecepcaoGTVe, CTeRecepcaoSimp: GZip +
// Base64 without SOAP header, asked of the table under their 4.00 keys).

#include "dfe/lote_servicos.hpp"

#include <string_view>
#include <vector>

namespace dfe {

struct TDescricaoSincrona {
  std::string_view Classe;                  // "TCTeRecepcaoOS"
  std::string_view ModeloServico;           // model of the address-table section: "CTeOS", "MDFe"
  std::string_view Layout;                  // service key stem: "CTeRecepcaoOS"
  std::string_view ElementoDocumento;       // "CTeOS", "MDFe"
  std::string_view Servico;                 // WSDL service name: "CteRecepcaoOS"
  std::string_view Acao;                    // SOAP action after the namespace: "/cteRecepcaoOS"
  std::vector<std::string_view> Resultados; // result elements accepted in the answer
  std::string_view ElementoRetorno;         // "retCTeOS", "retMDFe"
  bool Compactado;                          // the message travels as GZip + Base64 text
  bool SemCabecalho;                        // no SOAP header
  std::string_view MensagemLimite;          // more than one document; followed by the count
  std::string_view MensagemSemElemento;     // followed by ElementoDocumento
  std::string_view ErroEnvio;               // MensagemDeErro
  // The layout version asked of the address table; 0 for the engine's.
  // A service of its own version must be found under that version: the
  // table's WSDL namespace and SOAP action, when it gives them, replace
  // Servico and Acao.
  double Versao = 0;
  std::string_view MensagemSemVersao = {};  // no address of that version; followed by the service
  // The document kind has no SVC contingency (GTV-e): the service is always
  // asked of the document's state, whatever the settings' emission form.
  bool SemContingenciaSVC = false;
};

// The state, address, single sending and save-failure rules are those of the
// batch reception it derives from; what differs is the message and the answer.
class TRecepcaoSincronaDFe : public TRecepcaoDFe {
public:
  TRecepcaoSincronaDFe(ws::IEngineWebService& engine, const ws::TModeloWS& modelo,
                       const TDescricaoLote& descricao, const TDescricaoSincrona& sincrona,
                       IDocumentosLote& documentos);
  std::string NomeClasse() const override { return std::string(m_sincrona.Classe); }

  // Set by the engines: the situation query used to recover a duplicate.
  TConsultarSituacao ConsultarSituacao;

  // The answer (ret<Documento>).
  std::string versao;
  int tpAmb = 0;
  int cUF = 0;
  std::string verAplic;
  int cStatRetorno = 0;
  std::string xMotivoRetorno;
  TProtDFe Protocolo; // empty when the answer carries none

  // The document's outcome: the protocol's cStat and xMotivo, or the
  // answer's when it carries no protocol.
  int cStat = 0;
  std::string xMotivo;
  // The document was answered as a duplicate of itself (204 with its nProt)
  // and its registered protocol was read back by a situation query and
  // applied as on a first authorisation.
  bool Recuperado = false;

protected:
  void Limpar() override;
  void PrepararServico() override;
  std::string ModeloServico() const override { return std::string(m_sincrona.ModeloServico); }
  std::string UFServico() const override;
  double VersaoServico() const override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  // DadosMsg: the signed document element alone, without declaration (what
  // the request file keeps).
  void DefinirDadosMsg() override;
  // The body element holds DadosMsg, or its GZip + Base64 for a compressed service.
  void MontarEnvelopeSoap() override;
  // Reads ret<Documento> and applies its protocol; true when the document
  // was authorized (100 or 150).
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override { return std::string(m_sincrona.ErroEnvio); }

private:
  void LerRetorno();

  const TDescricaoSincrona& m_sincrona;
  std::string m_servico_tabela;
  std::string m_acao_tabela;
};

// Document `i` of a collection alone, as a synchronous reception that takes
// one document per call sees it when several are sent one by one. The
// collection is signed and validated once, before the first call:
// AssinarEValidar does nothing here.
class TDocumentoDoLote : public IDocumentosLote {
public:
  TDocumentoDoLote(IDocumentosLote& documentos, std::size_t i) : m_documentos(documentos), m_i(i) {}
  std::size_t Quantidade() const override { return 1; }
  void AssinarEValidar() override {}
  std::string Chave(std::size_t) const override { return m_documentos.Chave(m_i); }
  std::string Numero(std::size_t) const override { return m_documentos.Numero(m_i); }
  int tpAmb(std::size_t) const override { return m_documentos.tpAmb(m_i); }
  int cUF(std::size_t) const override { return m_documentos.cUF(m_i); }
  std::string XmlAssinado(std::size_t) const override { return m_documentos.XmlAssinado(m_i); }
  std::string DigestValue(std::size_t) const override { return m_documentos.DigestValue(m_i); }
  void AplicarProtocolo(std::size_t, const TProtDFe& protocolo, bool aplicar,
                        const std::string& versao) override {
    m_documentos.AplicarProtocolo(m_i, protocolo, aplicar, versao);
  }
  void LimparProtocolo(std::size_t) override { m_documentos.LimparProtocolo(m_i); }
  int cStatProtocolo(std::size_t) const override { return m_documentos.cStatProtocolo(m_i); }
  std::string xMotivoProtocolo(std::size_t) const override {
    return m_documentos.xMotivoProtocolo(m_i);
  }

private:
  IDocumentosLote& m_documentos;
  std::size_t m_i;
};

// Enviar through a synchronous reception: limits, sign and validate, one
// call. True when the document was confirmed; otherwise raises (through the
// engine) with the call's Mensagem. A request that was written but got no
// answer raises EResultadoDesconhecido with the document's key.
bool EnviarSincrono(TRecepcaoSincronaDFe& envio, IDocumentosLote& documentos,
                    ws::IEngineWebService& engine, const TDescricaoLote& descricao,
                    const std::string& lote);

// The outcome of a synchronous transmission made with `envio`.
TResultadoEnvio ResultadoSincrono(const TRecepcaoSincronaDFe& envio);

} // namespace dfe
