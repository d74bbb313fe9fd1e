#include "http/header_config.hpp"
#include "http/json_response.hpp"
#include "util/codepage.hpp"
#include "util/text.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace http {
namespace {

TEST(BuildJson, KeysAndEscapes) {
  using Fields = std::vector<dispatcher::TFieldResponse::Field>;
  const struct {
    const char* why;
    Fields fields;
    const char* json;
  } k_cases[] = {
      {"no fields", {}, "{}"},
      {"keys lower-cased, values strings",
       {{"cStat", "100"}, {"xMotivo", "Autorizado"}},
       R"({"cstat":"100","xmotivo":"Autorizado"})"},
      {"blank in key becomes underscore",
       {{"SSL Lib", "TDFeOpenSSL"}},
       R"({"ssl_lib":"TDFeOpenSSL"})"},
      {"accents removed from keys only",
       {{"Situa\xC3\xA7\xC3\xA3o", "Situa\xC3\xA7\xC3\xA3o"}},
       R"({"situacao":"Situa\u00e7\u00e3o"})"},
      {"keys are ASCII, one character each",
       {{"N\xC3\xBAm. \xC3\x98 \xE2\x82\xAC\tx", "1"}},
       R"({"num._0___x":"1"})"},
      {"named escapes", {{"v", "\b\t\n\f\r"}}, R"({"v":"\b\t\n\f\r"})"},
      {"quote, slash, backslash", {{"v", "a\"b/c\\d"}}, R"({"v":"a\"b\/c\\d"})"},
      {"other control characters", {{"v", std::string("\x01\x1f", 2)}}, R"({"v":"\u0001\u001f"})"},
      {"DEL passes", {{"v", "\x7f"}}, "{\"v\":\"\x7f\"}"},
      {"beyond Latin-1 by code point", {{"v", "\xE2\x82\xAC"}}, R"({"v":"\u20ac"})"},
      {"beyond the BMP as a surrogate pair",
       {{"v", "\xF0\x9F\x98\x80"}},
       R"({"v":"\ud83d\ude00"})"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(BuildJson(c.fields), c.json);
  }
}

TEST(JsonResponse, SendWritesJsonAndStatus500OnError) {
  THttpResponseInfo out;
  TResponse response(out);
  TJsonResponse json(response);
  json.SetValue("cStat", "100");
  json.SetValue("Nome", "a\r\nb");
  json.Send();
  response.Flush();
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.content_type, "application/json");
  EXPECT_EQ(out.content_text, "{\"cstat\":\"100\",\"nome\":\"a\\r\\nb\"}\r\n");

  json.SetValue("error", "falhou");
  json.Send();
  response.Flush();
  EXPECT_EQ(out.status, 500) << "an Error field in any case";
  EXPECT_EQ(out.content_text, "{\"cstat\":\"100\",\"nome\":\"a\\r\\nb\",\"error\":\"falhou\"}\r\n");
}

TEST(JsonResponse, FailureTextsShowNoServerPathOtherFieldsStay) {
  const std::string folder = std::filesystem::current_path().string();
  THttpResponseInfo out;
  TResponse response(out);
  TJsonResponse json(response);
  json.SetValue("xml", "/9j/" + folder + "/a");
  json.SetValue("xMotivo", "Schema " + folder + "/Schemas/CTe/cte_v3.00.xsd ausente");
  json.SetValue("Error", "Arquivo \"" + folder + "/certificados/0001.pfx\" n\xC3\xA3o encontrado");
  json.Send();
  response.Flush();
  EXPECT_EQ(out.content_text,
            "{\"xml\":\"\\/9j\\/" + util::replace_all(folder, "/", "\\/") +
                "\\/a\",\"xmotivo\":\"Schema Schemas\\/CTe\\/cte_v3.00.xsd ausente\","
                "\"error\":\"Arquivo \\\"certificados\\/0001.pfx\\\" n\\u00e3o encontrado\"}\r\n");
}

TEST(JsonResponse, FieldRulesSeenInTheJson) {
  THttpResponseInfo out;
  TResponse response(out);
  TJsonResponse json(response);
  json.SetValue("xMotivo", "primeiro");
  json.SetInteger("cStat", 1);
  json.SetValue("XMOTIVO", "ultimo");
  json.SetValue("Vazio", "x");
  json.SetValue("vazio", "");
  json.SetValue("vazio", "");
  json.Send();
  response.Flush();
  EXPECT_EQ(out.content_text, "{\"xmotivo\":\"ultimo\",\"cstat\":\"1\"}\r\n")
      << "first position, last value, empty removes";

  json.SetValue("Situa\xC3\xA7\xC3\xA3o", "a");
  json.SetValue("SITUA\xC3\x87\xC3\x83O", "b");
  json.Send();
  response.Flush();
  EXPECT_EQ(out.content_text, "{\"xmotivo\":\"ultimo\",\"cstat\":\"1\",\"situacao\":\"b\"}\r\n")
      << "the key comes from the name used last";
}

TEST(HttpHeaderConfig, ReadsTheXHeaders) {
  const THttpHeaderConfig none(TNameValueList{});
  EXPECT_EQ(none.GetVersaoProtocolo(), 0);
  EXPECT_EQ(none.GetTokenEmissor(), "");
  EXPECT_EQ(none.GetUF(), "MT");
  EXPECT_EQ(none.GetNumeroSerieCertificado(), "");
  EXPECT_EQ(none.GetSenhaCertificado(), "");
  EXPECT_EQ(none.GetTipoEmissao(), "Normal");
  EXPECT_EQ(none.GetAmbiente(), 0);
  EXPECT_EQ(none.GetModoEnvioMDFe(), "Sincrono");
  EXPECT_NE(none.GetUrlApi().find("/v1/"), std::string::npos);
  EXPECT_EQ(none.GetVersaoCTe(), "4.00");

  const THttpHeaderConfig all(TNameValueList{{"x-versao-protocolo", "2"},
                                             {"X-Token-Emissor", "0001"},
                                             {"X-UF-Emissor", "SP"},
                                             {"X-Serie-Certificado", "AB12"},
                                             {"X-Senha-Certificado", "1234"},
                                             {"X-Tipo-Emissao", "7"},
                                             {"X-Tipo-Ambiente", "2"},
                                             {"x-modo-envio-mdfe", "Lote"},
                                             {"x-versao-cte", "3.00"},
                                             {"X-Token-Emissor", "segundo"}});
  EXPECT_EQ(all.GetVersaoProtocolo(), 2);
  EXPECT_EQ(all.GetTokenEmissor(), "0001");
  EXPECT_EQ(all.GetUF(), "SP");
  EXPECT_EQ(all.GetNumeroSerieCertificado(), "AB12");
  EXPECT_EQ(all.GetSenhaCertificado(), "1234");
  EXPECT_EQ(all.GetTipoEmissao(), "Contingencia");
  EXPECT_EQ(all.GetAmbiente(), 1);
  EXPECT_EQ(all.GetModoEnvioMDFe(), "Lote");
  EXPECT_EQ(all.GetVersaoCTe(), "3.00");
  // Any other text is given as sent, for the dispatcher to refuse by name.
  EXPECT_EQ(THttpHeaderConfig(TNameValueList{{"X-Versao-CTe", "4.0"}}).GetVersaoCTe(), "4.0");
}

TEST(HttpHeaderConfig, CodesOfEmissionTypeEnvironmentAndVersion) {
  const struct {
    const char* header;
    const char* value;
    const char* tipo_emissao;
    int ambiente;
    int versao;
  } k_cases[] = {
      {"X-Tipo-Emissao", "1", "Normal", 0, 0},      {"X-Tipo-Emissao", "6", "Normal", 0, 0},
      {"X-Tipo-Emissao", "8", "Normal", 0, 0},      {"X-Tipo-Emissao", "9", "Contingencia", 0, 0},
      {"X-Tipo-Emissao", "10", "Normal", 0, 0},     {"X-Tipo-Ambiente", "1", "Normal", 0, 0},
      {"X-Tipo-Ambiente", "3", "Normal", 0, 0},     {"X-Versao-Protocolo", "abc", "Normal", 0, 0},
      {"X-Versao-Protocolo", "2x", "Normal", 0, 0}, {"X-Versao-Protocolo", "12", "Normal", 0, 12},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(std::string(c.header) + "=" + c.value);
    const THttpHeaderConfig config(TNameValueList{{c.header, c.value}});
    EXPECT_EQ(config.GetTipoEmissao(), c.tipo_emissao);
    EXPECT_EQ(config.GetAmbiente(), c.ambiente);
    EXPECT_EQ(config.GetVersaoProtocolo(), c.versao);
  }
}

} // namespace
} // namespace http
