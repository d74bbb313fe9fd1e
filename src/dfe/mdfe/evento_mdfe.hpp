#pragma once
// MDF-e events: the container the engine fills (TEventoMDFe), the request
// document it writes (eventoMDFe, layout 3.00) and the answer reader
// (TRetEventoMDFe: retEventoMDFe, procEventoMDFe).

#include "dfe/evento_dfe.hpp"
#include "dfe/mdfe/model/generated/mdfe_model.hpp"
#include "dfe/xml/gerador.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dfe::mdfe {

struct TInfDocCollectionItem {
  int cMunDescarga = 0;
  std::string xMunDescarga;
  std::string chNFe;
};

struct TCompCollectionItem {
  std::string tpComp; // "01".."04", "99"
  double vComp = 0;
  std::string xComp;
};

struct TInfPrazoCollectionItem {
  int nParcela = 0;
  util::TDateTime dVenc = 0;
  double vParcela = 0;
};

// One payment of the transport operation (infPag).
struct TInfPagCollectionItem {
  std::string xNome;
  std::string CNPJCPF;       // CNPJ or CPF of the one paid
  std::string idEstrangeiro; // when foreign
  std::vector<TCompCollectionItem> Comp;
  double vContrato = 0;
  int indPag = 0;
  double vAdiant = 0;
  bool indAntecipaAdiant = false;
  std::vector<TInfPrazoCollectionItem> infPrazo;
  int tpAntecip = -1; // -1: not written
  TInfBanc infBanc; // the model's own record (codBanco, codAgencia, CNPJIPEF, PIX)
};

// The detail (detEvento) of an MDF-e event; each type uses its own fields.
struct TDetEvento {
  std::string descEvento; // as read; the writer uses the type's own text
  std::string nProt;
  std::string xJust;         // cancellation
  util::TDateTime dtEnc = 0; // closing
  int cUF = 0;
  int cMun = 0;
  bool indEncPorTerceiro = false;
  std::string xNome; // driver inclusion
  std::string CPF;
  int cMunCarrega = 0; // DF-e inclusion
  std::string xMunCarrega;
  std::vector<TInfDocCollectionItem> infDoc;
  int qtdViagens = 0; // payment
  int nroViagem = 0;
  std::vector<TInfPagCollectionItem> infPag;
  // A detail given by its schema's element names (the generic event
  // command): when set, it is written in place of the fields above.
  std::shared_ptr<const TDetalheGenerico> Generico;
};

// The MDF-e event types (110111 to 110118): detail element and schema; the
// author of every one is the emitter.
std::span<const TLinhaEvento> EventosMDFe();

struct TInfEvento {
  std::string Id;
  int cOrgao = 0;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string CNPJ; // the author; may hold a CPF
  std::string chMDFe;
  util::TDateTime dhEvento = 0;
  TTipoEvento tpEvento = TTipoEvento::teNaoMapeado;
  int nSeqEvento = 0;
  std::string versaoEvento;
  TDetEvento detEvento;

  std::string_view TipoEvento() const { return CodigoTipoEvento(tpEvento); }
  std::string_view DescEvento() const { return DescricaoTipoEvento(tpEvento); }
};

struct TInfEventoCollectionItem {
  TInfEvento InfEvento;
  xml::TSignature signature;
  TRetInfEvento RetInfEvento;
};

class TEventoMDFe {
public:
  std::int64_t idLote = 0;
  std::string Versao = "3.00";
  std::vector<TInfEventoCollectionItem> Evento;
  xml::TGerador Gerador;
  xml::TTimeZoneConf TimeZoneConf;

  // Appends an empty event (nSeqEvento 0) and returns it.
  TInfEventoCollectionItem& Add();

  // Writes the first event as eventoMDFe into Gerador and stores its Id
  // back. True when the generator raised no alert; never throws.
  bool GerarXML();
  const std::string& Xml() const { return Gerador.ArquivoFormatoXML(); }
};

class TRetEventoMDFe {
public:
  std::string versao;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  int cStat = 0;
  std::string xMotivo;
  TInfEvento InfEvento;
  xml::TSignature signature;
  bool TemEvento = false;
  std::vector<TRetInfEvento> retEvento;

  // Reads `texto`; false on a reading error. Never throws.
  bool LerXml(const std::string& texto);
};

} // namespace dfe::mdfe
