#pragma once
// The CT-e documents per layout: root element, processed-document wrapper,
// schema file and the generated writer, reader and limiter of each document
// kind in each layout version. Adding a document kind or a layout is a row of
// this table plus the generated code.

#include "dfe/cte/model/generated/cte_model.hpp"

#include <string_view>

namespace dfe::xml {
class TGerador;
class TLeitor;
struct TNo;
} // namespace dfe::xml

namespace dfe::cte {

// The document kinds of the CT-e family: CT-e (model 57), CT-e OS (67),
// GTV-e (64) and CT-e Simplificado (model 57, tpCTe 5 or 6, root CTeSimp).
enum class TTipoDocumentoCTe { tdCTe, tdCTeOS, tdGTVe, tdCTeSimp };

struct TLeiauteCTe {
  TVersaoCTe versao;
  TTipoDocumentoCTe tipo;
  std::string_view raiz;     // root element of the document (CTe, CTeOS, GTVe, CTeSimp)
  std::string_view proc;     // processed-document wrapper (cteProc, cteOSProc, GTVeProc, cteSimpProc)
  bool versao_na_raiz;       // the root element carries `versao` too
  std::string_view schema;   // schema base name ("cte" for cte_v4.00.xsd)
  void (*write)(dfe::xml::TGerador& g, const TCTe& v);
  void (*read)(const dfe::xml::TLeitor& l, dfe::xml::TNo infDoc, TCTe& v);
  void (*limitar)(TCTe& v);
};

// The document kind the model describes: model 67 CT-e OS, 64 GTV-e, model
// 57 with tpCTe 5 or 6 CT-e Simplificado, anything else CT-e.
TTipoDocumentoCTe TipoDocumentoCTe(const TCTe& cte);

// The layout version of `infCte/versao` of the model: 4.00 gives ve400, 3.00
// ve300 and anything else ve200 (read and written with the 3.00 layout).
TVersaoCTe VersaoLeiaute(const TCTe& cte);

// The row of `versao` and `tipo` (ve200 takes the 3.00 rows). Throws
// ECTeException naming the document and the layout when there is none (a
// GTV-e or CT-e Simplificado of layout 3.00).
const TLeiauteCTe& LeiauteCTe(TVersaoCTe versao, TTipoDocumentoCTe tipo);

// The row of `versao` and `tipo` (ve200 takes the 3.00 rows); nullptr when
// there is none.
const TLeiauteCTe* ProcurarLeiauteCTe(TVersaoCTe versao, TTipoDocumentoCTe tipo);

// The row of the document the model describes.
const TLeiauteCTe& LeiauteCTe(const TCTe& cte);

// The document kind of the root element `raiz` ("CTe", "CTeOS", "GTVe",
// "CTeSimp"); false for any other name.
bool TipoDocumentoDaRaiz(std::string_view raiz, TTipoDocumentoCTe& tipo);

} // namespace dfe::cte
