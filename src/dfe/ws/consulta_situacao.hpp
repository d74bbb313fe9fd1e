#pragma once
// The situation query of a document by its access key (consSit*), one class
// for the three models, each giving its row of TDescricaoSituacao. When the
// engine holds the queried document, the answer brings it up to date.

#include "dfe/ws/dfe_web_service.hpp"
#include "dfe/ws/retornos.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace dfe::ws {

struct TDescricaoSituacao {
  std::string_view NomeClasse;     // "TCTeConsulta"
  std::string_view Layout;         // "CTeConsultaProtocolo"
  std::string_view ElementoPedido; // "consSitCTe"
  std::string_view ElementoChave;  // "chCTe"
  std::string_view SufixoServico;  // "CteConsulta"
  std::string_view SufixoAcao;     // "/cteConsultaCT"
  std::vector<std::string_view> ElementosResposta;
  std::string_view ElementoRetorno;        // "retConsSitCTe"
  std::string_view ElementoProtocolo;      // "protCTe"
  std::string_view ElementoProcEvento;     // "procEventoCTe"
  std::string_view ElementoCombinado;      // "CTeDFe"
  std::string_view ElementoProcCombinado;  // "procCTe"
  std::string_view ElementoProc;           // "cteProc"
  bool DeclaracaoNoCombinado = false;      // NF-e: the combined text starts with an XML declaration
  std::string_view SufixoArquivoCombinado; // "-CTeDFe.xml"
  std::string_view SufixoArquivoEvento;    // "-procEventoCTe.xml"
  // Model digits of the key (positions 21-22) to section model name; empty
  // means the engine's own model name.
  std::vector<std::pair<std::string_view, std::string_view>> Modelos;
  // A layout of its own (CT-e 4.00): the version asked of the address table,
  // which must have the service under it (its WSDL namespace and SOAP action,
  // when the table gives them, replace SufixoServico / SufixoAcao), and
  // whether the request goes without SOAP header. 0: the engine's version.
  double Versao = 0;
  bool SemCabecalho = false;
  std::string_view MensagemSemVersao = {}; // no address of that version; followed by the service
};

// The engine's loaded documents, as the situation query sees them.
class IDocumentosSituacao {
public:
  virtual ~IDocumentosSituacao() = default;
  virtual std::size_t Quantidade() const = 0;
  virtual std::string Chave(std::size_t i) const = 0;
  // tpAmb of the document (1 production, 2 homologation; 0 unknown).
  virtual int TpAmb(std::size_t i) const = 0;
  // The document's layout version (3.00, 4.00); 0 when unknown.
  virtual double Versao(std::size_t /*i*/) const { return 0; }
  // DigestValue of the document's signature; empty when unsigned.
  virtual std::string DigestValue(std::size_t i) const = 0;
  // Stores the protocol's cStat; when `aplicar`, also the protocol record,
  // and the document becomes the processed document (the wrapper holding the
  // document and `protocolo_xml`, version `versao`). Returns the content of
  // the processed wrapper (empty when not applied).
  virtual std::string AtualizarProtocolo(std::size_t i, const TProtocoloDocumento& protocolo,
                                         bool aplicar, const std::string& protocolo_xml,
                                         const std::string& versao) = 0;
  // Saves the document as the engine's save rules say, and, when not empty,
  // `documento_com_eventos` under its key followed by `sufixo` in the same folder.
  virtual void SalvarDocumento(std::size_t i, const std::string& documento_com_eventos,
                               const std::string& sufixo) = 0;
  // When the document of `chave` is stored unprocessed under its standard
  // name (a crash between the authority's answer and the saving), loads it
  // as a new item and returns its index; nullopt when there is none to
  // complete. The caller removes it again with Descartar.
  virtual std::optional<std::size_t> CarregarArmazenado(const std::string& /*chave*/) {
    return std::nullopt;
  }
  virtual void Descartar(std::size_t /*i*/) {}
};

class TConsultaSituacao : public TDFeWebService {
public:
  TConsultaSituacao(IEngineWebService& engine, const TModeloWS& modelo,
                    TDescricaoSituacao descricao, IDocumentosSituacao* documentos = nullptr);
  std::string NomeClasse() const override { return std::string(m_descricao.NomeClasse); }

  // Keeps the digits of `chave`; an invalid key raises the model's exception
  // "Chave "<as given>" inválida." before anything is sent.
  void SetChave(std::string_view chave);
  const std::string& Chave() const { return m_chave; }
  bool ExtrairEventos = false;

  // A newer layout of the service (`descricao.Versao` set). Each call
  // chooses its layout: that of the loaded document of the key when there
  // is one, else the version VersaoConfigurada gives; the newer layout
  // serves the calls of its version or above, the first one the others.
  void AdicionarLeiaute(TDescricaoSituacao descricao) { m_novo = std::move(descricao); }
  std::function<double()> VersaoConfigurada;

  std::string versao;
  int tpAmb = 0;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string Protocolo;
  util::TDateTime DhRecbto = 0;
  TProtocoloDocumento ProtocoloDocumento;
  std::string ProtocoloXml; // the protocol element as received
  TRetCancelamento RetornoCancelamento;
  std::vector<TEventoRetornado> EventosRetornados;
  std::string DocumentoComEventos;

protected:
  void Limpar() override;
  void PrepararServico() override;
  double VersaoServico() const override;
  void DefinirURL() override;
  std::string ModeloServico() const override;
  std::string UFServico() const override;
  AmbienteTabela AmbienteServico() const override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string PrefixoArquivo() override { return m_chave; }

private:
  void LerResposta();
  void AtualizarDocumento(std::size_t i);
  void CompletarArmazenado();
  bool AdiaFalhaGravacao() const override { return true; }
  void SalvarEvento(const TEventoRetornado& evento);
  std::string Combinado(const std::string& processado) const;

  // The version of the call's layout: the loaded document of the key, else
  // VersaoConfigurada, else 0.
  double VersaoDaChamada() const;

  TDescricaoSituacao m_descricao;
  std::optional<TDescricaoSituacao> m_novo;
  const TDescricaoSituacao* m_atual = &m_descricao; // the layout of the current call
  std::string m_servico_tabela;
  std::string m_acao_tabela;
  bool m_servico_proprio = false; // Servico / SoapAction were set by a layout of its own
  IDocumentosSituacao* m_documentos;
  std::string m_chave;
};

} // namespace dfe::ws
