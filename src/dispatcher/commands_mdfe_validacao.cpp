#include "dfe/mdfe/manifestos.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/documento_fiscal.hpp"

namespace dispatcher {

void ValidaMDFeXml(TDispatcher& dispatcher, const TEntradaComando& entrada) {
  const IDocumentoFiscalPtr documento = CarregarDocumento(entrada, 1);
  // The command names the model: a file without a manifest fails as an
  // MDF-e instead of being taken for another model.
  documento->SetModelo(TModeloDFe::mMDFe);
  dfe::mdfe::TManifestos& manifestos = dispatcher.MDFe().Manifestos();
  manifestos.Limpar();
  manifestos.CarregarXml(documento->GetXml());
  dispatcher.ValidateDocument(*documento);
}

} // namespace dispatcher
