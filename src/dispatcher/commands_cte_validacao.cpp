#include "dfe/cte/conhecimentos.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/exceptions.hpp"

namespace dispatcher {

void ValidaCTeXml(TDispatcher& dispatcher, const TEntradaComando& entrada) {
  const IDocumentoFiscalPtr documento = CarregarDocumento(entrada, 1);
  // The command names the model: a file without a CT-e fails as a CT-e
  // instead of being taken for another model.
  documento->SetModelo(TModeloDFe::mCTe);
  dfe::cte::TConhecimentos& conhecimentos = dispatcher.CTe().Conhecimentos();
  conhecimentos.Limpar();
  conhecimentos.CarregarXml(documento->GetXml());
  dispatcher.ValidateDocument(*documento);
  // Valid against the schemas: the rules the document alone decides.
  if (const std::string regras = conhecimentos.Item(0).RegrasDocumento400(); !regras.empty())
    throw EFalhaValidacao(*documento, regras);
}

} // namespace dispatcher
