// Documents built from scratch, one per CT-e and MDF-e modal, validate
// against the document schema and the modal schema, and read back the same.

#include "dfe/cte/model/cte_r.hpp"
#include "dfe/cte/model/cte_w.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "dfe/mdfe/model/mdfe_w.hpp"
#include "model_support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace dfe;

namespace {

// A single fixed emission time is shared by every document so the written text is the same on each
// run. The modal dates reuse it; the pipeline's end date is a larger value derived from it.
const util::TDateTime k_emissao = util::EncodeDateTime({2024, 5, 6, 7, 8, 9});
const char* k_chave_nfe = "35240511222333000181550010000000011000000014";
const char* k_chave_cte = "35240511222333000181570010000000011000000011";

// Fills the signature with fixed filler so the writer emits a complete signature block that the
// schema can check by form without any signing.
void placeholder(xml::TSignature& s) {
  s.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  s.SignatureValue = "AAAA";
  s.X509Certificate = "AAAA";
}

// Written as a template so one body fills any address type that has these six fields: emitter,
// sender, recipient and taker alike.
template <class E>
void address(E& e) {
  e.xLgr = "RUA DAS FLORES";
  e.nro = "100";
  e.xBairro = "CENTRO";
  e.cMun = 3550308;
  e.xMun = "SAO PAULO";
  e.UF = "SP";
}

// Builds the part of a normal CT-e that every modal shares. The modal argument only sets
// ide.modal; infModal is created holding just its version, and each test case fills in one modal
// group. Each call returns a new document, so the cases do not share state.
cte::TCTe base_cte(cte::TModalCTe modal) {
  cte::TCTe c;
  c.infCte.versao = 3.00;
  auto& ide = c.ide;
  ide.cUF = 35;
  ide.CFOP = 5353;
  ide.natOp = "PRESTACAO DE SERVICO DE TRANSPORTE";
  ide.mod = TModeloCTe::moCTe;
  ide.serie = 1;
  ide.nCT = 123;
  ide.dhEmi = k_emissao;
  ide.tpEmis = TTipoEmissao::teNormal;
  ide.tpAmb = TTipoAmbiente::taHomologacao;
  ide.tpCTe = cte::TTipoCTe::tcNormal;
  ide.verProc = "VarnelCTe";
  ide.cMunEnv = ide.cMunIni = ide.cMunFim = 3550308;
  ide.xMunEnv = ide.xMunIni = ide.xMunFim = "SAO PAULO";
  ide.UFEnv = ide.UFIni = ide.UFFim = "SP";
  ide.modal = modal;
  // The default toma3 taker group is emplaced here. The 4.00 variants reset it where their kind
  // uses a different taker form.
  ide.toma3.emplace();
  c.emit.CNPJ = "11222333000181";
  c.emit.IE = "111222333444";
  c.emit.xNome = "TRANSPORTES DE TESTE LTDA";
  address(c.emit.enderEmit);
  c.rem.emplace();
  c.rem->CNPJ = "11444777000161";
  c.rem->IE = "555666777888";
  c.rem->xNome = "REMETENTE DE TESTE LTDA";
  address(c.rem->enderReme);
  c.dest.emplace();
  // The recipient is identified by CPF while the emitter and sender use CNPJ, so both identifier
  // forms are written and read back.
  c.dest->CPF = "52998224725";
  c.dest->xNome = "DESTINATARIO DE TESTE";
  address(c.dest->enderDest);
  c.vPrest.vTPrest = c.vPrest.vRec = 150.5;
  c.imp.ICMS.ICMS00.emplace();
  c.imp.ICMS.ICMS00->CST = "00";
  c.imp.ICMS.ICMS00->vBC = 150.5;
  c.imp.ICMS.ICMS00->pICMS = 12;
  // Tax is the base times the rate: 150.5 × 12% = 18.06.
  c.imp.ICMS.ICMS00->vICMS = 18.06;
  auto& norm = c.infCTeNorm.emplace();
  norm.infCarga.vCarga = 1000;
  norm.infCarga.proPred = "DIVERSOS";
  // One quantity with a default unit, a measure name and a value of 10.5.
  norm.infCarga.infQ.push_back({cte::TCUnid{}, "PESO BRUTO", 10.5});
  // A single NF-e reference that holds the key, with its other fields left empty or zero.
  norm.infDoc.emplace().infNFe.push_back({k_chave_nfe, "", 0, {}, {}});
  norm.infModal.emplace().versaoModal = "3.00";
  placeholder(c.signature);
  return c;
}

// Builds the MDF-e parts that every modal shares: one loading municipality, one unloading
// municipality carrying one CT-e key, and totals that agree with them.
mdfe::TMDFe base_mdfe(mdfe::TModalMDFe modal) {
  mdfe::TMDFe m;
  m.infMDFe.versao = 3.00;
  auto& ide = m.ide;
  ide.cUF = 35;
  ide.tpAmb = TTipoAmbiente::taHomologacao;
  ide.mod = "58";
  ide.serie = 1;
  ide.nMDF = 77;
  ide.modal = modal;
  ide.dhEmi = k_emissao;
  ide.tpEmis = TTipoEmissao::teNormal;
  ide.verProc = "VarnelMDFe";
  ide.UFIni = "SP";
  ide.UFFim = "RJ";
  ide.infMunCarrega.push_back({3550308, "SAO PAULO"});
  m.emit.CNPJ = "11222333000181";
  m.emit.IE = "111222333444";
  m.emit.xNome = "TRANSPORTES DE TESTE LTDA";
  address(m.emit.enderEmit);
  m.infModal.versaoModal = "3.00";
  auto& desc = m.infDoc.infMunDescarga.emplace_back();
  desc.cMunDescarga = 3304557;
  desc.xMunDescarga = "RIO DE JANEIRO";
  desc.infCTe.emplace_back().chCTe = k_chave_cte;
  // The count is "1" because exactly one CT-e key is listed under the unloading municipality
  // above.
  m.tot.qCTe = "1";
  m.tot.vCarga = 1000;
  m.tot.qCarga = 10.5;
  placeholder(m.signature);
  return m;
}

} // namespace

// Each case pairs the modal element's name with the modal code and a function that fills that
// group. The name is used for three things: the trace, the element cut out of the XML, and the key
// into k_schema.
TEST(Scratch, OneCTePerModal) {
  const struct {
    const char* modal;
    cte::TModalCTe code;
    std::function<void(cte::TInfModal&)> fill;
  } k_cases[] = {
      {"rodo", cte::TModalCTe::mdRodoviario, [](auto& m) { m.rodo.emplace().RNTRC = "12345678"; }},
      {"aereo", cte::TModalCTe::mdAereo,
       [](auto& m) {
         auto& a = m.aereo.emplace();
         a.dPrevAereo = k_emissao;
         a.tarifa.CL = "G";
         a.tarifa.vTar = 10;
       }},
      {"aquav", cte::TModalCTe::mdAquaviario,
       [](auto& m) {
         auto& a = m.aquav.emplace();
         a.vPrest = 100;
         a.vAFRMM = 25;
         a.xNavio = "NAVIO TESTE";
         a.direc = "N";
         a.irin = "PPXX";
       }},
      {"ferrov", cte::TModalCTe::mdFerroviario, [](auto& m) { m.ferrov.emplace().fluxo = "FLX01"; }},
      {"duto", cte::TModalCTe::mdDutoviario,
       [](auto& m) {
         auto& d = m.duto.emplace();
         d.dIni = k_emissao;
         d.dFim = k_emissao + 1;
       }},
      {"multimodal", cte::TModalCTe::mdMultimodal, [](auto& m) { m.multimodal.emplace().COTM = "123456"; }},
  };
  // at() throws on a name it does not hold, so every case's name must appear here.
  const std::map<std::string, std::string> k_schema = {
      {"rodo", "cteModalRodoviario"}, {"aereo", "cteModalAereo"},         {"aquav", "cteModalAquaviario"},
      {"ferrov", "cteModalFerroviario"}, {"duto", "cteModalDutoviario"}, {"multimodal", "cteMultiModal"}};
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.modal);
    cte::TCTe cte = base_cte(c.code);
    // The dereference relies on base_cte having emplaced both infCTeNorm and its infModal.
    c.fill(*cte.infCTeNorm->infModal);
    cte::TCTeW w(cte);
    // On failure the writer's alert list is printed, since it says what the generator rejected.
    EXPECT_TRUE(w.GerarXml()) << ::testing::PrintToString(w.Gerador.ListaDeAlertas);
    const auto v = model_test::validate(w.Xml(), "CTe/cte_v3.00.xsd");
    EXPECT_TRUE(v.ok) << v.message;
    // Only the modal element is cut out, by name within the CT-e namespace, and validated against
    // the modal's own schema. That schema does not cover the rest of the document.
    const auto vm = model_test::validate(
        model_test::extract_element(w.Xml(), c.modal, "http://www.portalfiscal.inf.br/cte"),
        "CTe/" + k_schema.at(c.modal) + "_v3.00.xsd");
    EXPECT_TRUE(vm.ok) << vm.message;
    // Read back, written again: the same text.
    cte::TCTe again;
    // The round trip reads the XML into a fresh object, writes it again and compares the text. A
    // field that the reader drops or the writer changes shows up as a difference.
    cte::TCTeR(again).LerXml(w.Xml());
    cte::TCTeW w2(again);
    w2.GerarXml();
    EXPECT_EQ(w2.Xml(), w.Xml());
  }
}

TEST(Scratch, OneMDFePerModal) {
  const struct {
    const char* modal;
    mdfe::TModalMDFe code;
    std::function<void(mdfe::TInfModal&)> fill;
  } k_cases[] = {
      {"rodo", mdfe::TModalMDFe::moRodoviario,
       [](auto& m) {
         // The road modal gets a traction vehicle with one driver given as name and CPF.
         auto& v = m.rodo.emplace().veicTracao;
         v.placa = "ABC1D23";
         v.tara = 5000;
         v.condutor.push_back({"MOTORISTA DE TESTE", "52998224725"});
         v.UF = "SP";
       }},
      {"aereo", mdfe::TModalMDFe::moAereo,
       [](auto& m) {
         auto& a = m.aereo.emplace();
         a.nac = "PR";
         a.matr = "ABCD";
         a.nVoo = "AB1234";
         a.cAerEmb = "SBGR";
         a.cAerDes = "SBGL";
         a.dVoo = k_emissao;
       }},
      {"aquav", mdfe::TModalMDFe::moAquaviario,
       [](auto& m) {
         auto& a = m.aquav.emplace();
         a.irin = "PPXX";
         a.tpEmb = 1;
         a.cEmbar = "EMB01";
         a.xEmbar = "EMBARCACAO TESTE";
         a.nViag = 12;
         a.cPrtEmb = "BRSSZ";
         a.cPrtDest = "BRRIO";
       }},
      {"ferrov", mdfe::TModalMDFe::moFerroviario,
       [](auto& m) {
         auto& f = m.ferrov.emplace();
         f.trem.xPref = "PRF1";
         f.trem.xOri = "SPO";
         f.trem.xDest = "RJO";
         // qVag is 1 because exactly one wagon is added below.
         f.trem.qVag = 1;
         auto& v = f.vag.emplace_back();
         v.pesoBC = 10;
         v.pesoR = 10;
         v.serie = "ABC";
         v.nVag = 12345;
         v.TU = 50;
       }},
  };
  const std::map<std::string, std::string> k_schema = {{"rodo", "mdfeModalRodoviario"},
                                                       {"aereo", "mdfeModalAereo"},
                                                       {"aquav", "mdfeModalAquaviario"},
                                                       {"ferrov", "mdfeModalFerroviario"}};
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.modal);
    mdfe::TMDFe mdfe = base_mdfe(c.code);
    // MDF-e infModal is a plain member rather than optional, so it is filled directly with no
    // dereference.
    c.fill(mdfe.infModal);
    mdfe::TMDFeW w(mdfe);
    EXPECT_TRUE(w.GerarXml()) << ::testing::PrintToString(w.Gerador.ListaDeAlertas);
    const auto v = model_test::validate(w.Xml(), "MDFe/mdfe_v3.00.xsd");
    EXPECT_TRUE(v.ok) << v.message;
    const auto vm = model_test::validate(
        model_test::extract_element(w.Xml(), c.modal, "http://www.portalfiscal.inf.br/mdfe"),
        "MDFe/" + k_schema.at(c.modal) + "_v3.00.xsd");
    EXPECT_TRUE(vm.ok) << vm.message;
    mdfe::TMDFe again;
    mdfe::TMDFeR(again).LerXml(w.Xml());
    mdfe::TMDFeW w2(again);
    w2.GerarXml();
    EXPECT_EQ(w2.Xml(), w.Xml());
  }
}

namespace {

// Layout 4.00: the CT-e of the 3.00 case with the IBS/CBS group and vTotDFe.
cte::TCTe cte400(cte::TModalCTe modal) {
  // Reuses the 3.00 document and raises both the document and modal versions to 4.00. Whatever the
  // caller fills into the modal must also be valid under the 4.00 modal schema.
  cte::TCTe c = base_cte(modal);
  c.infCte.versao = 4.00;
  c.infCTeNorm->infModal->versaoModal = "4.00";
  c.emit.CRT = cte::TCRT::CRT3;
  auto& ibscbs = c.imp.IBSCBS.emplace();
  ibscbs.CST = "000";
  ibscbs.cClassTrib = "000001";
  auto& g = ibscbs.gIBSCBS.emplace();
  g.vBC = 150.5;
  // vIBSUF is 150.5 × 0.1% = 0.1505, kept as 0.15. vCBS below is 150.5 × 0.9% = 1.3545, kept as
  // 1.35.
  g.gIBSUF.pIBSUF = 0.1;
  g.gIBSUF.vIBSUF = 0.15;
  g.vIBS = 0.15;
  g.gCBS.pCBS = 0.9;
  g.gCBS.vCBS = 1.35;
  // 150.5 + 0.15 + 1.35 = 152.0, the service value plus the IBS and CBS amounts.
  c.imp.vTotDFe = 152;
  // The QR code text is made from a fixed portal address, the CT-e key and tpAmb=2.
  c.infCTeSupl.qrCodCTe = std::string("https://dfe-portal.svrs.rs.gov.br/cte/qrCode?chCTe=") + k_chave_cte + "&tpAmb=2";
  return c;
}

// CT-e OS drops the toma3 taker, sender and recipient, and states the taker's IE indicator in ide
// instead.
cte::TCTe cteos400() {
  cte::TCTe c = cte400(cte::TModalCTe::mdRodoviario);
  c.ide.mod = TModeloCTe::moCTeOS;
  c.ide.tpServ = cte::TTipoServico::tpServ6;
  c.ide.indIEToma = cte::TIndIEToma::indIEToma9;
  c.ide.toma3.reset();
  c.rem.reset();
  c.dest.reset();
  // emplace on an engaged optional destroys the old block, so the cargo and NF-e data from
  // base_cte are gone. Only the service description and the rodoOS modal remain.
  c.infCTeNorm.emplace().infServico.xDescServ = "FRETAMENTO EVENTUAL";
  c.infCTeNorm->infModal.emplace().versaoModal = "4.00";
  c.infCTeNorm->infModal->rodoOS.emplace().TAF = "123456789012";
  return c;
}

// GTV-e clears all taxes and the normal block. The taker moves to the ide.toma group, and the
// document carries departure and arrival times (both equal to the emission time) plus one cash
// species and one vehicle.
cte::TCTe gtve400() {
  cte::TCTe c = cte400(cte::TModalCTe::mdRodoviario);
  c.imp = {};
  c.infCTeNorm.reset();
  c.ide.mod = TModeloCTe::moGTVe;
  c.ide.tpCTe = cte::TTipoCTe::tcGTVe;
  c.ide.tpServ = cte::TTipoServico::tpServ9;
  c.ide.indIEToma = cte::TIndIEToma::indIEToma1;
  c.ide.toma3.reset();
  c.ide.toma.emplace().toma = cte::TTomador::toma0;
  c.ide.dhSaidaOrig = c.ide.dhEmi;
  c.ide.dhChegadaDest = c.ide.dhEmi;
  auto& e = c.detGTV.infEspecie.emplace_back();
  e.tpEspecie = cte::TTpEspecie::tpEspecie1;
  e.vEspecie = 10000;
  e.tpNumerario = cte::TTpNumerario::tpNumerario1;
  c.detGTV.qCarga = 2;
  c.detGTV.infVeiculo.emplace_back().placa = "ABC1D23";
  return c;
}

// The simplified CT-e keeps the taker, cargo, items, modal and totals at the top level instead of
// in infCTeNorm.
cte::TCTe ctesimp400(cte::TModalCTe modal) {
  cte::TCTe c = cte400(modal);
  c.infCte.versao = 4.00;
  c.ide.tpCTe = cte::TTipoCTe::tcSimplificado;
  c.ide.toma3.reset();
  c.rem.reset();
  c.dest.reset();
  auto& toma = c.toma.emplace();
  toma.toma = cte::TTomador::toma0;
  toma.indIEToma = cte::TIndIEToma2::indIEToma1;
  toma.CNPJ = "11444777000161";
  toma.IE = "555666777888";
  toma.xNome = "TOMADOR DE TESTE LTDA";
  address(toma.enderToma);
  c.infCarga.vCarga = 1000;
  c.infCarga.proPred = "DIVERSOS";
  c.infCarga.infQ.push_back({cte::TCUnid2{}, cte::TTpMed{}, 10.5});
  auto& det = c.det.emplace_back();
  det.nItem = "1";
  det.cMunIni = det.cMunFim = 3550308;
  det.xMunIni = det.xMunFim = "SAO PAULO";
  det.vPrest = det.vRec = 150.5;
  // The single item carries the NF-e reference that base_cte had put in infDoc.
  det.infNFe.emplace_back().chNFe = k_chave_nfe;
  c.infModal.versaoModal = "4.00";
  // These copies must come before the reset below, which destroys their source. At this point the
  // source holds only its version, so the groups stay empty until the simp helper in the test
  // fills them.
  c.infModal.rodo = c.infCTeNorm->infModal->rodo;
  c.infModal.aereo = c.infCTeNorm->infModal->aereo;
  c.infModal.aquav = c.infCTeNorm->infModal->aquav;
  c.infCTeNorm.reset();
  // The document total is carried in total.vTotDFe, with the same 152 as in cte400.
  c.total.vTPrest = c.total.vTRec = 150.5;
  c.total.vTotDFe = 152;
  c.imp.vTotDFe = 0;
  return c;
}

} // namespace

// One document of each 4.00 kind and modal validates against its document
// schema and the modal against its own; read back and written again, the
// same text.
TEST(Scratch, OneCTe400PerDocumentKindAndModal) {
  // Held as named functions so the same fill serves both the normal case and the simplified case
  // of a modal.
  const std::function<void(cte::TInfModal&)> rodo = [](auto& m) { m.rodo.emplace().RNTRC = "12345678"; };
  const std::function<void(cte::TInfModal&)> aereo = [](auto& m) {
    auto& a = m.aereo.emplace();
    a.dPrevAereo = k_emissao;
    a.tarifa.CL = "G";
    a.tarifa.vTar = 10;
  };
  const std::function<void(cte::TInfModal&)> aquav = [](auto& m) {
    auto& a = m.aquav.emplace();
    a.vPrest = 100;
    a.vAFRMM = 25;
    a.xNavio = "NAVIO TESTE";
    a.direc = "N";
    a.irin = "PPXX";
  };
  // Takes the document by value, fills its normal-block modal and returns the filled copy, so a
  // case can be built in a single expression.
  const auto with = [](cte::TCTe c, const std::function<void(cte::TInfModal&)>& fill) {
    fill(*c.infCTeNorm->infModal);
    return c;
  };
  // Fills a throwaway normal CT-e and moves its three modal groups into a simplified one; only the
  // group the fill created is engaged.
  const auto simp = [](cte::TModalCTe modal, const std::function<void(cte::TInfModal&)>& fill) {
    cte::TCTe c = cte400(modal);
    fill(*c.infCTeNorm->infModal);
    cte::TCTe s = ctesimp400(modal);
    s.infModal.rodo = c.infCTeNorm->infModal->rodo;
    s.infModal.aereo = c.infCTeNorm->infModal->aereo;
    s.infModal.aquav = c.infCTeNorm->infModal->aquav;
    return s;
  };
  using M = cte::TModalCTe;
  const struct {
    const char* schema;
    const char* modal; // element checked against its modal schema; "" for none
    const char* modal_schema;
    cte::TCTe doc;
  } k_cases[] = {
      {"cte", "rodo", "cteModalRodoviario", with(cte400(M::mdRodoviario), rodo)},
      {"cte", "aereo", "cteModalAereo", with(cte400(M::mdAereo), aereo)},
      {"cte", "aquav", "cteModalAquaviario", with(cte400(M::mdAquaviario), aquav)},
      {"cte", "ferrov", "cteModalFerroviario",
       with(cte400(M::mdFerroviario), [](auto& m) { m.ferrov.emplace().fluxo = "FLX01"; })},
      {"cte", "duto", "cteModalDutoviario", with(cte400(M::mdDutoviario), [](auto& m) {
         auto& d = m.duto.emplace();
         d.dIni = k_emissao;
         d.dFim = k_emissao + 1;
       })},
      {"cte", "multimodal", "cteMultiModal",
       with(cte400(M::mdMultimodal), [](auto& m) { m.multimodal.emplace().COTM = "123456"; })},
      {"cteOS", "rodoOS", "cteModalRodoviarioOS", cteos400()},
      {"GTVe", "", "", gtve400()},
      {"cteSimp", "rodo", "cteModalRodoviario", simp(M::mdRodoviario, rodo)},
      {"cteSimp", "aereo", "cteModalAereo", simp(M::mdAereo, aereo)},
      {"cteSimp", "aquav", "cteModalAquaviario", simp(M::mdAquaviario, aquav)},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(std::string(c.schema) + " " + c.modal);
    cte::TCTe cte = c.doc;
    cte::TCTeW w(cte);
    EXPECT_TRUE(w.GerarXml()) << ::testing::PrintToString(w.Gerador.ListaDeAlertas);
    // The schema file follows the kind; for example "cteOS" gives "CTe/cteOS_v4.00.xsd".
    const auto v = model_test::validate(w.Xml(), std::string("CTe/") + c.schema + "_v4.00.xsd");
    EXPECT_TRUE(v.ok) << v.message;
    // Tests the first character, so an empty modal name (the GTV-e case) skips the modal-schema
    // check.
    if (*c.modal) {
      const auto vm = model_test::validate(
          model_test::extract_element(w.Xml(), c.modal, "http://www.portalfiscal.inf.br/cte"),
          std::string("CTe/") + c.modal_schema + "_v4.00.xsd");
      EXPECT_TRUE(vm.ok) << vm.message;
    }
    cte::TCTe again;
    cte::TCTeR(again).LerXml(w.Xml());
    cte::TCTeW w2(again);
    w2.GerarXml();
    EXPECT_EQ(w2.Xml(), w.Xml());
  }
}
