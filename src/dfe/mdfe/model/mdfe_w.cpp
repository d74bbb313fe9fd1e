/*
 * Writes the model bound to TMDFeW into Gerador. It recomputes the access key and Id, emits
 * MDFe/infMDFe through the generated v300 writer, and adds infMDFeSupl when a QR text exists. A
 * signature is added as GerarTagAssinatura chooses. A non-blank nProt wraps everything in mdfeProc
 * with a hand-built protMDFe block. The result depends only on the alerts Gerador collected, and
 * those never stop the output.
 */
#include "dfe/mdfe/model/mdfe_w.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/mdfe/model/generated/mdfe_v300.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <cstdio>

namespace dfe::mdfe {
namespace {

using dfe::xml::TCampo;
using dfe::xml::TTipoCampo;

// Any code that does not parse as a number becomes 0.
int codigo_int(std::string_view codigo) {
  long long v = 0;
  return util::parse_int(codigo, v) ? static_cast<int>(v) : 0;
}

// A version of 0 is written as "1.00"; 3 becomes "3.00".
std::string versao_texto(double versao) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2f", versao == 0 ? 1.0 : versao);
  return buf;
}

// clang-format off
constexpr TCampo k_qrCodMDFe{"#194", "qrCodMDFe", 50, 1000, 1, TTipoCampo::tcStr, "Texto com o QR-Code impresso no DAMDFE"};
// clang-format on

// Protocol values come from SEFAZ's answer as read (entities decoded): escape
// them again so the wrapper stays well-formed.
std::string esc(std::string_view s) {
  // Replaces only & < > and the double quote; for example "A&B" becomes "A&amp;B", and apostrophes
  // pass through unchanged.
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

// Writes local date and time to whole seconds with no offset, for example "2024-01-05T09:03:07";
// the caller adds the offset.
std::string data_hora(util::TDateTime v) {
  const util::DateTimeParts p = util::DecodeDateTime(v);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buf;
}

} // namespace

TMDFeW::TMDFeW(TMDFe& mdfe) : m_mdfe(mdfe) {
  Gerador.Opcoes.QuebraLinha = ";";
  Gerador.TagsIgnoradasNivel = "|?xml version|MDFe xmlns|infMDFe versao|";
}

bool TMDFeW::GerarXml() {
  dfe::xml::TGerador& g = Gerador;
  // Clearing the generator first keeps a repeated call from adding to the previous output.
  g.LimparArquivo();
  const TVersaoMDFe versao = VersaoMDFe(m_mdfe.infMDFe.versao);

  // Access key and Id; the drawn numeric code stays in the model. An emitter
  // identified by CPF fills the CNPJ slot with the CPF, zero-padded.
  const std::string doc = !m_mdfe.emit.CNPJ.empty() ? m_mdfe.emit.CNPJ : m_mdfe.emit.CPF;
  // Only the emission type and model are turned into numbers; a non-numeric code adds 0 to the
  // key.
  const std::string chave = GerarChaveAcesso(m_mdfe.ide.cUF, m_mdfe.ide.dhEmi, doc, m_mdfe.ide.serie,
                                             m_mdfe.ide.nMDF, codigo_int(Codigo(m_mdfe.ide.tpEmis)),
                                             m_mdfe.ide.cMDF, codigo_int(m_mdfe.ide.mod));
  // Id, cDV and cMDF are written back so that the model matches the key just computed.
  m_mdfe.infMDFe.Id = "MDFe" + chave;
  m_mdfe.ide.cDV = ExtrairDigitoChaveAcesso(chave);
  m_mdfe.ide.cMDF = ExtrairCodigoChaveAcesso(chave);

  // Only layout 3.00 gets an offset on its times; other layouts write none.
  g.FusoHorario = versao == TVersaoMDFe::ve300 ? dfe::xml::FusoHorario(TimeZoneConf, m_mdfe.ide.cUF) : "";
  const std::string ver = versao_texto(m_mdfe.infMDFe.versao);
  const std::string ns = std::string("xmlns=\"") + k_namespace_mdfe + "\"";
  // A whitespace-only nProt counts as no protocol.
  const bool com_protocolo = !util::trim_view(m_mdfe.procMDFe.nProt).empty();

  // mdfeProc is opened before MDFe so it can be closed after protMDFe at the end.
  if (com_protocolo) g.wGrupo("mdfeProc versao=\"" + ver + "\" " + ns);
  g.wGrupo("MDFe " + ns);
  g.wGrupo("infMDFe versao=\"" + ver + "\" Id=\"" + m_mdfe.infMDFe.Id + "\"");
  v300_mdfe::write(g, m_mdfe);
  g.wGrupo("/infMDFe");

  // The QR text is put in CDATA so its characters are not escaped.
  if (!util::trim_view(m_mdfe.infMDFeSupl.qrCodMDFe).empty()) {
    g.wGrupo("infMDFeSupl");
    g.wCampo(k_qrCodMDFe.Tipo, k_qrCodMDFe.ID, k_qrCodMDFe.Tag, k_qrCodMDFe.Min, k_qrCodMDFe.Max,
             k_qrCodMDFe.Ocorrencias, "<![CDATA[" + m_mdfe.infMDFeSupl.qrCodMDFe + "]]>", k_qrCodMDFe.Descricao,
             false);
    g.wGrupo("/infMDFeSupl");
  }

  const dfe::xml::TSignature& sig = m_mdfe.signature;
  // taSempre always signs, taSomenteSeAssinada signs only when the signature is complete, and
  // taSomenteParaNaoAssinada signs only when it is empty.
  const bool assinar = GerarTagAssinatura == TTagAssinatura::taSempre ||
                       (GerarTagAssinatura == TTagAssinatura::taSomenteSeAssinada && sig.Completa()) ||
                       (GerarTagAssinatura == TTagAssinatura::taSomenteParaNaoAssinada && sig.Vazia());
  if (assinar) {
    // The URI is rebuilt from the recomputed Id, so it points at the new key.
    m_mdfe.signature.URI = "#MDFe" + util::caracteres_chave(m_mdfe.infMDFe.Id);
    dfe::xml::GerarSignature(g, m_mdfe.signature);
  }
  g.wGrupo("/MDFe");

  if (com_protocolo) {
    const TProcMDFe& p = m_mdfe.procMDFe;
    // protMDFe is written as raw text, so every string value passes through esc.
    std::string b = "<protMDFe versao=\"" + ver + "\">";
    b += p.Id.empty() ? "<infProt>" : "<infProt Id=\"" + esc(p.Id) + "\">";
    b += "<tpAmb>" + std::string(Codigo(p.tpAmb)) + "</tpAmb>";
    b += "<verAplic>" + esc(p.verAplic) + "</verAplic>";
    b += "<chMDFe>" + esc(p.chMDFe) + "</chMDFe>";
    // The protocol schema demands the UTC offset here too.
    b += "<dhRecbto>" + data_hora(p.dhRecbto) +
         (p.dhRecbto.fuso ? util::FormatarFuso(*p.dhRecbto.fuso)
                          : dfe::xml::FusoHorario(TimeZoneConf, m_mdfe.ide.cUF)) +
         "</dhRecbto>";
    b += "<nProt>" + esc(p.nProt) + "</nProt>";
    b += "<digVal>" + esc(p.digVal) + "</digVal>";
    b += "<cStat>" + std::to_string(p.cStat) + "</cStat>";
    b += "<xMotivo>" + esc(p.xMotivo) + "</xMotivo>";
    b += "</infProt>";
    // infFisco is written only when a message code above zero or a message text exists.
    if (p.cMsg > 0 || !p.xMsg.empty())
      b += "<infFisco><cMsg>" + std::to_string(p.cMsg) + "</cMsg><xMsg>" + esc(p.xMsg) + "</xMsg></infFisco>";
    b += "</protMDFe>";
    g.wTexto(b);
    g.wGrupo("/mdfeProc");
  }
  // True only when no alert was raised.
  return g.ListaDeAlertas.empty();
}

} // namespace dfe::mdfe
