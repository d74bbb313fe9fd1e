/*
 * Reads the batch submission answer and the receipt answer into their structures, and writes the
 * receipt query with the XML generator. Each reader first resets its object, then parses with
 * TLeitor and turns any exception into false. The receipt answer keeps its Modelo across that
 * reset, because Modelo names both its root and its protocol tags. Each protocol is read through
 * LerProtocolo, which also stores the raw element text matched to it by position.
 */
#include "dfe/lote_dfe.hpp"

#include "dfe/evento_dfe.hpp"
#include "dfe/xml/leitor.hpp"

#include <exception>

namespace dfe {

bool TretEnvDFe::LerXml(const std::string& texto) {
  *this = TretEnvDFe{};
  try {
    const xml::TLeitor l(texto);
    xml::TNo r = l.Procurar("retEnviCte");
    if (!r)
      r = l.Procurar("retEnviMDFe");
    // When neither named answer element is found, the root itself is read, so an answer under
    // another root name still fills the fields.
    if (!r)
      r = l.Raiz();
    versao = l.Atributo(r, "versao");
    DeCodigo(l.LerStr(r, "tpAmb"), tpAmb);
    verAplic = l.LerStr(r, "verAplic");
    cStat = l.LerInt(r, "cStat");
    xMotivo = l.LerStr(r, "xMotivo");
    cUF = l.LerInt(r, "cUF");
    const xml::TNo rec = l.Filho(r, "infRec");
    nRec = l.LerStr(rec, "nRec");
    dhRecbto = l.LerDataHora(rec, "dhRecbto");
    tMed = l.LerInt(rec, "tMed");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TConsReciDFe::GerarXML() {
  using xml::TCampo;
  using xml::TTipoCampo;
  // clang-format off
  constexpr TCampo k_tpAmb{"BP03", "tpAmb", 1, 1, 1, TTipoCampo::tcStr, "Identificação do Ambiente"};
  constexpr TCampo k_nRec{"BP04", "nRec", 15, 15, 1, TTipoCampo::tcNum, "Número do Recibo"};
  // clang-format on
  xml::TGerador& g = Gerador;
  g.LimparArquivo();
  const std::string raiz = "consReci" + Modelo;
  g.wGrupo(raiz + " versao=\"" + Versao + "\" xmlns=\"" + Namespace + "\"");
  g.wCampo(k_tpAmb, Codigo(tpAmb));
  g.wCampo(k_nRec, nRec);
  g.wGrupo("/" + raiz);
  // True only when no field raised an alert; the generated XML stays in Gerador either way.
  return g.ListaDeAlertas.empty();
}

bool TRetConsReciDFe::LerXml(const std::string& texto) {
  // Modelo survives the reset because it builds the tag names: for "MDFe" the root sought is
  // retConsReciMDFe and the protocols are protMDFe.
  const std::string modelo = Modelo;
  *this = TRetConsReciDFe{};
  Modelo = modelo;
  try {
    const xml::TLeitor l(texto);
    xml::TNo r = l.Procurar("retConsReci" + Modelo);
    if (!r)
      return false;
    versao = l.Atributo(r, "versao");
    DeCodigo(l.LerStr(r, "tpAmb"), tpAmb);
    verAplic = l.LerStr(r, "verAplic");
    nRec = l.LerStr(r, "nRec");
    cStat = l.LerInt(r, "cStat");
    xMotivo = l.LerStr(r, "xMotivo");
    cUF = l.LerInt(r, "cUF");
    cMsg = l.LerInt(r, "cMsg");
    xMsg = l.LerStr(r, "xMsg");
    // Protocols are read only for cStat 104; any other readable status returns true with ProtDFe
    // empty.
    if (cStat != 104)
      return true;
    const std::string tag_prot = "prot" + Modelo;
    // Raw texts and parsed nodes are paired by index; when fewer texts than nodes are found, the
    // extra protocols get an empty XMLprotDFe.
    const auto textos = ElementosXml(texto, tag_prot);
    const auto protocolos = l.Filhos(r, tag_prot);
    for (std::size_t i = 0; i < protocolos.size(); ++i)
      ProtDFe.push_back(
          LerProtocolo(l, protocolos[i], Modelo, i < textos.size() ? std::string(textos[i]) : std::string()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TProtDFe LerProtocolo(const xml::TLeitor& l, xml::TNo prot, std::string_view modelo, std::string texto) {
  TProtDFe p;
  p.XMLprotDFe = std::move(texto);
  const xml::TNo inf = l.Filho(prot, "infProt");
  p.Id = l.Atributo(inf, "Id");
  DeCodigo(l.LerStr(inf, "tpAmb"), p.tpAmb);
  p.verAplic = l.LerStr(inf, "verAplic");
  p.chDFe = l.LerStr(inf, "ch" + std::string(modelo));
  p.dhRecbto = l.LerDataHoraFuso(inf, "dhRecbto");
  p.nProt = l.LerStr(inf, "nProt");
  p.digVal = l.LerStr(inf, "digVal");
  p.cStat = l.LerInt(inf, "cStat");
  p.xMotivo = l.LerStr(inf, "xMotivo");
  p.cMsg = l.LerInt(inf, "cMsg");
  p.xMsg = l.LerStr(inf, "xMsg");
  return p;
}

} // namespace dfe
