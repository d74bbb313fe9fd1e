/*
 * Produces print copies of CT-e and MDF-e documents, and cuts CT-e events in place, so that every
 * text is at most its layout's maximum length. The generated limitar of each layout covers the
 * schema groups. The remaining fields go through dfe::xml::Limitar with the TCampo descriptors
 * below, each built by campo from a tag name and a maximum. One template cuts the protocol fields
 * of both the CT-e and the MDF-e protocols.
 */
#include "reports/limites.hpp"

#include "dfe/cte/model/cte_leiaute.hpp"
#include "dfe/mdfe/model/generated/mdfe_v300.hpp"
#include "dfe/xml/limitar.hpp"
#include "reports/evento_cte.hpp"

namespace reports {
namespace {

using dfe::xml::Limitar;
using dfe::xml::TCampo;
using dfe::xml::TTipoCampo;

// Only the tag and the maximum are set; the other TCampo members stay empty or zero, with the
// string type.
constexpr TCampo campo(const char* tag, int max) { return TCampo{"", tag, 0, max, 0, TTipoCampo::tcStr, ""}; }

// Fields outside the generated groups: supplement and protocol (protCTe /
// protMDFe), and the CT-e event layouts (evCCeCTe, evCancCTe, evEPECCTe,
// evRegMultimodal, evCECTe, evGTV...).
// clang-format off
constexpr TCampo k_qrCod     = campo("qrCod", 1000);
constexpr TCampo k_verAplic  = campo("verAplic", 20);
// One length of 44 serves the CT-e, MDF-e and event keys.
constexpr TCampo k_chave     = campo("chave", 44);
constexpr TCampo k_nProt     = campo("nProt", 15);
constexpr TCampo k_digVal    = campo("digVal", 28);
constexpr TCampo k_xMotivo   = campo("xMotivo", 255);
constexpr TCampo k_Id        = campo("Id", 54);
// An event's Id in layout 4.00: "ID", type, key and a three-digit sequence.
constexpr TCampo k_IdEvento  = campo("Id", 55);
constexpr TCampo k_xMsg      = campo("xMsg", 200);
constexpr TCampo k_descEvento = campo("descEvento", 60);
constexpr TCampo k_xJust     = campo("xJust", 255);
constexpr TCampo k_xObs      = campo("xObs", 2000);
constexpr TCampo k_xRegistro = campo("xRegistro", 1000);
constexpr TCampo k_nDoc      = campo("nDoc", 43);
constexpr TCampo k_xNome     = campo("xNome", 60);
// Shared by latitude and longitude.
constexpr TCampo k_coord     = campo("coordenada", 20);
constexpr TCampo k_UF        = campo("UF", 2);
constexpr TCampo k_gtv       = campo("gtv", 60);
// Used for both the group and the field name of a correction item.
constexpr TCampo k_grupo     = campo("grupoAlterado", 20);
constexpr TCampo k_valor     = campo("valorAlterado", 500);
constexpr TCampo k_item      = campo("nroItemAlterado", 2);
// The attributes of the layouts (outside the generated element specs).
constexpr TCampo k_xCampo    = campo("xCampo", 20);
constexpr TCampo k_versaoModal = campo("versaoModal", 4);
// clang-format on

template <class Proc> void limitar_protocolo(Proc& p) {
  // Accepts any protocol type with these six members, here procCTe and procMDFe.
  Limitar(p.verAplic, k_verAplic);
  Limitar(p.nProt, k_nProt);
  Limitar(p.digVal, k_digVal);
  Limitar(p.xMotivo, k_xMotivo);
  Limitar(p.Id, k_Id);
  Limitar(p.xMsg, k_xMsg);
}

} // namespace

dfe::cte::TCTe CTeParaImpressao(const dfe::cte::TCTe& cte) {
  // Works on a copy, so the caller's CT-e keeps its full texts.
  dfe::cte::TCTe c = cte;
  // The generated cuts run first; the fields cut after them lie outside the generated groups.
  dfe::cte::LeiauteCTe(c).limitar(c);
  Limitar(c.infCte.Id, k_Id);
  // compl_ is optional, so its observation fields are cut only when it is present.
  if (c.compl_) {
    for (auto& o : c.compl_->ObsCont) Limitar(o.xCampo, k_xCampo);
    for (auto& o : c.compl_->ObsFisco) Limitar(o.xCampo, k_xCampo);
  }
  // Both levels are optional and are checked before the modal version is cut.
  if (c.infCTeNorm && c.infCTeNorm->infModal) Limitar(c.infCTeNorm->infModal->versaoModal, k_versaoModal);
  Limitar(c.infCTeSupl.qrCodCTe, k_qrCod);
  Limitar(c.procCTe.chCTe, k_chave);
  limitar_protocolo(c.procCTe);
  return c;
}

dfe::mdfe::TMDFe MDFeParaImpressao(const dfe::mdfe::TMDFe& mdfe) {
  // Same order as for the CT-e: copy, generated cuts, then the fields outside them.
  dfe::mdfe::TMDFe m = mdfe;
  dfe::mdfe::v300_mdfe::limitar(m);
  Limitar(m.infMDFe.Id, k_Id);
  Limitar(m.infModal.versaoModal, k_versaoModal);
  Limitar(m.infMDFeSupl.qrCodMDFe, k_qrCod);
  Limitar(m.procMDFe.chMDFe, k_chave);
  limitar_protocolo(m.procMDFe);
  return m;
}

void LimitarEvento(TEventoCTeImpressao& e) {
  // The event Id allows 55 characters, one more than k_Id.
  Limitar(e.Id, k_IdEvento);
  Limitar(e.chCTe, k_chave);
  Limitar(e.descEvento, k_descEvento);
  // The three protocol numbers share one protocol length.
  for (std::string* s : {&e.nProt, &e.nProtCE, &e.nProtEvento}) Limitar(*s, k_nProt);
  Limitar(e.xJust, k_xJust);
  Limitar(e.xObs, k_xObs);
  Limitar(e.xRegistro, k_xRegistro);
  Limitar(e.nDoc, k_nDoc);
  Limitar(e.xNome, k_xNome);
  Limitar(e.latitude, k_coord);
  Limitar(e.longitude, k_coord);
  Limitar(e.UFIni, k_UF);
  Limitar(e.UFFim, k_UF);
  Limitar(e.gtvDoc, k_gtv);
  Limitar(e.gtvId, k_gtv);
  Limitar(e.xMotivo, k_xMotivo);
  // Each correction row holds group, field, value and item in that order, cut to 20, 20, 500 and 2
  // characters.
  for (auto& c : e.correcoes) {
    Limitar(c[0], k_grupo);
    Limitar(c[1], k_grupo);
    Limitar(c[2], k_valor);
    Limitar(c[3], k_item);
  }
}

} // namespace reports
