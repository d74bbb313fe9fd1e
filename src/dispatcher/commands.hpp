#pragma once
// The dispatcher's two command tables. Each group of handlers lives in its
// own file (commands_general.cpp, ...) and declares its handlers here; the
// rows are in command_table.cpp.

#include "dispatcher/dispatcher.hpp"
#include "dispatcher/correcao.hpp"
#include "dispatcher/entrada_comando.hpp"

#include <functional>
#include <istream>
#include <span>
#include <string_view>

namespace dfe {
class TEnvEventoDFe;
}

namespace dispatcher {

using THandler = void (*)(TDispatcher& dispatcher, const TEntradaComando& entrada);

struct TComando {
  std::string_view nome;
  THandler handler;
};

// The command-line table (RunCommand) and the HTTP document table (RunDocumentCommand).
std::span<const TComando> ComandosLinha();
std::span<const TComando> ComandosDocumento();
// The handler named `nome` (exact, case-sensitive), or nullptr.
THandler BuscarComando(std::span<const TComando> tabela, std::string_view nome);

// Runs `comando` and turns its failure into fields: EFalhaValidacao gives
// "cStat" -1 and "xMotivo" = Detalhe; ERejeicaoSefaz "cStat" and "xMotivo";
// any other failure is logged at ERROR and gives "Error" = its message.
// Fields set before the failure stay.
void MapearFalhas(IResponse& response, const std::function<void()>& comando);

// "<class name> - <message>" for the "Error" field of the commands that
// report a failure that way. A refusal of SEFAZ reads "EDFeException", the
// class it was always reported under there.
std::string TextoDaFalha(const std::exception& falha);

// Adds "Recuperado" = "S" when `servico` answered with the event SEFAZ had
// registered already (read back after a 631); adds nothing otherwise.
void MarcarRecuperado(IResponse& response, const dfe::TEnvEventoDFe& servico);

// --- General commands (commands_general.cpp) ---
// Sets "Versao" to the program's version (four numbers joined by dots).
void Versao(TDispatcher& dispatcher, const TEntradaComando& entrada);

// --- Service status (commands_status.cpp) ---
// Log the model's line, run the engine's status service, set "verAplic",
// "cStat", "xMotivo", "cUF", "dhRecbto", "TMed", "xObs".
void StatusSefazNFe(TDispatcher& dispatcher, const TEntradaComando& entrada);
void StatusSefazNFCe(TDispatcher& dispatcher, const TEntradaComando& entrada);
void StatusSefazCTe(TDispatcher& dispatcher, const TEntradaComando& entrada);
void StatusSefazMDFe(TDispatcher& dispatcher, const TEntradaComando& entrada);

// --- Queries (commands_consulta.cpp) ---
// Registry query for argument 1 (CNPJ when 14 characters, else CPF) in
// state argument 2: "Motivo" and the first entry's fields.
void ConsultaCadastroNFe(TDispatcher& dispatcher, const TEntradaComando& entrada);
// The same query on the CT-e engine; reports four log lines only.
void ConsultaCadastroCTe(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Situation of the NF-e whose key or file is argument 1; a file's document
// is saved with the returned protocol as "<key>-nfe.xml".
void ConsultaNFe(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Situation of the CT-e whose access key or file is argument 1.
void ConsultaCTe(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Situation of the CT-e of the body, with the digest check off: the query's
// fields, its answers (Base64) and the document as brought up to date.
void ConsultaCTeDocumento(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Situation of the MDF-e of the body, with one "Evento <n>" field per
// returned event holding its description.
void ConsultaMDFeDocumento(TDispatcher& dispatcher, const TEntradaComando& entrada);

// --- Transmission (commands_transmissao.cpp) ---
// Sign, validate and send the document of the body (or of file argument 1):
// "cStat", "Protocolo", "xMotivo" of the receipt query; the body forms also
// "xml", the processed document in Base64.
void TransmiteCTe(TDispatcher& dispatcher, const TEntradaComando& entrada);
void TransmiteCTeXml(TDispatcher& dispatcher, const TEntradaComando& entrada);
void TransmiteMDFe(TDispatcher& dispatcher, const TEntradaComando& entrada);
void TransmiteMDFeXml(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Situation of the MDF-e whose access key is argument 1, with one
// "Evento <n>" field per returned event.
void ConsultaMDFe(TDispatcher& dispatcher, const TEntradaComando& entrada);

// --- MDF-e validation (commands_mdfe_validacao.cpp) ---
// "valida-mdfe-xml" (1: XML file): loads the manifest as it is and validates
// it against the schemas; no field when valid, else "cStat" -1 and "xMotivo".
void ValidaMDFeXml(TDispatcher& dispatcher, const TEntradaComando& entrada);

// --- CT-e validation (commands_cte_validacao.cpp) ---
// "valida-cte-xml" (1: XML file): loads the CT-e (CT-e, CT-e OS, GTV-e, CT-e
// Simplificado; layout 3.00 or 4.00, the document's own) and validates it
// against its schemas (document, then modal) and, in 4.00, the rules the
// document alone decides; no field when valid, else "cStat" -1 and "xMotivo"
// (the schema's message, or one line per rule broken with its code).
void ValidaCTeXml(TDispatcher& dispatcher, const TEntradaComando& entrada);

// --- Generic events (commands_evento.cpp) ---
// Any MDF-e event from the JSON request {"chave", "tpEvento", "nSeqEvento",
// "detalhe"} of the body (EventoMDFe) or of the file argument 1
// (EventoMDFeArquivo). "detalhe" holds the detail schema's elements by name
// (groups as objects, repeated elements as arrays, texts as strings or
// numbers, attributes as "@" + name); descEvento comes from the schema. The
// detail is validated against its schema before anything is sent: a request
// that does not fit is an Error naming what is wrong. Answers "cStat",
// "xMotivo", "Protocolo" (nProt), "DhRegEvento" and, for the body, "xml"
// (the procEventoMDFe in Base64); a refusal gives the answer's "cStat" and
// "xMotivo".
void EventoMDFe(TDispatcher& dispatcher, const TEntradaComando& entrada);
void EventoMDFeArquivo(TDispatcher& dispatcher, const TEntradaComando& entrada);
// The same for every CT-e event type (EventoCTe, EventoCTeArquivo), in the
// layout of VersaoCTe (4.00 by default); the taker's events (610110,
// 610111) are signed as the certificate's CNPJ. "xml" holds the
// procEventoCTe.
void EventoCTe(TDispatcher& dispatcher, const TEntradaComando& entrada);
void EventoCTeArquivo(TDispatcher& dispatcher, const TEntradaComando& entrada);

// --- Certificates (commands_certificados.cpp) ---
// One field per store certificate with a CNPJ, named after its serial:
// "Razao: ...; CNPJ: ...; Vencimento: DD/MM/YYYY; Certificadora: ...; Tipo: n".
void ListaCertificados(TDispatcher& dispatcher, const TEntradaComando& entrada);
// The ten fields of the configured certificate, "Status" Presente or Ausente.
void StatusCertificado(TDispatcher& dispatcher, const TEntradaComando& entrada);

// --- CT-e state changes (commands_cte.cpp) ---
// Queries the key of argument 1 and cancels it with justification argument
// 2: "cStat", "nProt", "xMotivo" of the answer, or "Error" with the class
// name and message of a failure of the sending.
void CancelaCTePorChave(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Voids numbers argument 4 to argument 5 of series argument 3 for CNPJ
// argument 1 with justification argument 2, in the current year: "cStat",
// "xMotivo", "dhRecbto", "RetWS".
void InutilizaIntervaloCTe(TDispatcher& dispatcher, const TEntradaComando& entrada);
// The route operations: cancellation of the CT-e in `fluxo` and the
// correction letter; failures reach the route handler.
void CancelaCTe(TDispatcher& dispatcher, std::istream& fluxo, const std::string& justificativa);
void CartaCorrecaoCTe(TDispatcher& dispatcher, int nSeqEvento, std::istream& fluxo, const TCorrecoes& correcoes);

// --- MDF-e state changes (commands_mdfe.cpp) ---
// "MDFe <n>" = "Chave: ... Protocolo: ..." for each open manifest of CNPJ argument 1.
void ConsultaMDFeNaoEncerrado(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Closes the manifest of key argument 1 (protocol argument 2) in the
// municipality of argument 3, else the first unloading municipality of the
// manifest saved under the key; "cStat", "xMotivo".
void EncerraMDFePorChave(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Closes the authorised manifest of the body: "cStat", "xMotivo".
void EncerraMDFe(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Cancels from the JSON body (chave, cnpj_cpf, num_seq_evento,
// num_protocolo, justificativa, num_lote).
void CancelaMDFeJson(TDispatcher& dispatcher, const TEntradaComando& entrada);
// Cancels the manifest of file argument 1 with justification argument 2;
// the outcome goes to the log only.
void CancelaMDFe(TDispatcher& dispatcher, const TEntradaComando& entrada);
// The digits of the first <nProt> of `xml`, or empty.
std::string ExtrairProtocolo(const std::string& xml);

} // namespace dispatcher
