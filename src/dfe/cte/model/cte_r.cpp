#include "dfe/cte/model/cte_r.hpp"

#include "dfe/cte/model/cte_leiaute.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/xml/leitor.hpp"
#include "dfe/xml/messages_gerador.hpp"
#include "util/text.hpp"

namespace dfe::cte {

using dfe::xml::TLeitor;
using dfe::xml::TNo;

namespace {

std::string sem_brancos(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; });
  return s;
}

std::string sem_cdata(std::string s) {
  s = util::replace_all(std::move(s), "<![CDATA[", "");
  return util::trim(util::replace_all(std::move(s), "]]>", ""));
}

} // namespace

bool TCTeR::LerXml(std::string_view xml) {
  TLeitor l(xml);
  const TNo inf = l.Procurar("infCte");
  const std::string id = l.Atributo(inf, "Id");
  if (util::digits_of(id).empty()) throw ECTeException(xml::msg::k_sem_atributo_id);
  double ver = 0;
  if (!xml::ParaNumero(l.Atributo(inf, "versao"), ver)) throw ECTeException(xml::msg::k_sem_atributo_versao);

  m_cte = TCTe{};
  m_cte.infCte.Id = id;
  m_cte.infCte.versao = ver;
  // The root element names the document kind (CT-e OS, GTV-e and CT-e
  // Simplificado have their own layouts for the same groups); a text without
  // it is told by its model.
  TTipoDocumentoCTe tipo = TTipoDocumentoCTe::tdCTe;
  bool achou = false;
  for (const char* raiz : {"CTeOS", "GTVe", "CTeSimp", "CTe"})
    if (!achou && l.Procurar(raiz)) achou = TipoDocumentoDaRaiz(raiz, tipo);
  if (!achou) {
    const std::string mod = l.LerStr(l.Filho(inf, "ide"), "mod");
    tipo = mod == "67" ? TTipoDocumentoCTe::tdCTeOS : mod == "64" ? TTipoDocumentoCTe::tdGTVe : tipo;
  }
  // A kind its layout does not have (a GTV-e of 3.00) is read with the
  // layout's CT-e groups, as the model holds them; writing it is refused.
  const TVersaoCTe versao = VersaoLeiaute(m_cte);
  const TLeiauteCTe* leiaute = ProcurarLeiauteCTe(versao, tipo);
  (leiaute ? *leiaute : LeiauteCTe(versao, TTipoDocumentoCTe::tdCTe)).read(l, inf, m_cte);

  // Signature values, QR text and protocol, from the whole text.
  if (TNo ref = l.Procurar("Reference")) m_cte.signature.URI = l.Atributo(ref, "URI");
  m_cte.signature.DigestValue = sem_brancos(l.Texto(l.Procurar("DigestValue")));
  m_cte.signature.SignatureValue = sem_brancos(l.Texto(l.Procurar("SignatureValue")));
  m_cte.signature.X509Certificate = sem_brancos(l.Texto(l.Procurar("X509Certificate")));
  m_cte.infCTeSupl.qrCodCTe = sem_cdata(l.Texto(l.Procurar("qrCodCTe")));
  if (TNo prot = l.Procurar("protCTe")) {
    const TNo ip = l.Filho(prot, "infProt");
    TProcCTe& p = m_cte.procCTe;
    DeCodigo(l.LerStr(ip, "tpAmb"), p.tpAmb);
    p.verAplic = l.LerStr(ip, "verAplic");
    p.chCTe = l.LerStr(ip, "chCTe");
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

TVersaoCTe VersaoCTe(double versao, bool* ok) {
  const auto perto = [versao](double v) { return versao > v - 0.005 && versao < v + 0.005; };
  if (ok) *ok = perto(2.0) || perto(3.0) || perto(4.0);
  return perto(4.0) ? TVersaoCTe::ve400 : perto(3.0) ? TVersaoCTe::ve300 : TVersaoCTe::ve200;
}

TVersaoCTe StrToVersaoCTe(std::string_view texto, bool& ok) {
  TVersaoCTe v = TVersaoCTe::ve200;
  ok = DeCodigo(util::trim_view(texto), v);
  return v;
}

} // namespace dfe::cte
