// Signing, signature verification and schema validation of an MDF-e through
// the certificate facade, each beside its floor: a raw RSA-2048 signature and
// a plain libxml2 validation loop with the schema compiled once. Signing and
// schema validation of a CT-e too, for bench/transmit_load.sh, and what a CT-e
// costs before sending in each layout (3.00 and 4.00): signing, then the
// document schema and the modal against its own schema, as the program does.
// Run through bench/sign_validate.sh (needs SEFAZ_SHARED).

#include "dfe/dfe_ssl.hpp"
#include "dfe/documento_assinado.hpp"
#include "dfe/xml/libxml_init.hpp"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

std::string shared(const std::string& relative) {
  const char* dir = std::getenv("SEFAZ_SHARED");
  std::ifstream in(std::string(dir ? dir : "../shared") + "/" + relative, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + relative + " (set SEFAZ_SHARED)");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* k_pfx = "samples/certs/cert_cnpj_06157250000116_senha_minhasenha.pfx";
const char* k_mdfe = "samples/mdfe-rodoviario-nao-assinado.xml";
const char* k_cte = "samples/cte-rodoviario-nao-assinado.xml";

std::string schema_path(const char* relative = "MDFe/mdfe_v3.00.xsd") {
  const char* dir = std::getenv("SEFAZ_SHARED");
  return std::string(dir ? dir : "../shared") + "/schemas/" + relative;
}
const char* k_schema_cte = "CTe/cte_v3.00.xsd";
const char* k_cte400 = "samples/v4/cte57_v4.00_rtc_signed_testcert.xml";
const char* k_ns_cte = "http://www.portalfiscal.inf.br/cte";
constexpr dfe::TModalSchema k_modal_rodo[] = {{"rodo", "cteModalRodoviario"}};

// `xml` without its Signature element (the 4.00 sample is signed with a
// certificate of its own).
std::string sem_assinatura(std::string xml) {
  const auto from = xml.find("<Signature");
  const auto to = xml.find("</Signature>");
  if (from != std::string::npos && to != std::string::npos)
    xml.erase(from, to + 12 - from);
  return xml;
}

// One CT-e as the program prepares it for sending: signed, the document
// against its schema, the road modal against its own.
struct CTeLayout {
  std::string documento;
  std::string schema, schema_modal;
};

struct Ambiente {
  dfe::TDFeSSL ssl;
  std::string mdfe = shared(k_mdfe);
  std::string assinado;
  std::string cte = shared(k_cte);
  std::string cte_assinado;
  CTeLayout cte300{shared(k_cte), schema_path("CTe/cte_v3.00.xsd"),
                   schema_path("CTe/cteModalRodoviario_v3.00.xsd")};
  CTeLayout cte400{sem_assinatura(shared(k_cte400)), schema_path("CTe/cte_v4.00.xsd"),
                   schema_path("CTe/cteModalRodoviario_v4.00.xsd")};
  Ambiente() {
    dfe::InicializarBibliotecas();
    ssl.SetSSLCryptLib(dfe::TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(dfe::TSSLXmlSignLib::xsLibXml2);
    ssl.SetSenha("minhasenha");
    ssl.SetDadosPFX(shared(k_pfx));
    assinado = ssl.Assinar(mdfe, "MDFe", "infMDFe");
    if (!ssl.ValidarAssinatura(assinado, "infMDFe").ok) throw std::runtime_error("signature does not verify");
    auto r = ssl.Validar(assinado, schema_path());
    if (!r.ok) throw std::runtime_error("signed MDF-e invalid: " + r.errors);
    cte_assinado = ssl.Assinar(cte, "CTe", "infCte");
    r = ssl.Validar(cte_assinado, schema_path(k_schema_cte));
    if (!r.ok) throw std::runtime_error("signed CT-e invalid: " + r.errors);
    for (const CTeLayout* c : {&cte300, &cte400})
      if (const std::string erro = preparar(*c); !erro.empty())
        throw std::runtime_error(erro);
  }

  // Signs `c` and validates document and modal; the first failure's text, or "".
  std::string preparar(const CTeLayout& c) {
    const std::string documento = ssl.Assinar(c.documento, "CTe", "infCte");
    if (const auto r = ssl.Validar(documento, c.schema); !r.ok)
      return c.schema + ": " + r.errors;
    const dfe::TTextoModal modal = dfe::ExtrairModal(documento, k_ns_cte, k_modal_rodo);
    if (modal.schema.empty())
      return c.schema + ": no road modal";
    if (const auto r = ssl.Validar(modal.texto, c.schema_modal); !r.ok)
      return c.schema_modal + ": " + r.errors;
    return {};
  }
};

Ambiente& ambiente() {
  static Ambiente a;
  return a;
}

void BM_Assinar(benchmark::State& state) {
  auto& a = ambiente();
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.Assinar(a.mdfe, "MDFe", "infMDFe"));
  state.SetItemsProcessed(state.iterations());
}

void BM_ValidarAssinatura(benchmark::State& state) {
  auto& a = ambiente();
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.ValidarAssinatura(a.assinado, "infMDFe"));
  state.SetItemsProcessed(state.iterations());
}

void BM_ValidarSchema(benchmark::State& state) {
  auto& a = ambiente();
  const std::string path = schema_path();
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.Validar(a.assinado, path));
  state.SetItemsProcessed(state.iterations());
}

void BM_AssinarCTe(benchmark::State& state) {
  auto& a = ambiente();
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.Assinar(a.cte, "CTe", "infCte"));
  state.SetItemsProcessed(state.iterations());
}

void BM_ValidarSchemaCTe(benchmark::State& state) {
  auto& a = ambiente();
  const std::string path = schema_path(k_schema_cte);
  for (auto _ : state) benchmark::DoNotOptimize(a.ssl.Validar(a.cte_assinado, path));
  state.SetItemsProcessed(state.iterations());
}

// Signing and validating (document and modal) a CT-e of each layout; the
// 4.00 one carries the IBS/CBS group and its QR code.
void BM_PrepararCTe300(benchmark::State& state) {
  auto& a = ambiente();
  for (auto _ : state)
    benchmark::DoNotOptimize(a.preparar(a.cte300));
  state.SetItemsProcessed(state.iterations());
}

void BM_PrepararCTe400(benchmark::State& state) {
  auto& a = ambiente();
  for (auto _ : state)
    benchmark::DoNotOptimize(a.preparar(a.cte400));
  state.SetItemsProcessed(state.iterations());
}

// Floor of signing: one RSA-2048 PKCS#1 v1.5 signature with SHA-1.
void BM_RsaPuro(benchmark::State& state) {
  std::string pfx = shared(k_pfx);
  BIO* bio = BIO_new_mem_buf(pfx.data(), static_cast<int>(pfx.size()));
  PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  PKCS12_parse(p12, "minhasenha", &key, &cert, nullptr);
  const std::string data(600, 'x');
  unsigned char sig[512];
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    size_t len = sizeof sig;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, key);
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(sig);
  }
  state.SetItemsProcessed(state.iterations());
  EVP_PKEY_free(key);
  X509_free(cert);
  PKCS12_free(p12);
  BIO_free(bio);
}

// Floor of validation: parse and validate with the schema compiled once.
void BM_LibxmlPuro(benchmark::State& state) {
  auto& a = ambiente();
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schema_path().c_str());
  xmlSchemaPtr schema = nullptr;
  {
    // The program's loader reads schema includes only inside this scope.
    dfe::xml::PermitirArquivosLocais includes;
    schema = xmlSchemaParse(parser);
  }
  if (!schema) state.SkipWithError("schema not compiled");
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(a.assinado.data(), static_cast<int>(a.assinado.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET);
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(schema);
    if (xmlSchemaValidateDoc(ctxt, doc) != 0) state.SkipWithError("document invalid");
    xmlSchemaFreeValidCtxt(ctxt);
    xmlFreeDoc(doc);
  }
  state.SetItemsProcessed(state.iterations());
  xmlSchemaFree(schema);
  xmlSchemaFreeParserCtxt(parser);
}

} // namespace

BENCHMARK(BM_Assinar);
BENCHMARK(BM_RsaPuro);
BENCHMARK(BM_ValidarAssinatura);
BENCHMARK(BM_ValidarSchema);
BENCHMARK(BM_LibxmlPuro);
BENCHMARK(BM_AssinarCTe);
BENCHMARK(BM_ValidarSchemaCTe);
BENCHMARK(BM_PrepararCTe300);
BENCHMARK(BM_PrepararCTe400);
BENCHMARK_MAIN();
