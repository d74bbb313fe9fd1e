#pragma once
// The event service (RecepcaoEvento) shared by CT-e and MDF-e: builds the
// request from the first queued event, signs and validates it, sends it,
// reads the answer and keeps each processed event (procEventoCTe /
// procEventoMDFe). Each model describes itself with a TDescricaoEvento and
// gives its event container through IFilaEventos.

#include "dfe/assinador_servico.hpp"
#include "dfe/evento_dfe.hpp"
#include "dfe/ws/dfe_web_service.hpp"

#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dfe {

struct TDescricaoEvento {
  std::string_view NomeClasse;        // "TCTeEnvEvento"
  std::string_view Modelo;            // "CTe" / "MDFe": retEvento<Modelo>, the key tag ch<Modelo>
  std::string_view ElementoEvento;    // "eventoCTe"
  std::string_view ElementoProc;      // "procEventoCTe"
  std::string_view SufixoServico;     // "CteRecepcaoEvento"
  std::string_view SufixoAcao;        // "/cteRecepcaoEvento"
  std::string_view ElementoResultado; // "cteRecepcaoEventoResult"
  std::vector<int> Sucesso;           // {134, 135, 136}
  bool ContingenciaCTe =
      false; // SVC-RS / SVC-SP section place, RecepcaoEventoAN, "soap" prefix for state 51
  std::string_view MensagemDeErro;
  std::string_view FalhaAssinar;
  std::string_view FalhaValidar;
  // A newer layout of the service (CT-e 4.00), taken by the calls for which
  // TEnvEventoDFe::VersaoConfigurada gives its version or above: asked of
  // the address table under that version (which must have it), its own WSDL
  // service name (the table's namespace and action, when it gives them,
  // win) and no SOAP header. 0: none.
  double VersaoPropria = 0;
  std::string_view SufixoServicoPropria = {}; // "CTeRecepcaoEventoV4"
  std::string_view MensagemSemVersao = {};    // followed by the service key
};

// The engine's event container, as the service sees it.
class IFilaEventos {
public:
  virtual ~IFilaEventos() = default;
  virtual std::size_t Quantidade() const = 0;
  virtual std::string Chave(std::size_t i) const = 0;
  virtual std::string CNPJ(std::size_t i) const = 0;
  virtual TTipoEvento Tipo(std::size_t i) const = 0;
  virtual void DefinirId(std::size_t i, const std::string& id) = 0;
  virtual TRetInfEvento& Retorno(std::size_t i) = 0;
  virtual void DefinirIdLote(std::int64_t idLote) = 0;
  // The request text of the first event with `versao` as its version, and
  // the name of its detail element ("evCancCTe", ...).
  virtual std::string GerarXml(const std::string& versao, std::string& detalhe) = 0;
  // The Id the generator gave to the first event.
  virtual std::string IdGerado() const = 0;
  // The schema file of the detail element `detalhe` for `versao`; by
  // default the element's own name ("evCancCTe_v3.00.xsd").
  virtual std::string SchemaDetalhe(const std::string& detalhe, const std::string& versao) const {
    return detalhe + "_v" + versao + ".xsd";
  }
};

class TEnvEventoDFe : public ws::TDFeWebService {
public:
  TEnvEventoDFe(ws::IEngineWebService& engine, const ws::TModeloWS& modelo,
                TDescricaoEvento descricao, IFilaEventos& fila, IAssinadorServico& assinador);
  std::string NomeClasse() const override { return std::string(m_descricao.NomeClasse); }

  std::int64_t idLote = 0; // input: travels only in the file names
  // The situation query of a key (the answer element as text; throws when no
  // answer came). Set by the engines; without it a duplicate stays a rejection.
  std::function<std::string(const std::string& chave)> ConsultarSituacao;
  // The event was answered 631 (already registered) and the answer is the
  // registered event, read back by a situation query and kept as on a first
  // registration.
  bool Recuperado = false;
  // The layout version the engine's settings ask for (Geral.VersaoDF); each
  // call reads it to choose its layout. Unset: the service's first layout.
  std::function<double()> VersaoConfigurada;

  int cStat = 0;
  std::string xMotivo;
  int tpAmb = 0;
  TRetornoEventos EventoRetorno;

protected:
  void Limpar() override;
  void PrepararServico() override;
  double VersaoServico() const override;
  void DefinirURL() override;
  std::string ModeloServico() const override;
  std::string UFServico() const override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  void MontarEnvelopeSoap() override;
  bool TratarResposta() override;
  std::string MensagemDeLog() override;
  std::string MensagemDeErro() override { return std::string(m_descricao.MensagemDeErro); }
  std::string PrefixoArquivo() override { return std::to_string(idLote); }
  bool RequisicaoIdempotente() const override { return false; }
  std::string ChavesDoPedido() const override;

private:
  std::string ProcEvento(std::size_t a, std::size_t c) const;
  // Copies the answered items to the queue and keeps each processed event
  // (`proc` gives the text for queue entry a and answer item c).
  void GuardarEventos(const std::function<std::string(std::size_t, std::size_t)>& proc);
  // After a 631: the registered event of the same Id from a situation query.
  bool RecuperarDuplicidade();

  TDescricaoEvento m_descricao;
  bool m_proprio = false; // this call speaks the newer layout (VersaoPropria)
  std::string m_servico_tabela;
  std::string m_acao_tabela;
  IFilaEventos& m_fila;
  IAssinadorServico& m_assinador;
};

} // namespace dfe

namespace dfe {

// A loaded document, as the completion of the queued events sees it.
struct TDocumentoEvento {
  std::string Chave;
  std::string CNPJ;  // the emitter's
  std::string nProt; // of its authorisation; empty when unknown
};

// What tells the engines' EnviarEvento apart.
struct TLimitesEvento {
  std::size_t Maximo;           // events in one call
  std::string_view Nenhum;      // no event queued
  std::string_view Excedido;    // followed by the count
  std::string_view NaoExiste;   // followed by the key and "] carregado"
  std::string_view Carregado;
};

// EnviarEvento of the engines: checks the limits; each queued event gets
// sequence 1 when 0 and the configured environment; with `documentos`, its
// key (the field `chave` of the event's record), CNPJ and, for a
// cancellation, protocol are completed from the document of its key (the
// protocol from `consultar_protocolo` when the document has none). Then the
// service runs; an answer that refuses raises ERejeicaoSefaz with its
// status and reason. Errors go through `engine`.
template <class Eventos, class Chave>
bool EnviarEventoDFe(TEnvEventoDFe& servico, Eventos& eventos, ws::IEngineWebService& engine,
                     const std::vector<TDocumentoEvento>& documentos,
                     const std::function<std::string(const std::string& chave)>& consultar_protocolo,
                     std::int64_t idLote, const TLimitesEvento& limites, Chave chave) {
  if (eventos.Evento.empty())
    engine.GerarErro(std::string(limites.Nenhum));
  if (eventos.Evento.size() > limites.Maximo)
    engine.GerarErro(std::string(limites.Excedido) + std::to_string(eventos.Evento.size()));
  servico.idLote = idLote;
  const TTipoAmbiente ambiente = engine.Ambiente() == ws::AmbienteTabela::producao
                                     ? TTipoAmbiente::taProducao
                                     : TTipoAmbiente::taHomologacao;
  for (auto& item : eventos.Evento) {
    auto& e = item.InfEvento;
    std::string& ch = e.*chave;
    if (e.nSeqEvento == 0)
      e.nSeqEvento = 1;
    e.tpAmb = ambiente;
    if (documentos.empty())
      continue;
    const std::string k = util::caracteres_chave(ch);
    const TDocumentoEvento* doc = &documentos.front();
    if (!k.empty()) {
      doc = nullptr;
      for (const auto& d : documentos)
        if (d.Chave == k)
          doc = &d;
      if (!doc)
        engine.GerarErro(std::string(limites.NaoExiste) + k + std::string(limites.Carregado));
    }
    if (util::trim_view(e.CNPJ).empty())
      e.CNPJ = doc->CNPJ;
    if (util::trim_view(ch).empty())
      ch = doc->Chave;
    if (e.tpEvento == TTipoEvento::teCancelamento && util::trim_view(e.detEvento.nProt).empty())
      e.detEvento.nProt =
          util::trim_view(doc->nProt).empty() ? consultar_protocolo(ch) : doc->nProt;
  }
  if (!servico.Processar())
    ws::GerarRejeicao(engine, servico.cStat, servico.xMotivo);
  return true;
}

} // namespace dfe
