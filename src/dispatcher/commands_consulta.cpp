// "consulta-cadastro-nfe", "consulta-cadastro-cte", "consulta-nfe",
// "consulta-cte" (by access key, file or body) and "consulta-mdfe" (by
// access key or body).

#include "dfe/cte/conhecimentos.hpp"
#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/cte_ws_servicos.hpp"
#include "dfe/mdfe/manifestos.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_ws_servicos.hpp"
#include "dfe/nfe/nfe_engine.hpp"
#include "dfe/nfe/nfe_ws_servicos.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/messages_consultas.hpp"
#include "util/cnpj.hpp"
#include "util/base64.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "dispatcher/messages.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace dispatcher {

namespace {

// Picks the text for a code from 0 to 4 out of a five-entry table. Any other code, negative ones
// included, gives an empty text: code 5 gives "".
const char* texto_codigo(const char* const (&textos)[5], int codigo) {
  return codigo >= 0 && codigo <= 4 ? textos[codigo] : "";
}

// Only 0 and 1 have a text; any other cSit is answered empty.
const char* situacao(int cSit) {
  return cSit == 0 ? msg::k_nao_habilitado : cSit == 1 ? msg::k_habilitado : "";
}

// Sets CNPJ (14 characters) or CPF (11 digits) and the state, then asks; a
// document with wrong check digits is refused before anything is sent.
void consultar_cadastro(dfe::ws::TConsultaCadastro& c, const TEntradaComando& e) {
  const std::string documento = CNPJouCPFDoArgumento(e.Argumento(1));
  // Length alone decides: 14 characters go as CNPJ, anything else as CPF.
  if (documento.size() == 14) {
    c.SetCNPJ(documento);
  } else {
    c.SetCPF(documento);
  }
  c.UF = e.Argumento(2);
  c.Processar();
}

// The fields every situation query reports.
void campos_situacao(IResponse& r, const dfe::ws::TConsultaSituacao& c) {
  r.SetInteger("cStat", c.cStat);
  r.SetValue("Protocolo", c.Protocolo);
  r.SetValue("xMotivo", c.xMotivo);
  r.SetDateTime("DhRecbto", c.DhRecbto);
  r.SetValue("digVal", c.ProtocoloDocumento.digVal);
  // The answer arrived but could not all be saved: reported beside it.
  if (!c.FalhaGravacao.empty()) {
    spdlog::error(c.FalhaGravacao);
    r.SetValue(msg::k_campo_error, c.FalhaGravacao);
  }
}

// Loads `xml` into the CT-e collection and queries the situation of the
// first document, with the engine's digest check as `validar_digest` says.
void consultar_cte_carregado(dfe::cte::TCTeEngine& engine, const std::string& xml,
                             bool validar_digest) {
  auto& conhecimentos = engine.Conhecimentos();
  conhecimentos.Limpar();
  auto& geral = engine.Configuracoes().Geral();
  // The engine's digest setting is saved here and put back once the query returns.
  const bool digest = geral.ValidarDigest();
  geral.SetValidarDigest(validar_digest);
  // Loaded with the requested digest setting in force.
  conhecimentos.CarregarXml(xml);
  if (conhecimentos.Count() == 0)
    throw dfe::ECTeException(msg::k_nenhum_cte_no_xml);
  auto& consulta = engine.WebServices().Consulta;
  consulta.SetChave(conhecimentos.Item(0).Chave());
  // Events are not extracted from the answer for this query.
  consulta.ExtrairEventos = false;
  consulta.Processar();
  // Reached only when the steps above return; if one throws, the setting stays as validar_digest
  // set it.
  geral.SetValidarDigest(digest);
}

} // namespace

// Answers only the first registration entry; with none, only Motivo is set.
void ConsultaCadastroNFe(TDispatcher& d, const TEntradaComando& e) {
  auto& c = d.NFe().WebServices().ConsultaCadastro;
  consultar_cadastro(c, e);
  auto& r = d.Response();
  const auto& ret = c.RetConsCad;
  r.SetValue("Motivo", ret.xMotivo);
  if (ret.QuantidadeInfCad == 0)
    return;
  const auto& i = ret.InfCad.front();
  r.SetValue("Nome", i.xNome);
  r.SetValue("Fantasia", i.xFant);
  r.SetValue("IE", i.IE);
  r.SetInteger("CNAE", i.CNAE);
  r.SetValue("IEUnica", i.IEUnica);
  r.SetValue("IEAtual", i.IEAtual);
  r.SetValue("Logradouro", i.xLgr);
  r.SetValue("Numero", i.nro);
  r.SetValue("Complemento", i.xCpl);
  r.SetValue("Bairro", i.xBairro);
  r.SetInteger("CodigoCidade", i.cMun);
  r.SetValue("Municipio", i.xMun);
  r.SetInteger("CEP", i.CEP);
  r.SetValue("Situacao", situacao(i.cSit));
  // The two credential indicators use different text tables.
  r.SetValue("IndCredNFe", texto_codigo(msg::k_cred_nfe, i.indCredNFe));
  r.SetValue("IndCredCTe", texto_codigo(msg::k_cred_cte_nfe, i.indCredCTe));
  r.SetValue("RegApur", i.xRegApur);
}

// The results go to the log only; nothing is set on the response.
void ConsultaCadastroCTe(TDispatcher& d, const TEntradaComando& e) {
  auto& c = d.CTe().WebServices().ConsultaCadastro;
  consultar_cadastro(c, e);
  const auto& ret = c.RetConsCad;
  // Each logged field is empty when the answer has no entry.
  const bool tem = ret.QuantidadeInfCad > 0;
  const auto& i = ret.InfCad.front();
  spdlog::info(std::string(msg::k_log_motivo) + ret.xMotivo);
  spdlog::info(std::string(msg::k_log_nome) + (tem ? i.xNome : ""));
  spdlog::info(std::string(msg::k_log_indcredcte) +
               (tem ? texto_codigo(msg::k_cred_cte_cte, i.indCredCTe) : ""));
  spdlog::info(std::string(msg::k_log_situacao) + (tem ? situacao(i.cSit) : ""));
}

void ConsultaNFe(TDispatcher& d, const TEntradaComando& e) {
  const std::string& argumento = e.Argumento(1);
  auto& ws = d.NFe().WebServices();
  // An access key is queried directly by its key characters; otherwise argument 1 is loaded as a
  // document.
  if (IsChaveAcesso(argumento)) {
    spdlog::info(msg::k_consultando_nfe + argumento);
    ws.ConsultarDocumentos(util::caracteres_chave(argumento));
  } else {
    const auto documento = CarregarDocumento(e, 1);
    // The collection is cleared so the loaded note is item 0.
    ws.NotasFiscais.Clear();
    ws.NotasFiscais.CarregarXml(documento->GetXml());
    const auto& nota = ws.NotasFiscais[0];
    spdlog::info(msg::k_consultando_nfe + std::to_string(nota.nNF) + msg::k_serie +
                 std::to_string(nota.serie));
    ws.ConsultarDocumentos({});
    // The file is named after the key the query reports, followed by -nfe.xml.
    ws.NotasFiscais.GravarXml(ws.Consulta.Chave() + "-nfe.xml");
  }
  campos_situacao(d.Response(), ws.Consulta);
}

void ConsultaMDFe(TDispatcher& d, const TEntradaComando& e) {
  const std::string& chave = e.Argumento(1);
  spdlog::info(msg::k_consultando_mdfe + chave);
  auto& c = d.MDFe().WebServices().Consulta;
  // The argument goes in as the key, without the access-key check ConsultaNFe makes.
  c.SetChave(chave);
  c.Processar();
  auto& r = d.Response();
  campos_situacao(r, c);
  // Each returned event becomes one value keyed by its sequence number, joining its date,
  // description and organ, state and municipality codes.
  for (const auto& ev : c.EventosRetornados) {
    r.SetValue(msg::k_evento + std::to_string(ev.nSeqEvento),
               std::string(msg::k_evento_data) + util::format_br_datetime(ev.dhEvento) + " " +
                   msg::k_evento_desc + dfe::ws::DescricaoTipoEvento(ev.tpEvento, ev.descEvento) +
                   " " + msg::k_evento_corgao + std::to_string(ev.cOrgao) + " " +
                   msg::k_evento_cuf + std::to_string(ev.cUF) + " " + msg::k_evento_cmun +
                   std::to_string(ev.cMun));
  }
}

// Reads the CT-e from the request body and queries it with digest checking off. Answers the
// service reply, the HTTP return, the document with events and the original XML, each in Base64.
void ConsultaCTeDocumento(TDispatcher& d, const TEntradaComando& e) {
  const TDocumentoFiscal documento = DocumentoDoCorpo(e.Corpo());
  auto& engine = d.CTe();
  consultar_cte_carregado(engine, documento.GetXml(), false);
  const auto& c = engine.WebServices().Consulta;
  auto& r = d.Response();
  campos_situacao(r, c);
  r.SetValue(msg::k_campo_retws, util::base64_encode(c.RespostaServico));
  r.SetValue(msg::k_campo_retornows, util::base64_encode(c.RetornoHttp));
  r.SetValue(msg::k_campo_retctedfe, util::base64_encode(c.DocumentoComEventos));
  r.SetValue(msg::k_campo_xml, util::base64_encode(engine.Conhecimentos().Item(0).XmlOriginal()));
}

void ConsultaCTe(TDispatcher& d, const TEntradaComando& e) {
  const std::string& argumento = e.Argumento(1);
  auto& engine = d.CTe();
  auto& c = engine.WebServices().Consulta;
  if (IsChaveAcesso(argumento)) {
    // A key is queried as given; ExtrairEventos is not set here, so it keeps whatever value
    // earlier calls left.
    c.SetChave(argumento);
    c.Processar();
  } else {
    const auto documento = CarregarDocumento(e, 1);
    // A loaded file keeps the engine's own digest setting, while the body-based command turns it
    // off.
    consultar_cte_carregado(engine, documento->GetXml(), engine.Configuracoes().Geral().ValidarDigest());
  }
  campos_situacao(d.Response(), c);
}

void ConsultaMDFeDocumento(TDispatcher& d, const TEntradaComando& e) {
  const TDocumentoFiscal documento = DocumentoDoCorpo(e.Corpo());
  auto& engine = d.MDFe();
  auto& manifestos = engine.Manifestos();
  manifestos.Limpar();
  manifestos.CarregarXml(documento.GetXml());
  // An XML without a manifest stops before any request.
  if (manifestos.Count() == 0)
    throw dfe::EMDFeException(msg::k_nenhum_mdfe_no_xml);
  const auto& mdfe = manifestos.Item(0).MDFe;
  spdlog::info(fmt::format(msg::k_consultando_mdfe_numero, mdfe.ide.nMDF, mdfe.infMDFe.Id));
  // Turned off for this query, and the setting stays off after the command returns.
  engine.Configuracoes().Geral().SetValidarDigest(false);
  auto& c = engine.WebServices().Consulta;
  c.SetChave(manifestos.Item(0).Chave());
  c.ExtrairEventos = false;
  c.Processar();
  auto& r = d.Response();
  campos_situacao(r, c);
  r.SetValue(msg::k_campo_xml, util::base64_encode(manifestos.Item(0).XmlOriginal()));
  // Each returned event is answered by its sequence number with its description only.
  for (const auto& ev : c.EventosRetornados)
    r.SetValue(msg::k_evento + std::to_string(ev.nSeqEvento),
               dfe::ws::DescricaoTipoEvento(ev.tpEvento, ev.descEvento));
}

} // namespace dispatcher
