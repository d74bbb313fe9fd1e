#pragma once
// What the CT-e and MDF-e event documents share: the event types with their
// codes and descriptions, the cOrgao rule, the common head of infEvento, the
// answer record of one event, and the reading of an event answer
// (retEventoCTe / retEventoMDFe / retEnvEvento).

#include "dfe/tipos.hpp"
#include "dfe/xml/escritor_schema.hpp"
#include "dfe/xml/gerador.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/datetime.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dfe {

// Event types of both models. Cancellation (110111) is one value for both.
enum class TTipoEvento {
  teNaoMapeado,
  teCCe,                    // 110110 CT-e correction letter
  teCancelamento,           // 110111
  teEncerramento,           // 110112 MDF-e closing
  teEPEC,                   // 110113 CT-e
  teInclusaoCondutor,       // 110114 MDF-e
  teInclusaoDFe,            // 110115 MDF-e
  tePagamentoOperacao,      // 110116 MDF-e
  teConfirmaServMDFe,       // 110117 MDF-e
  teAlteracaoPagtoServMDFe, // 110118 MDF-e
  teRegistroMultimodal,     // 110160 CT-e
  teGTV,                    // 110170 CT-e
  teComprovanteEntrega,     // 110180 CT-e
  teCancComprovanteEntrega, // 110181 CT-e
  tePrestDesacordo,         // 610110 CT-e
  teMDFeAutorizado,         // 310610 CT-e (registered by the fisco)
  teMDFeCancelado,          // 310611 CT-e (registered by the fisco)
  teInsucessoEntrega,       // 110190 CT-e 4.00 delivery failure
  teCancInsucessoEntrega,   // 110191 CT-e 4.00
  teCancPrestDesacordo,     // 610111 CT-e 4.00 (by the taker)
  teVinculoPagamento,       // 110300 CT-e 4.00 payment link
  teCancVinculoPagamento,   // 110301 CT-e 4.00
};

// The six-digit code ("110111"); "-99999" for teNaoMapeado.
std::string_view CodigoTipoEvento(TTipoEvento tipo);
// The text written in descEvento ("Cancelamento"); empty for unmapped types.
std::string_view DescricaoTipoEvento(TTipoEvento tipo);
// The type of a code read from a CT-e answer: the CT-e codes (110110,
// 110111, 110113, 110160, 110170, 110180, 110181, 110190, 110191, 110300,
// 110301, 610110, 610111, 310610, 310611);
// any other code gives teNaoMapeado.
TTipoEvento TipoEventoCTe(std::string_view codigo);
// The same for MDF-e answers (110111 to 110118).
TTipoEvento TipoEventoMDFe(std::string_view codigo);

// Who is the author of an event type: the document's emitter (the CNPJ or
// CPF of its key) or the holder of the certificate (an event of the taker).
enum class TAutorEvento { emitente, certificado };

// One event type of a document kind: its detail element, the detail
// schema's file name without "_v<version>.xsd" (it differs from the element
// for the MDF-e DF-e inclusion) and its author. A kind's event types are a
// table of these; the generic event command and the detail validation read it.
struct TLinhaEvento {
  TTipoEvento Tipo;
  std::string_view Elemento; // "evIncDFeMDFe"
  std::string_view Schema;   // "evInclusaoDFeMDFe"
  TAutorEvento Autor;
};

// The row of `tipo` in `linhas`, or nullptr.
const TLinhaEvento* BuscarLinhaEvento(std::span<const TLinhaEvento> linhas, TTipoEvento tipo);

// An event detail given by the element names of its schema (the generic
// event command), written in the schema's order.
struct TDetalheGenerico {
  xml::TElementoSchema Schema;
  xml::TValorXml Valor;
};

// Writes `d` (inside detEvento): descEvento, when the value lacks it, is the
// schema's fixed description; `atributos` go into the detail's opening tag
// (the namespace, for the detail alone). Throws EDFeException naming a
// member that does not fit the schema (xml::GerarPorSchema).
void GerarDetalheGenerico(xml::TGerador& g, const TDetalheGenerico& d,
                          std::string_view atributos = "");

// cOrgao of an event: `cOrgao` when not 0, else the key's first two digits
// (0 when not numeric). A CT-e EPEC event goes instead to the authoriser of
// the key's state: 35 for 0, 11-17, 21-25, 27-29, 31-33, 41-43, 52, 53; 43
// for 26, 35, 50, 51; 0 otherwise.
int COrgaoEvento(int cOrgao, std::string_view chave, TTipoEvento tipo);

// The answer record of one event (retEvento*/infEvento), filled by the
// answer reader and by the event service.
struct TRetInfEvento {
  std::string Id;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string verAplic;
  int cOrgao = 0;
  int cStat = 0;
  std::string xMotivo;
  std::string chDFe; // chCTe / chMDFe
  TTipoEvento tpEvento = TTipoEvento::teNaoMapeado;
  std::string xEvento;
  int nSeqEvento = 0;
  std::string CNPJDest;
  std::string emailDest;
  util::TDateTime dhRegEvento = 0;
  std::string nProt;
  std::string XML;         // the infEvento as received; the processed event once saved
  std::string NomeArquivo; // where the processed event was saved
};

// The head of infEvento that both models write, in layout order.
struct TCabecalhoEvento {
  int cOrgao = 0;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  std::string CNPJ;
  std::string chave;
  util::TDateTime dhEvento = 0; // a wall-clock value of the computer's zone (util::Now())
  TTipoEvento tpEvento = TTipoEvento::teNaoMapeado;
  int nSeqEvento = 0;
};

// How the models differ in that head.
struct TModeloEvento {
  std::string_view TagChave;      // "chCTe" / "chMDFe"
  std::string_view ChaveInvalida; // alert for a key that fails validation
  bool CPFPorSerie =
      false; // MDF-e: series 910-969 with a CNPJ author writes its last 11 digits as CPF
};

// "ID" + code + key characters + nSeqEvento with at least `digitos` digits
// (two up to layout 3.00, three in CT-e 4.00).
std::string IdEvento(TTipoEvento tipo, std::string_view chave, int nSeqEvento, int digitos = 2);

// Opens infEvento and writes Id (nSeqEvento in three digits for `versao`
// 4.00), cOrgao, tpAmb, the author, the key,
// dhEvento (when `versao` is 3.00 or 4.00 the same instant in the time `fuso` asks
// for, by default the legal time of the key's state, with its offset),
// tpEvento and nSeqEvento; opens detEvento with `versao` as versaoEvento.
// Returns the Id. Raises alerts in `g`, never throws.
std::string GerarCabecalhoEvento(xml::TGerador& g, const TCabecalhoEvento& c,
                                 const TModeloEvento& m, std::string_view versao,
                                 const xml::TTimeZoneConf& fuso);

// Writes descEvento of `tipo` with the layout's length bounds.
void GerarDescEvento(xml::TGerador& g, TTipoEvento tipo, int min, int max);

// The answer part of an event text: the first of retEnvEvento,
// `retEvento<modelo>` or retEvento, read item by item.
struct TRetornoEventos {
  std::string versao;
  TTipoAmbiente tpAmb = TTipoAmbiente::taProducao;
  int cStat = 0;
  std::string xMotivo;
  bool Presente = false;            // an answer part was found
  std::vector<TRetInfEvento> Itens; // at least one item when Presente
};

// Reads the answer part of `leitor`'s document (parsed from `texto`, which
// gives each item's XML); `tipo_de_codigo` maps the
// type codes of the model. Throws what the reader throws.
TRetornoEventos LerRetornoEventos(const xml::TLeitor& leitor, std::string_view texto,
                                  std::string_view modelo, std::string_view tag_chave,
                                  TTipoEvento (*tipo_de_codigo)(std::string_view));

// The complete texts of the elements named `nome` (any namespace prefix)
// in `texto`, in document order; an element inside a found one is not
// listed again.
std::vector<std::string_view> ElementosXml(std::string_view texto, std::string_view nome);

// The Signature values of an event read from a signed text.
xml::TSignature LerSignature(const xml::TLeitor& leitor, xml::TNo de);

// "3.00" for 3; two decimals.
std::string VersaoTexto(double versao);

} // namespace dfe
