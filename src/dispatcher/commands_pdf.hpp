#pragma once
// The printing operations: DACTE and DAMDFE PDFs of a document, and the PDF of
// CT-e events. The PDFs stay in the PDF folder (the "pdf" folder beside the
// executable).

#include "dispatcher/dispatcher.hpp"
#include "dispatcher/entrada_comando.hpp"

#include <string>

namespace dispatcher {

// "gera-dacte-xml" (1: CT-e XML file): writes the DACTE PDF; no output field.
void GeraDacteXml(TDispatcher& dispatcher, const TEntradaComando& entrada);
// "imprime-evento-cte" (1: CT-e XML file, 2: event XML file): one PDF per
// event; "PDF Gerado" = the paths joined by CR LF.
void ImprimeEventoCTe(TDispatcher& dispatcher, const TEntradaComando& entrada);
// "gera-damdfe-xml" (1: MDF-e XML file): writes the DAMDFE PDF; no output field.
void GeraDamdfeXml(TDispatcher& dispatcher, const TEntradaComando& entrada);

// "/gera-dacte": the DACTE of the CT-e `xml`; returns the bytes of the PDF file
// left on disk. Throws when `xml` is not a CT-e or the file cannot be written.
std::string GeraDacte(TDispatcher& dispatcher, const std::string& xml);
// "/damdfe": the same for an MDF-e.
std::string GeraDamdfe(TDispatcher& dispatcher, const std::string& xml);
// The event PDFs of `evento_xml` paired with the CT-e `cte_xml`; returns
// ArquivoPDF (paths joined by CR LF).
std::string GeraArquivoEventoCTe(TDispatcher& dispatcher, const std::string& cte_xml, const std::string& evento_xml);
// GeraArquivoEventoCTe, then the bytes of the (last) PDF written.
std::string GeraPdfEventoCTe(TDispatcher& dispatcher, const std::string& cte_xml, const std::string& evento_xml);

} // namespace dispatcher
