/*
 * Builds, reads, signs, validates, names and saves MDF-e documents, one Manifesto per document,
 * with TManifestos owning them through unique_ptr. Each Manifesto binds a model to a writer and a
 * reader and keeps the current XML text; SetXmlOriginal is the only place that text is replaced,
 * and it resets the signed and validated state with it. The usual order is LerXml or filling the
 * model, then GerarXml, Assinar, Validar and GravarXml. Items are created by
 * TManifestos::Adicionar and hold a reference to its DAMDFE pointer, so a component attached later
 * reaches items already loaded, and an item must not outlive its collection.
 */
#include "dfe/mdfe/manifestos.hpp"

#include "dfe/cstat.hpp"
#include "dfe/documento_assinado.hpp"
#include "dfe/mdfe/messages_manifestos.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"
#include "util/text_search.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dfe::mdfe {
namespace {

// clang-format off
constexpr TModalSchema k_modais[] = {
  {"rodo",   "mdfeModalRodoviario"},
  {"aereo",  "mdfeModalAereo"},
  {"aquav",  "mdfeModalAquaviario"},
  {"ferrov", "mdfeModalFerroviario"},
};
// clang-format on

} // namespace

// --- Manifesto ------------------------------------------------------------

Manifesto::Manifesto(TMDFeEngine& engine, IDAMDFE* const& damdfe)
    : m_engine(engine), m_damdfe(damdfe) {
  // The defaults are taken from the configuration once, at construction; later configuration
  // changes do not reach a model already built.
  const TConfiguracoesMDFe& conf = engine.Configuracoes();
  MDFe.ide.mod = "58";
  // Only ve300 gives 3.00; any other VersaoDF gives 1.00. Validar also uses this number to pick
  // the schema file, for example "_v3.00.xsd".
  MDFe.infMDFe.versao = conf.Geral().VersaoDF() == TVersaoMDFe::ve300 ? 3.00 : 1.00;
  MDFe.ide.verProc = "VarnelMDFe";
  MDFe.ide.tpAmb = conf.WebServices().Ambiente();
  MDFe.ide.tpEmis = conf.Geral().FormaEmissao();
}

// Converts to UTF-8, then hands the result to the rvalue overload so there is a single place that
// sets the text and its flags.
void Manifesto::SetXmlOriginal(std::string_view xml) { SetXmlOriginal(xml::ConverterParaUtf8(xml)); }

void Manifesto::SetXmlOriginal(std::string&& utf8) {
  m_xmlOriginal = std::move(utf8);
  // A case-insensitive search, so both "<signature" and "<Signature" mark the text as signed.
  m_assinado = util::contains_ci(m_xmlOriginal, "<signature");
  // Any new text drops the signing record and the validation result, so Assinar and Validar cannot
  // take their shortcuts on it.
  m_assinado_com.clear();
  m_validado = false;
}

bool Manifesto::LerXml(std::string_view xml) {
  // The text is stored before it is read, so XmlOriginal holds it even when the reader returns
  // false.
  SetXmlOriginal(xml);
  return Reader.LerXml(m_xmlOriginal);
}

bool Manifesto::LerXml(std::string&& xml) {
  SetXmlOriginal(xml::ConverterParaUtf8(std::move(xml)));
  return Reader.LerXml(m_xmlOriginal);
}

std::string Manifesto::GerarXml() {
  // Kept so that a key changed by the writer can be detected after it runs.
  const std::string id_anterior = MDFe.infMDFe.Id;
  const TConfiguracoesMDFe& conf = m_engine.Configuracoes();
  // The options are copied on every call, so configuration changes made since the last generation
  // take effect.
  auto& opcoes = Writer.Gerador.Opcoes;
  opcoes.FormatoAlerta = conf.Geral().FormatoAlerta();
  opcoes.RetirarAcentos = conf.Geral().RetirarAcentos();
  opcoes.RetirarEspacos = conf.Geral().RetirarEspacos();
  opcoes.IdentarXML = conf.Geral().IdentarXML();
  // Converts between the two enumerations by numeric value, so their members must keep the same
  // order.
  Writer.TimeZoneConf.ModoDeteccao =
      static_cast<xml::TModoFuso>(static_cast<int>(conf.WebServices().TimeZoneConf().ModoDeteccao));
  Writer.TimeZoneConf.TimeZoneStr = conf.WebServices().TimeZoneConf().TimeZoneStr;
  Writer.IdCSRT = conf.RespTec().IdCSRT;
  Writer.CSRT = conf.RespTec().CSRT;
  Writer.GerarXml();
  // Regenerated text counts as a new text and clears the signing record and the validation flag.
  SetXmlOriginal(Writer.Xml());
  // Runs only when a name was already set. Example: NomeArquivo "/x/old.xml" and a new key K give
  // "/x/K-mdfe.xml". A bare name has an empty folder, so the engine's folder is used instead.
  if (!NomeArquivo.empty() && MDFe.infMDFe.Id != id_anterior)
    NomeArquivo =
        NomeArquivoCompleto("", std::filesystem::path(NomeArquivo).parent_path().string());
  // The alerts are rebuilt from scratch on each run, one per line, each ending in CRLF.
  Alertas.clear();
  for (const auto& a : Writer.Gerador.ListaDeAlertas)
    Alertas += a + "\r\n";
  return m_xmlOriginal;
}

const std::string& Manifesto::XmlAssinadoAtual() const {
  // A static empty string keeps the returned reference valid while the document is unsigned.
  static const std::string vazio;
  return m_assinado ? m_xmlOriginal : vazio;
}

const std::string& Manifesto::XmlAssinado() {
  if (!m_assinado)
    Assinar();
  return XmlAssinadoAtual();
}

void Manifesto::Assinar() {
  TDFeSSL& ssl = m_engine.SSL();
  ssl.ConferirCNPJCertificado(MDFe.emit.CNPJ);
  // The signer identity is taken before GerarXml, which would otherwise clear the record it is
  // compared with.
  const std::string assinante = AssinanteAtual(ssl);
  // Moved out because the GerarXml below resets m_assinado_com through SetXmlOriginal. These
  // copies let the early return restore it.
  const std::string assinado_com = std::move(m_assinado_com);
  const bool validado = m_validado;
  // The earlier text is kept only when a signing record exists. With none, "anterior" stays empty
  // and the shortcut cannot match.
  const std::string anterior = assinado_com.empty() ? std::string() : m_xmlOriginal;
  // What is signed is always the writer's output for the current model.
  const std::string xml = xml::ConverterParaUtf8(GerarXml());
  // The shortcut needs a known signer, the same certificate and byte-identical regenerated text.
  // Otherwise the document is signed again.
  if (!assinante.empty() && assinado_com == assinante && xml == anterior) {
    // Signed (and saved) already, with this certificate, from this model.
    m_assinado_com = assinado_com;
    m_validado = validado;
    return;
  }
  SetXmlOriginal(ssl.Assinar(xml, "MDFe", "infMDFe"));
  // The signature values go back into the model so that the writer can reproduce the signature
  // when it regenerates below.
  LerAssinatura(m_xmlOriginal, MDFe.signature);
  MDFe.infMDFeSupl.qrCodMDFe =
      m_engine.UrlQRCode(MDFe.ide.cUF, MDFe.ide.tpAmb, MDFe.infMDFe.Id, MDFe.ide.tpEmis);
  // The writer now adds infMDFeSupl and rebuilds the signature from the values
  // read back; the signature covers infMDFe only and stays valid.
  GerarXml();
  const TConfiguracoesMDFe& conf = m_engine.Configuracoes();
  bool salvo = true; // a failure a log hook handled is tried again next time
  if (conf.Arquivos().Salvar() && !conf.Arquivos().SalvarApenasMDFeProcessados()) {
    const std::string destino = NomeArquivo.empty() ? NomeArquivoCompleto() : NomeArquivo;
    // A destination that already holds an mdfeProc is not overwritten by the merely signed text.
    if (!ArquivoProcessado(destino, "mdfeProc"))
      salvo = m_engine.SalvarArquivoXml(destino, m_xmlOriginal, {}, ConteudoUtf8::sim);
  }
  // The signer is recorded only after a successful save, or when no save applies. A later Assinar
  // with the same certificate and an unchanged model then returns early.
  if (salvo)
    m_assinado_com = AssinanteAtual(ssl);
}

void Manifesto::Validar() {
  // Set only by a passing run or by Assinar's shortcut restore. Any new XmlOriginal clears it.
  if (m_validado)
    return;
  const std::string& texto = m_xmlOriginal;
  const std::string ns = m_engine.NamespaceDFe();
  // Extracts the MDFe element in the engine's namespace. An empty result means no such element,
  // and validation stops by throwing.
  const std::string documento = ExtrairDocumento(texto, "MDFe", ns);
  if (documento.empty())
    falha_validacao(msg::k_falha_dados, msg::k_nao_encontrada);

  TDFeSSL& ssl = m_engine.SSL();
  // The modal part is located through the k_modais table. Its schema name then builds the file
  // name, for example PathSchemas + "mdfeModalRodoviario_v3.00.xsd" for version 3.00 ("{:.2f}").
  const TTextoModal modal = ExtrairModal(texto, ns, k_modais);
  if (modal.schema.empty())
    falha_validacao(msg::k_falha_modal, msg::k_modal_nao_identificado);
  const std::string arquivo = m_engine.Configuracoes().Arquivos().PathSchemas() +
                              std::string(modal.schema) +
                              fmt::format("_v{:.2f}.xsd", MDFe.infMDFe.versao);
  if (const auto r = ssl.Validar(modal.texto, arquivo); !r.ok)
    falha_validacao(msg::k_falha_modal, r.errors);

  double versao = MDFe.infMDFe.versao;
  const std::string esquema = m_engine.ArquivoSchema("MDFe", versao);
  // The modal is checked first, so a modal error is reported even when the whole document would
  // also fail.
  if (const auto r = ssl.Validar(documento, esquema); !r.ok)
    falha_validacao(msg::k_falha_dados, r.errors);
  // Reached only when both checks pass, because falha_validacao always throws.
  m_validado = true;
}

void Manifesto::falha_validacao(const char* prefixo, const std::string& mensagem) {
  // The short text is the prefix, nMDF, a CRLF and the generator alerts. The complete text adds a
  // CRLF and the validator's messages.
  ErroValidacao = prefixo + std::to_string(MDFe.ide.nMDF) + "\r\n" + Alertas;
  ErroValidacaoCompleto = ErroValidacao + "\r\n" + mensagem;
  throw EMDFeException(m_engine.Configuracoes().Geral().ExibirErroSchema() ? ErroValidacaoCompleto
                                                                           : ErroValidacao);
}

std::string Manifesto::NomeArquivoCompleto(const std::string& nome, const std::string& pasta) {
  std::string arquivo = nome;
  if (arquivo.empty()) {
    // A key is required only when no name is given, since the default name is built from it.
    if (Chave().empty())
      throw EMDFeException(msg::k_id_invalido);
    arquivo = Chave() + "-mdfe.xml";
  }
  // A name that carries any folder part is returned as is, and `pasta` is ignored.
  if (std::filesystem::path(arquivo).has_parent_path())
    return arquivo;
  std::string folder = pasta;
  if (folder.empty()) {
    const TConfiguracoesMDFe& conf = m_engine.Configuracoes();
    // Passes 0 unless EmissaoPathMDFe is on, leaving the date choice to CaminhoMDFe. The CPF is
    // used when the emitter has no CNPJ.
    const util::TDateTime data = conf.Arquivos().EmissaoPathMDFe() ? MDFe.ide.dhEmi.valor : 0;
    folder = m_engine.CaminhoMDFe(data, MDFe.emit.CNPJ.empty() ? MDFe.emit.CPF : MDFe.emit.CNPJ,
                                  MDFe.emit.IE);
  } else if (folder.back() != '/') {
    folder += '/';
  }
  return folder + arquivo;
}

bool Manifesto::GravarXml(const std::string& nome, const std::string& pasta) {
  // Generates only when there is no text yet, so a signed text is saved as it stands.
  if (m_xmlOriginal.empty())
    GerarXml();
  NomeArquivo = NomeArquivoCompleto(nome, pasta);
  return m_engine.SalvarArquivoXml(NomeArquivo, m_xmlOriginal, {}, ConteudoUtf8::sim);
}

std::string Manifesto::Chave() const {
  return util::trim(util::caracteres_chave(MDFe.infMDFe.Id));
}

bool Manifesto::Confirmado() const {
  return cstat_confirmado(MDFe.procMDFe.cStat);
}

bool Manifesto::Processado() const {
  return cstat_processado(MDFe.procMDFe.cStat);
}

void Manifesto::Imprimir() const {
  if (!m_damdfe)
    throw EMDFeException(msg::k_sem_damdfe);
  m_damdfe->ImprimirDAMDFE(MDFe);
}

// --- TManifestos ----------------------------------------------------------

TManifestos::TManifestos(TMDFeEngine& engine) : m_engine(engine) {}

Manifesto& TManifestos::Adicionar() {
  // DAMDFE is passed as the member itself, which the item keeps by reference.
  m_itens.push_back(std::make_unique<Manifesto>(m_engine, DAMDFE));
  return *m_itens.back();
}

bool TManifestos::CarregarXml(std::string_view xml, bool gerar) {
  // Each document is handed over, so that its text is not held twice.
  for (std::string& documento : xml::DividirDocumentos(xml, "MDFe", {"</mdfeProc>", "</procMDFe>"})) {
    Manifesto& item = Adicionar();
    item.LerXml(std::move(documento));
    if (gerar)
      item.GerarXml();
  }
  // Counts items already present too, so this is true even when `xml` added nothing.
  return !m_itens.empty();
}

bool TManifestos::CarregarFluxo(std::istream& fluxo, bool gerar) {
  // Clears error and EOF flags and rewinds, so the whole stream is read even after an earlier
  // read.
  fluxo.clear();
  fluxo.seekg(0);
  std::ostringstream texto;
  texto << fluxo.rdbuf();
  return CarregarXml(texto.str(), gerar);
}

bool TManifestos::CarregarArquivo(const std::string& caminho, bool gerar) {
  // Binary mode keeps the bytes unchanged; UTF-8 conversion happens later in LerXml.
  std::ifstream in(caminho, std::ios::binary);
  if (!in)
    throw EMDFeException(msg::k_arquivo_nao_encontrado + caminho);
  std::ostringstream texto;
  texto << in.rdbuf();
  // The count before loading marks where the new items start, so only they are tagged with the
  // path and the result shows whether any were added.
  const std::size_t antes = m_itens.size();
  CarregarXml(texto.str(), gerar);
  for (std::size_t i = antes; i < m_itens.size(); ++i)
    m_itens[i]->NomeArquivo = caminho;
  return m_itens.size() > antes;
}

void TManifestos::AssinarTodos() {
  // A throw stops the loop; items before it stay signed.
  for (auto& item : m_itens)
    item->Assinar();
}

void TManifestos::ValidarTodos() {
  for (auto& item : m_itens)
    item->Validar();
}

void TManifestos::ImprimirPdf() const {
  if (!DAMDFE)
    throw EMDFeException(msg::k_sem_damdfe);
  DAMDFE->ImprimirDAMDFEPDF(*this);
}

} // namespace dfe::mdfe
