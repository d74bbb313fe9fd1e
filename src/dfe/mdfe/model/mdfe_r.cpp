/*
 * Parses MDF-e XML into the model bound to TMDFeR. It first checks the Id and versao attributes of
 * infMDFe, then resets the model and lets the generated v300 reader fill the body. Signature
 * values, the QR text and the protocol are found by searching the whole text, so a bare MDFe and
 * one inside mdfeProc both read.
 */
#include "dfe/mdfe/model/mdfe_r.hpp"

#include "dfe/mdfe/model/generated/mdfe_v300.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/xml/leitor.hpp"
#include "dfe/xml/messages_gerador.hpp"
#include "util/text.hpp"

namespace dfe::mdfe {

using dfe::xml::TLeitor;
using dfe::xml::TNo;

namespace {

// Removes spaces, CR, LF and tabs anywhere in the text, so wrapped base64 such as "AB C\nD"
// becomes "ABCD".
std::string sem_brancos(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
  return s;
}

// "<![CDATA[ x ]]>" becomes "x": the markers are removed, then the ends are trimmed.
std::string sem_cdata(std::string s) {
  s = util::replace_all(std::move(s), "<![CDATA[", "");
  return util::trim(util::replace_all(std::move(s), "]]>", ""));
}

} // namespace

bool TMDFeR::LerXml(std::string_view xml) {
  TLeitor l(xml);
  const TNo inf = l.Procurar("infMDFe");
  const std::string id = l.Atributo(inf, "Id");
  // The Id must hold at least one digit; "MDFe" alone is rejected.
  if (util::digits_of(id).empty()) throw EMDFeException(xml::msg::k_sem_atributo_id);
  double ver = 0;
  if (!xml::ParaNumero(l.Atributo(inf, "versao"), ver)) throw EMDFeException(xml::msg::k_sem_atributo_versao);

  // The reset comes only after both checks, so text rejected there leaves the previous model as it
  // was.
  m_mdfe = TMDFe{};
  m_mdfe.infMDFe.Id = id;
  m_mdfe.infMDFe.versao = ver;
  v300_mdfe::read(l, inf, m_mdfe);

  // Signature values, QR text and protocol, from the whole text.
  if (TNo ref = l.Procurar("Reference")) m_mdfe.signature.URI = l.Atributo(ref, "URI");
  m_mdfe.signature.DigestValue = sem_brancos(l.Texto(l.Procurar("DigestValue")));
  m_mdfe.signature.SignatureValue = sem_brancos(l.Texto(l.Procurar("SignatureValue")));
  m_mdfe.signature.X509Certificate = sem_brancos(l.Texto(l.Procurar("X509Certificate")));
  m_mdfe.infMDFeSupl.qrCodMDFe = sem_cdata(l.Texto(l.Procurar("qrCodMDFe")));
  // Without protMDFe the protocol keeps the defaults from the reset, with an empty nProt.
  if (TNo prot = l.Procurar("protMDFe")) {
    const TNo ip = l.Filho(prot, "infProt");
    TProcMDFe& p = m_mdfe.procMDFe;
    DeCodigo(l.LerStr(ip, "tpAmb"), p.tpAmb);
    p.verAplic = l.LerStr(ip, "verAplic");
    p.chMDFe = l.LerStr(ip, "chMDFe");
    p.dhRecbto = l.LerDataHoraFuso(ip, "dhRecbto");
    p.nProt = l.LerStr(ip, "nProt");
    p.digVal = l.LerStr(ip, "digVal");
    p.cStat = l.LerInt(ip, "cStat");
    p.xMotivo = l.LerStr(ip, "xMotivo");
    p.Id = l.Atributo(ip, "Id");
    const TNo fisco = l.Filho(prot, "infFisco");
    p.cMsg = l.LerInt(fisco, "cMsg");
    p.xMsg = l.LerStr(fisco, "xMsg");
  }
  return true;
}

// Allows ±0.005 around 3.00 and 1.00: 2.999 gives ve300 with ok set, 1.0 gives ve100 with ok set,
// and 2.0 gives ve100 with ok false.
TVersaoMDFe VersaoMDFe(double versao, bool* ok) {
  const bool known = versao > 2.995 && versao < 3.005;
  if (ok) *ok = known || (versao > 0.995 && versao < 1.005);
  return known ? TVersaoMDFe::ve300 : TVersaoMDFe::ve100;
}

TVersaoMDFe StrToVersaoMDFe(std::string_view texto, bool& ok) {
  TVersaoMDFe v = TVersaoMDFe::ve100;
  // v starts as ve100 and the text is trimmed before it is looked up.
  ok = DeCodigo(util::trim_view(texto), v);
  return v;
}

} // namespace dfe::mdfe
