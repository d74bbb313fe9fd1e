#pragma once
// CT-e events: the container the engine fills (TEventoCTe), the request
// document it writes (eventoCTe, layout 3.00), the answer reader
// (TRetEventoCTe: retEventoCTe, retEnvEvento, procEventoCTe) and the loading
// of a whole event text back into the container.

#include "dfe/evento_dfe.hpp"
#include "dfe/xml/gerador.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dfe::cte {

struct TInfCorrecaoCollectionItem {
  std::string grupoAlterado;
  std::string campoAlterado;
  std::string valorAlterado;
  int nroItemAlterado = 0; // 0: not written
};

struct TInfEspecie {
  int tpEspecie = 0; // 1..4
  double vEspecie = 0;
};

// rem / dest of a GTV: CNPJ or CPF, IE, UF, xNome.
struct TParteGTV {
  std::string CNPJCPF;
  std::string IE;
  std::string UF;
  std::string xNome;
};

struct TInfGTVCollectionItem {
  std::string nDoc;
  std::string id;
  std::string serie;
  std::string subserie;
  util::TDateTime dEmi = 0;
  int nDV = 0;
  double qCarga = 0;
  std::vector<TInfEspecie> infEspecie;
  TParteGTV rem;
  TParteGTV dest;
  std::string placa;
  std::string UF;
  std::string RNTRC;
};

struct TInfEntregaCollectionItem {
  std::string chNFe;
};

// The detail (detEvento) of a CT-e event; each type uses its own fields.
struct TDetEvento {
  std::string descEvento; // as read; the writer uses the type's own text
  // Cancellation, delivery receipt and its cancellation.
  std::string nProt;
  std::string xJust;
  // Correction letter.
  std::vector<TInfCorrecaoCollectionItem> infCorrecao;
  // EPEC.
  double vICMS = 0;
  double vICMSST = 0;
  double vTPrest = 0;
  double vCarga = 0;
  int toma = 0;
  std::string UF;
  std::string CNPJCPF; // the taker's
  std::string IE;
  std::string modal; // "01".."06"
  std::string UFIni;
  std::string UFFim;
  int tpCTe = 0;
  util::TDateTime dhEmi = 0;
  // Multimodal registration.
  std::string xRegistro;
  std::string nDoc; // also the delivery receipt's
  // Service in disagreement.
  int indDesacordoOper = 1;
  std::string xObs;
  // GTV information.
  std::vector<TInfGTVCollectionItem> infGTV;
  // Delivery receipt.
  util::TDateTime dhEntrega = 0;
  std::string xNome;
  double latitude = 0;
  double longitude = 0;
  std::string hashEntrega;
  util::TDateTime dhHashEntrega = 0;
  std::vector<TInfEntregaCollectionItem> infEntrega;
  // Delivery-receipt cancellation.
  std::string nProtCE;
  // A detail given by its schema's element names (the generic event
  // command): written instead of the fields above.
  std::shared_ptr<const TDetalheGenerico> Generico;

  // The condition of use of the correction letter: always the text its
  // schema fixes, whatever was read or meant.
  static const char* xCondUso();
};

struct TInfEvento {
  std::string Id;
  int cOrgao = 0;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string CNPJ; // the author; may hold a CPF
  std::string chCTe;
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

class TEventoCTe {
public:
  std::int64_t idLote = 0;     // batch id; travels only in file names
  std::string Versao = "3.00"; // version of the event service
  std::vector<TInfEventoCollectionItem> Evento;
  xml::TGerador Gerador;
  xml::TTimeZoneConf TimeZoneConf;
  std::string XmlCarregado; // the text given to LerXMLFromString

  // Appends an empty event (nSeqEvento 0) and returns it.
  TInfEventoCollectionItem& Add();

  // Writes the first event as eventoCTe into Gerador and stores its Id
  // back. True when the generator raised no alert; never throws.
  bool GerarXML();
  const std::string& Xml() const { return Gerador.ArquivoFormatoXML(); }

  // Reads an event text (eventoCTe, procEventoCTe, or an answer) and appends
  // it as one item: the event, its detail, its signature and, when the text
  // has an answer, the first answer as the item's answer record. False when
  // the text cannot be read.
  bool LerXMLFromString(const std::string& texto);
};

// Reader of an event answer: the event of the text (when it has one) and
// every answer item.
class TRetEventoCTe {
public:
  std::string versao;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  int cStat = 0;
  std::string xMotivo;
  TInfEvento InfEvento;      // the event found in the text
  xml::TSignature signature; // its signature
  bool TemEvento = false;
  std::vector<TRetInfEvento> retEvento;

  // Reads `texto`; false on a reading error. Clears what an earlier read left.
  bool LerXml(const std::string& texto);
};

// The CT-e event types a taxpayer sends (4.00: the 13 of the package), with
// their detail elements and authors: the taker's events (610110, 610111)
// are the certificate holder's.
std::span<const TLinhaEvento> EventosCTe();

// Reads the event fields and detail of an eventoCTe/evento element.
void LerInfEventoCTe(const xml::TLeitor& leitor, xml::TNo evento, TInfEvento& out);

} // namespace dfe::cte
