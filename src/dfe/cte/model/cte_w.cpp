/*
 * Writes a TCTe through the generator as the XML of its layout row. It first recomputes the access
 * key and Id in the model. It then writes the optional processed wrapper, the root, infCte through
 * the row's generated writer, infCTeSupl and the signature, and finally builds protCTe by hand.
 * GerarXml changes m_cte (Id, cDV, cCT, signature URI), so it is not a read-only call. A non-blank
 * nProt decides both the opening and the closing of the wrapper, which keeps them paired.
 */
#include "dfe/cte/model/cte_w.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/model/cte_leiaute.hpp"
#include "dfe/dfe_exception.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <cstdio>
#include <stdexcept>

namespace dfe::cte {
namespace {

using dfe::xml::TCampo;
using dfe::xml::TTipoCampo;

// A code that does not parse gives 0, and GerarChaveAcesso receives that 0 as the emission type or
// model.
int codigo_int(std::string_view codigo) {
  long long v = 0;
  return util::parse_int(codigo, v) ? static_cast<int>(v) : 0;
}

std::string versao_texto(double versao) {
  char buf[16];
  // A model version of 0 is written as "2.00"; 4 gives "4.00" and 3.0 gives "3.00".
  std::snprintf(buf, sizeof buf, "%.2f", versao == 0 ? 2.0 : versao);
  return buf;
}

// clang-format off
constexpr TCampo k_qrCodCTe{"#259", "qrCodCTe", 50, 1000, 1, TTipoCampo::tcStr, "Texto com o QR-Code impresso no DACTE"};
// clang-format on

// Protocol values come from SEFAZ's answer as read (entities decoded): escape
// them again so the wrapper stays well-formed.
std::string esc(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: out += c;
    }
  }
  return out;
}

std::string data_hora(util::TDateTime v) {
  const util::DateTimeParts p = util::DecodeDateTime(v);
  char buf[32];
  // Local date and time with whole seconds and no offset; the caller appends the offset.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

} // namespace

TCTeW::TCTeW(TCTe& cte) : m_cte(cte) {
  Gerador.Opcoes.QuebraLinha = ";";
  Gerador.TagsIgnoradasNivel = "|?xml version|CTe xmlns|infCte versao|ObsCont|ObsFisco|";
}

bool TCTeW::GerarXml() {
  dfe::xml::TGerador& g = Gerador;
  g.LimparArquivo();
  const TVersaoCTe versao = VersaoLeiaute(m_cte);
  // Throws before any element is written when the layout has no row for the kind (for example
  // GTV-e in 3.00). The generator has already been cleared by then.
  const TLeiauteCTe& leiaute = LeiauteCTe(versao, TipoDocumentoCTe(m_cte));

  // Access key and Id; the drawn numeric code stays in the model.
  const std::string& doc = m_cte.emit.CNPJ;
  // The key is built from cUF, dhEmi, the emitter's CNPJ, series, number, emission type, cCT and
  // model. cDV and cCT are then read back from the key so the model agrees with the Id.
  const std::string chave = GerarChaveAcesso(m_cte.ide.cUF, m_cte.ide.dhEmi, doc, m_cte.ide.serie, m_cte.ide.nCT,
                                             codigo_int(Codigo(m_cte.ide.tpEmis)), m_cte.ide.cCT,
                                             codigo_int(Codigo(m_cte.ide.mod)));
  m_cte.infCte.Id = "CTe" + chave;
  m_cte.ide.cDV = ExtrairDigitoChaveAcesso(chave);
  m_cte.ide.cCT = ExtrairCodigoChaveAcesso(chave);

  // Date-times of 3.00 and 4.00 carry the UTC offset of the emitter's state.
  g.FusoHorario = versao != TVersaoCTe::ve200 ? dfe::xml::FusoHorario(TimeZoneConf, m_cte.ide.cUF) : "";
  const std::string ver = versao_texto(m_cte.infCte.versao);
  const std::string ns = std::string("xmlns=\"") + k_namespace_cte + "\"";
  const std::string raiz(leiaute.raiz);
  const std::string proc(leiaute.proc);
  // A blank or whitespace-only nProt means no protocol, so neither the wrapper nor protCTe is
  // written.
  const bool com_protocolo = !util::trim_view(m_cte.procCTe.nProt).empty();

  if (com_protocolo) g.wGrupo(proc + " versao=\"" + ver + "\" " + ns);
  // The row's versao_na_raiz decides this: CT-e OS and GTV-e carry versao on the root as well,
  // while CT-e and CT-e Simplificado carry it only on infCte.
  g.wGrupo(raiz + (leiaute.versao_na_raiz ? " versao=\"" + ver + "\" " : " ") + ns);
  g.wGrupo("infCte versao=\"" + ver + "\" Id=\"" + m_cte.infCte.Id + "\"");
  leiaute.write(g, m_cte);
  g.wGrupo("/infCte");

  if (!util::trim_view(m_cte.infCTeSupl.qrCodCTe).empty()) {
    g.wGrupo("infCTeSupl");
    g.wCampo(k_qrCodCTe.Tipo, k_qrCodCTe.ID, k_qrCodCTe.Tag, k_qrCodCTe.Min, k_qrCodCTe.Max, k_qrCodCTe.Ocorrencias,
             "<![CDATA[" + m_cte.infCTeSupl.qrCodCTe + "]]>", k_qrCodCTe.Descricao, false);
    g.wGrupo("/infCTeSupl");
  }

  const dfe::xml::TSignature& sig = m_cte.signature;
  // taSempre always signs. taSomenteSeAssinada signs only when the signature record is complete,
  // and taSomenteParaNaoAssinada only when it is empty. With the default, a model without a
  // complete signature gets no Signature element.
  const bool assinar = GerarTagAssinatura == TTagAssinatura::taSempre ||
                       (GerarTagAssinatura == TTagAssinatura::taSomenteSeAssinada && sig.Completa()) ||
                       (GerarTagAssinatura == TTagAssinatura::taSomenteParaNaoAssinada && sig.Vazia());
  if (assinar) {
    // The URI is rebuilt from the key characters of the freshly computed Id, so it always matches
    // the Id written above.
    m_cte.signature.URI = "#CTe" + util::caracteres_chave(m_cte.infCte.Id);
    dfe::xml::GerarSignature(g, m_cte.signature);
  }
  g.wGrupo(std::string("/") + raiz);

  if (com_protocolo) {
    const TProcCTe& p = m_cte.procCTe;
    std::string b = "<protCTe versao=\"" + ver + "\">";
    b += p.Id.empty() ? "<infProt>" : "<infProt Id=\"" + esc(p.Id) + "\">";
    b += "<tpAmb>" + std::string(Codigo(p.tpAmb)) + "</tpAmb>";
    b += "<verAplic>" + esc(p.verAplic) + "</verAplic>";
    b += "<chCTe>" + esc(p.chCTe) + "</chCTe>";
    // The offset read with the protocol is used when present. Otherwise the emitter state's offset
    // from TimeZoneConf is used.
    b += "<dhRecbto>" + data_hora(p.dhRecbto) +
         (p.dhRecbto.fuso ? util::FormatarFuso(*p.dhRecbto.fuso)
                          : dfe::xml::FusoHorario(TimeZoneConf, m_cte.ide.cUF)) +
         "</dhRecbto>";
    b += "<nProt>" + esc(p.nProt) + "</nProt>";
    b += "<digVal>" + esc(p.digVal) + "</digVal>";
    b += "<cStat>" + std::to_string(p.cStat) + "</cStat>";
    b += "<xMotivo>" + esc(p.xMotivo) + "</xMotivo>";
    b += "</infProt>";
    // infFisco is written only when cMsg is positive or xMsg is non-empty.
    if (p.cMsg > 0 || !p.xMsg.empty())
      b += "<infFisco><cMsg>" + std::to_string(p.cMsg) + "</cMsg><xMsg>" + p.xMsg + "</xMsg></infFisco>";
    b += "</protCTe>";
    // The protocol goes in as raw text, so its values pass through none of the generator's field
    // checks and raise no alerts.
    g.wTexto(b);
    g.wGrupo("/" + proc);
  }
  // Alerts never stop generation; the result only reports whether any were raised.
  return g.ListaDeAlertas.empty();
}

} // namespace dfe::cte
