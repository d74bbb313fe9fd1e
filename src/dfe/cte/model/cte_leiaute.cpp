/*
 * Maps each CT-e document kind and layout version to a row of k_leiautes, and works out which row
 * a model or a root element name belongs to. TipoDocumentoCTe and VersaoLeiaute read the kind and
 * the version from the model. ProcurarLeiauteCTe scans the table for that pair and treats ve200 as
 * the 3.00 rows. LeiauteCTe does the same search but throws a named error when no row exists.
 * k_raizes serves both the error text and TipoDocumentoDaRaiz.
 */
#include "dfe/cte/model/cte_leiaute.hpp"

#include "dfe/cte/model/generated/cte_v300.hpp"
#include "dfe/cte/model/generated/cte_v400.hpp"
#include "dfe/dfe_exception.hpp"

#include <string>

namespace dfe::cte {
namespace {

using T = TTipoDocumentoCTe;

// clang-format off
constexpr TLeiauteCTe k_leiautes[] = {
  {TVersaoCTe::ve300, T::tdCTe,     "CTe",     "cteProc",     false, "cte",     v300_cte::write,     v300_cte::read,     v300_cte::limitar},
  {TVersaoCTe::ve300, T::tdCTeOS,   "CTeOS",   "cteOSProc",   true,  "cteOS",   v300_cteos::write,   v300_cteos::read,   v300_cteos::limitar},
  {TVersaoCTe::ve400, T::tdCTe,     "CTe",     "cteProc",     false, "cte",     v400_cte::write,     v400_cte::read,     v400_cte::limitar},
  {TVersaoCTe::ve400, T::tdCTeOS,   "CTeOS",   "cteOSProc",   true,  "cteOS",   v400_cteos::write,   v400_cteos::read,   v400_cteos::limitar},
  {TVersaoCTe::ve400, T::tdGTVe,    "GTVe",    "GTVeProc",    true,  "GTVe",    v400_gtve::write,    v400_gtve::read,    v400_gtve::limitar},
  {TVersaoCTe::ve400, T::tdCTeSimp, "CTeSimp", "cteSimpProc", false, "cteSimp", v400_ctesimp::write, v400_ctesimp::read, v400_ctesimp::limitar},
};
// Root name of each kind, used to name the document in the not-supported message and to tell a
// kind from a root element.
constexpr std::pair<std::string_view, T> k_raizes[] = {
  {"CTe", T::tdCTe}, {"CTeOS", T::tdCTeOS}, {"GTVe", T::tdGTVe}, {"CTeSimp", T::tdCTeSimp},
};
// clang-format on

} // namespace

TTipoDocumentoCTe TipoDocumentoCTe(const TCTe& cte) {
  // The model is checked before tpCTe, so a model 67 document with tpCTe 5 is still CT-e OS and
  // not CT-e Simplificado.
  if (cte.ide.mod == TModeloCTe::moCTeOS) return T::tdCTeOS;
  if (cte.ide.mod == TModeloCTe::moGTVe) return T::tdGTVe;
  if (cte.ide.tpCTe == TTipoCTe::tcSimplificado || cte.ide.tpCTe == TTipoCTe::tcSubstSimplificado)
    return T::tdCTeSimp;
  return T::tdCTe;
}

TVersaoCTe VersaoLeiaute(const TCTe& cte) {
  bool ok = false;
  const TVersaoCTe v = VersaoCTe(cte.infCte.versao, &ok);
  // An unrecognised version falls back to ve200 instead of failing, and the lookup then serves it
  // with the 3.00 rows.
  return ok ? v : TVersaoCTe::ve200;
}

const TLeiauteCTe* ProcurarLeiauteCTe(TVersaoCTe versao, TTipoDocumentoCTe tipo) {
  // ve200 has no rows of its own, so the search uses ve300 for it. The scan is linear over the
  // rows and returns the first match.
  const TVersaoCTe procurada = versao == TVersaoCTe::ve200 ? TVersaoCTe::ve300 : versao;
  for (const TLeiauteCTe& l : k_leiautes)
    if (l.versao == procurada && l.tipo == tipo) return &l;
  return nullptr;
}

const TLeiauteCTe& LeiauteCTe(TVersaoCTe versao, TTipoDocumentoCTe tipo) {
  if (const TLeiauteCTe* l = ProcurarLeiauteCTe(versao, tipo)) return *l;
  const TVersaoCTe procurada = versao == TVersaoCTe::ve200 ? TVersaoCTe::ve300 : versao;
  // GTV-e gets a fixed message that names no layout, so a GTV-e asked for in 3.00 reports only
  // that GTV-e is not supported.
  if (tipo == T::tdGTVe) throw ECTeException(k_gtve_nao_suportado);
  // This is the fallback name for a kind missing from k_raizes; every current kind has an entry
  // there.
  std::string raiz = "CTe";
  for (const auto& [nome, t] : k_raizes)
    if (t == tipo) raiz = nome;
  // For example, tdCTeSimp with ve300 gives "CTeSimp" + k_leiaute_nao_suportado + the code of
  // ve300. A ve200 request also reports the ve300 code, because that is the version actually
  // searched.
  throw ECTeException(raiz + k_leiaute_nao_suportado + std::string(Codigo(procurada)));
}

const TLeiauteCTe& LeiauteCTe(const TCTe& cte) { return LeiauteCTe(VersaoLeiaute(cte), TipoDocumentoCTe(cte)); }

bool TipoDocumentoDaRaiz(std::string_view raiz, TTipoDocumentoCTe& tipo) {
  for (const auto& [nome, t] : k_raizes)
    if (nome == raiz) {
      tipo = t;
      return true;
    }
  return false;
}

} // namespace dfe::cte
