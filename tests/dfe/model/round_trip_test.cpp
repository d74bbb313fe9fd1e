// Every CT-e and MDF-e sample is read, written back, validated against the
// official schemas and compared with its input element by element.

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/model/cte_leiaute.hpp"
#include "dfe/cte/model/cte_r.hpp"
#include "dfe/cte/model/cte_w.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "dfe/mdfe/model/mdfe_w.hpp"
#include "model_support.hpp"
#include "support/test_support.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace dfe;

namespace {

// Given to extract_element, so the extracted modal content is in the namespace its modal schema
// expects.
const char* k_ns_cte = "http://www.portalfiscal.inf.br/cte";
const char* k_ns_mdfe = "http://www.portalfiscal.inf.br/mdfe";

// A signature placeholder lets an unsigned document be checked against the
// schema, which demands ds:Signature.
void sign_placeholder(xml::TSignature& s) {
  // Filled only when Completa is false, so a real signature is kept. The values have Base64 shape,
  // and the digest placeholder is 28 characters, which is 20 bytes.
  if (!s.Completa()) {
    s.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    s.SignatureValue = "AAAA";
    s.X509Certificate = "AAAA";
  }
}

// valid is compared with the schema result both ways, so a sample marked false must fail
// validation. extra is passed on to the ignore list.
struct Sample {
  const char* file;
  bool valid;               // false where the sample's own values break the schema
  const char* extra = "";   // an element of the sample outside the 3.00 layout
};

// clang-format off
const Sample k_cte_samples[] = {
  {"cte-anulacao-sem-namespace.xml", false, "pICMSInterPart"},  // CPF of 10 digits
  {"cte-multimodal-nao-assinado.xml", false},  // UF masked as "XX" by its publisher
  {"cte-rodoviario-assinado-sem-protocolo.xml", true},
  {"cte-rodoviario-nao-assinado.xml", true},
  {"cte-rodoviario-procCTe-com-procEventoCTe-cancelamento.xml", true},
  {"cte-rodoviario-procCTe-homologacao.xml", true},
  {"cte-rodoviario-procCTe-producao-protCTe-cStat101-cancelado.xml", true},
  {"cte-substituto-sem-namespace.xml", true, "pICMSInterPart"},
  {"cteOS-nao-assinado.xml", true},
  {"cteOS-procCTeOS-homologacao.xml", false},  // infProt repeats the xs:ID of infCte
  {"derived/cte-rodoviario-assinado-normalizado-reassinado.xml", true},
  {"derived/cte-rodoviario-procCTe-homologacao-normalizado-reassinado.xml", true},
};
const Sample k_mdfe_samples[] = {
  {"mdfe-aereo-nao-assinado.xml", true},
  {"mdfe-aquaviario-nao-assinado.xml", true},
  {"mdfe-ferroviario-nao-assinado.xml", true},
  {"mdfe-rodoviario-assinado-producao.xml", true},
  {"mdfe-rodoviario-nao-assinado.xml", true},
  {"mdfe-rodoviario-procMDFe-com-procCancMDFe.xml", true},
  {"mdfe-rodoviario-procMDFe-contingencia.xml", true},
  {"mdfe-rodoviario-procMDFe-homologacao.xml", true},
  {"mdfe-rodoviario-procMDFe-producao-protMDFe-cStat101-cancelado.xml", true},
  {"mdfe-rodoviario-procMDFe-producao-protMDFe-cStat103-encerrado.xml", true},
  {"derived/mdfe-rodoviario-procMDFe-homologacao-normalizado-reassinado.xml", true},
};
// clang-format on

// Leaves that follow from the access key: the writer recomputes the key, so
// they only match when the sample's Id agreed with its own fields.
std::vector<std::string> key_leaves(const std::string& input_id, const std::string& output_id, const Sample& s,
                                    const char* codigo) {
  // extra is always ignored. The key-derived leaves are ignored only when the sample's Id differs
  // from the key computed from its fields.
  std::vector<std::string> ignore;
  if (*s.extra) ignore.push_back(s.extra);
  if (input_id != output_id) {
    // The Id attribute, the check digit, the signature's Reference URI and the numeric code all
    // change together once the writer recomputes the key.
    ignore.push_back("@Id=");
    ignore.push_back("/ide/cDV=");
    ignore.push_back("Reference@URI=");
    ignore.push_back(std::string("/ide/") + codigo + "=");
  }
  return ignore;
}

// Returns the first name whose start tag "<name>" occurs in xml, or empty if none does. The
// closing '>' keeps "<rodo>" from matching "<rodoOS>".
std::string modal_of(const std::string& xml, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (xml.find(std::string("<") + n + ">") != std::string::npos) return n;
  return {};
}

} // namespace

TEST(RoundTrip, EveryCTeSample) {
  // Every sample is read, written, compared with its input and validated. Where a modal applies,
  // the modal content is also validated on its own against that modal's schema.
  for (const Sample& s : k_cte_samples) {
    SCOPED_TRACE(s.file);
    const std::string input = test::read_file(test::shared_dir() / "samples" / s.file);
    cte::TCTe cte;
    ASSERT_TRUE(cte::TCTeR(cte).LerXml(input));
    const std::string input_id = cte.infCte.Id;
    // The key is rebuilt from the sample's fields. The Codigo texts of tpEmis and mod are turned
    // into integers with stoi.
    const std::string expected_id =
        "CTe" + GerarChaveAcesso(cte.ide.cUF, cte.ide.dhEmi, cte.emit.CNPJ, cte.ide.serie, cte.ide.nCT,
                                 std::stoi(std::string(Codigo(cte.ide.tpEmis))), cte.ide.cCT,
                                 std::stoi(std::string(Codigo(cte.ide.mod))));
    cte::TCTeW w(cte);
    // A manual -03:00 offset keeps the output independent of the machine's zone.
    w.TimeZoneConf.ModoDeteccao = xml::TModoFuso::tzManual;
    w.TimeZoneConf.TimeZoneStr = "-03:00";
    w.GerarXml();
    const std::string output = w.Xml();
    const bool os = cte.ide.mod == TModeloCTe::moCTeOS;
    const std::string root = os ? "CTeOS" : "CTe";

    // Same values, formatting aside.
    // A sample whose key agrees with its fields keeps it.
    if (input_id == expected_id) {
      EXPECT_EQ(cte.infCte.Id, input_id);
    }
    const auto ignore = key_leaves(input_id, expected_id, s, "cCT");
    EXPECT_EQ(model_test::differences(input, output, root, ignore), std::vector<std::string>{});
    // protCTe lies outside the CTe element, so it is compared on its own.
    if (!cte.procCTe.nProt.empty()) {
      EXPECT_EQ(model_test::differences(input, output, "protCTe"), std::vector<std::string>{});
    }

    // The output, signed or with a placeholder signature, validates.
    sign_placeholder(cte.signature);
    // Regenerated so the validated text includes the placeholder signature.
    w.GerarXml();
    // The schema is chosen by two things: whether a protocol is present, which selects the proc
    // wrapper, and whether the model is CT-e OS.
    const std::string schema = !cte.procCTe.nProt.empty() ? (os ? "CTe/procCTeOS_v3.00.xsd" : "CTe/procCTe_v3.00.xsd")
                                                          : (os ? "CTe/cteOS_v3.00.xsd" : "CTe/cte_v3.00.xsd");
    const auto v = model_test::validate(w.Xml(), schema);
    EXPECT_EQ(v.ok, s.valid) << v.message;
    const std::string modal = modal_of(w.Xml(), {"rodo", "rodoOS", "aereo", "aquav", "ferrov", "duto", "multimodal"});
    // Annulment and complement CT-e skip the modal check.
    if (cte.ide.tpCTe == cte::TTipoCTe::tcAnulacao || cte.ide.tpCTe == cte::TTipoCTe::tcComplemento) continue;
    ASSERT_FALSE(modal.empty());
    const std::map<std::string, std::string> k_modal_schema = {
        {"rodo", "cteModalRodoviario"}, {"rodoOS", "cteModalRodoviarioOS"}, {"aereo", "cteModalAereo"},
        {"aquav", "cteModalAquaviario"}, {"ferrov", "cteModalFerroviario"}, {"duto", "cteModalDutoviario"},
        {"multimodal", "cteMultiModal"}};
    // The modal element is cut out with the CT-e namespace and validated against its own modal
    // schema. at() throws for a modal missing from the map.
    const auto vm = model_test::validate(model_test::extract_element(w.Xml(), modal, k_ns_cte),
                                         "CTe/" + k_modal_schema.at(modal) + "_v3.00.xsd");
    EXPECT_TRUE(vm.ok) << vm.message;
  }
}

// The 4.00 samples (signed, one line each): read and written back, the two
// texts are the same Canonical XML, so the signature still verifies.
TEST(RoundTrip, EveryCTe400SampleGivesTheSameCanonicalXml) {
  // Each signed 4.00 sample is paired with the schema its output must pass.
  const struct {
    const char* file;
    const char* schema;
  } k_samples[] = {
      {"v4/cte57_v4.00_rtc_signed_testcert.xml", "CTe/cte_v4.00.xsd"},
      {"v4/cteOS67_v4.00_rtc_signed_testcert.xml", "CTe/cteOS_v4.00.xsd"},
  };
  for (const auto& s : k_samples) {
    SCOPED_TRACE(s.file);
    const std::string input = test::read_file(test::shared_dir() / "samples" / s.file);
    cte::TCTe cte;
    ASSERT_TRUE(cte::TCTeR(cte).LerXml(input));
    // The layout version is inferred from the loaded data, here 4.00.
    EXPECT_EQ(cte::VersaoLeiaute(cte), TVersaoCTe::ve400);
    cte::TCTeW w(cte);
    // Default time-zone settings are kept: read date-times keep their offsets, as tested in the
    // writer tests.
    w.GerarXml();
    // The writer puts Base64 values on one line (outside the digest, so the
    // signature still verifies); the sample's may be wrapped.
    std::string expected = model_test::canonical(input);
    ASSERT_FALSE(expected.empty());
    // For each tag, newlines are removed from the start tag up to the next '<', which is the
    // value's closing tag. Canonical XML keeps whitespace in text, so wrapped Base64 would
    // otherwise differ.
    for (const char* tag : {"<SignatureValue>", "<X509Certificate>"}) {
      const auto start = expected.find(tag);
      const auto end = expected.find('<', start + 1);
      ASSERT_NE(end, std::string::npos);
      std::string value = expected.substr(start, end - start);
      std::erase(value, '\n');
      expected.replace(start, end - start, value);
    }
    // Equal canonical forms mean the signed content is unchanged byte for byte.
    EXPECT_EQ(model_test::canonical(w.Xml()), expected);
    const auto v = model_test::validate(w.Xml(), s.schema);
    EXPECT_TRUE(v.ok) << v.message;
  }
}

TEST(RoundTrip, EveryMDFeSample) {
  for (const Sample& s : k_mdfe_samples) {
    SCOPED_TRACE(s.file);
    const std::string input = test::read_file(test::shared_dir() / "samples" / s.file);
    mdfe::TMDFe mdfe;
    ASSERT_TRUE(mdfe::TMDFeR(mdfe).LerXml(input));
    const std::string input_id = mdfe.infMDFe.Id;
    // The MDF-e key takes the CNPJ, or the CPF when the CNPJ is empty. The model is fixed at 58.
    const std::string expected_id =
        "MDFe" + GerarChaveAcesso(mdfe.ide.cUF, mdfe.ide.dhEmi, mdfe.emit.CNPJ.empty() ? mdfe.emit.CPF : mdfe.emit.CNPJ,
                                  mdfe.ide.serie, mdfe.ide.nMDF, std::stoi(std::string(Codigo(mdfe.ide.tpEmis))),
                                  mdfe.ide.cMDF, 58);
    mdfe::TMDFeW w(mdfe);
    w.TimeZoneConf.ModoDeteccao = xml::TModoFuso::tzManual;
    w.TimeZoneConf.TimeZoneStr = "-03:00";
    w.GerarXml();
    const std::string output = w.Xml();
    if (input_id == expected_id) {
      EXPECT_EQ(mdfe.infMDFe.Id, input_id);
    }
    const auto ignore = key_leaves(input_id, expected_id, s, "cMDF");
    EXPECT_EQ(model_test::differences(input, output, "MDFe", ignore), std::vector<std::string>{});
    if (!mdfe.procMDFe.nProt.empty()) {
      // protMDFe lies outside MDFe, so it is compared on its own.
      EXPECT_EQ(model_test::differences(input, output, "protMDFe"), std::vector<std::string>{});
    }

    sign_placeholder(mdfe.signature);
    w.GerarXml();
    // Without a protocol the bare mdfe schema applies. With one, the procMDFe wrapper schema
    // applies.
    const auto v = model_test::validate(w.Xml(), mdfe.procMDFe.nProt.empty() ? "MDFe/mdfe_v3.00.xsd"
                                                                              : "MDFe/procMDFe_v3.00.xsd");
    EXPECT_EQ(v.ok, s.valid) << v.message;
    // Every MDF-e sample must carry one of these four modals, so an empty result fails the test.
    const std::string modal = modal_of(w.Xml(), {"rodo", "aereo", "aquav", "ferrov"});
    ASSERT_FALSE(modal.empty());
    const std::map<std::string, std::string> k_modal_schema = {{"rodo", "mdfeModalRodoviario"},
                                                               {"aereo", "mdfeModalAereo"},
                                                               {"aquav", "mdfeModalAquaviario"},
                                                               {"ferrov", "mdfeModalFerroviario"}};
    // The modal content gets the MDF-e namespace and is validated against its modal schema.
    const auto vm = model_test::validate(model_test::extract_element(w.Xml(), modal, k_ns_mdfe),
                                         "MDFe/" + k_modal_schema.at(modal) + "_v3.00.xsd");
    EXPECT_TRUE(vm.ok) << vm.message;
  }
}
