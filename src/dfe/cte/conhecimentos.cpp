/*
 * Holds the CT-e document objects and the list that owns them. A Conhecimento keeps the model CTe
 * and its current XML text. For that text it tracks three things: whether it is signed, judged by
 * a "<signature" search; which certificate it was signed and saved with; and whether it passed
 * validation. Every text change goes through SetXmlOriginal, which resets the last two. GerarXml
 * rebuilds the text from the model, Assinar signs and saves it, Validar checks it against the
 * schemas, and the rule checks read the model. TConhecimentos splits loaded text into documents
 * and runs the per-document steps on each in turn.
 */
#include "dfe/cte/conhecimentos.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/model/cte_leiaute.hpp"
#include "dfe/cte/messages_conhecimentos.hpp"
#include "dfe/cstat.hpp"
#include "dfe/documento_assinado.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"
#include "util/text_search.hpp"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dfe::cte {
namespace {

// Text that does not parse as an integer gives 0, and that 0 is passed on as the code.
int codigo_int(std::string_view codigo) {
  long long v = 0;
  return util::parse_int(codigo, v) ? static_cast<int>(v) : 0;
}

// clang-format off
constexpr TModalSchema k_modais[] = {
  {"rodo",       "cteModalRodoviario"},
  {"rodoOS",     "cteModalRodoviarioOS"},
  {"aereo",      "cteModalAereo"},
  {"aquav",      "cteModalAquaviario"},
  {"duto",       "cteModalDutoviario"},
  {"ferrov",     "cteModalFerroviario"},
  {"multimodal", "cteMultiModal"},
};
// clang-format on

} // namespace

// --- Conhecimento ------------------------------------------------------------

Conhecimento::Conhecimento(TCTeEngine& engine, IDACTE* const& dacte)
    : m_engine(engine), m_dacte(dacte) {
  // Defaults are copied from the configuration at construction, so later configuration changes do
  // not reach documents that already exist.
  const TConfiguracoesCTe& conf = engine.Configuracoes();
  DeCodigo(std::to_string(conf.Geral().ModeloDFCodigo()), CTe.ide.mod);
  const TVersaoCTe versao = conf.Geral().VersaoDF();
  // Any version other than 4.00 or 3.00 falls back to 2.00.
  CTe.infCte.versao = versao == TVersaoCTe::ve400 ? 4.00 : versao == TVersaoCTe::ve300 ? 3.00 : 2.00;
  CTe.ide.tpCTe = TTipoCTe::tcNormal;
  CTe.ide.verProc = "VarnelCTe";
  CTe.ide.tpAmb = conf.WebServices().Ambiente();
  CTe.ide.tpEmis = conf.Geral().FormaEmissao();
}

// Converts to UTF-8 and forwards to the rvalue overload, which every text change passes through.
void Conhecimento::SetXmlOriginal(std::string_view xml) { SetXmlOriginal(xml::ConverterParaUtf8(xml)); }

void Conhecimento::SetXmlOriginal(std::string&& utf8) {
  m_xmlOriginal = std::move(utf8);
  // The case-insensitive search covers the whole text, so any "<signature" tag in it marks the
  // document as signed.
  m_assinado = util::contains_ci(m_xmlOriginal, "<signature");
  // A new text clears the recorded signer and the validation flag, so Assinar and Validar redo
  // their work on their next call.
  m_assinado_com.clear();
  m_validado = false;
}

bool Conhecimento::LerXml(std::string_view xml) {
  SetXmlOriginal(xml);
  // The reader parses the stored UTF-8 text, not the caller's raw input.
  return Reader.LerXml(m_xmlOriginal);
}

bool Conhecimento::LerXml(std::string&& xml) {
  SetXmlOriginal(xml::ConverterParaUtf8(std::move(xml)));
  return Reader.LerXml(m_xmlOriginal);
}

std::string Conhecimento::GerarXml() {
  // The Id from before writing is kept so a key change can be detected. When the regenerated Id
  // differs, the remembered file name is renamed to the new key in the same folder.
  const std::string id_anterior = CTe.infCte.Id;
  const TConfiguracoesCTe& conf = m_engine.Configuracoes();
  auto& opcoes = Writer.Gerador.Opcoes;
  opcoes.FormatoAlerta = conf.Geral().FormatoAlerta();
  opcoes.RetirarAcentos = conf.Geral().RetirarAcentos();
  opcoes.RetirarEspacos = conf.Geral().RetirarEspacos();
  opcoes.IdentarXML = conf.Geral().IdentarXML();
  Writer.TimeZoneConf.ModoDeteccao =
      static_cast<xml::TModoFuso>(static_cast<int>(conf.WebServices().TimeZoneConf().ModoDeteccao));
  Writer.TimeZoneConf.TimeZoneStr = conf.WebServices().TimeZoneConf().TimeZoneStr;
  Writer.IdCSRT = conf.RespTec().IdCSRT;
  Writer.CSRT = conf.RespTec().CSRT;
  Writer.GerarXml();
  SetXmlOriginal(Writer.Xml());
  // Example: NomeArquivo "/x/OLD-cte.xml" with new key K becomes "/x/K-cte.xml", because the
  // folder "/x" gets a trailing '/' appended.
  if (!NomeArquivo.empty() && CTe.infCte.Id != id_anterior)
    NomeArquivo =
        NomeArquivoCompleto("", std::filesystem::path(NomeArquivo).parent_path().string());
  // Alerts are rebuilt from this run only, one per CR LF line; falha_validacao later appends them
  // to its message.
  Alertas.clear();
  for (const auto& a : Writer.Gerador.ListaDeAlertas)
    Alertas += a + "\r\n";
  return m_xmlOriginal;
}

const std::string& Conhecimento::XmlAssinadoAtual() const {
  static const std::string vazio;
  // When the document is unsigned, a reference to a static empty string is returned, so the caller
  // still receives a valid reference.
  return m_assinado ? m_xmlOriginal : vazio;
}

const std::string& Conhecimento::XmlAssinado() {
  if (!m_assinado)
    Assinar();
  return XmlAssinadoAtual();
}

void Conhecimento::Assinar() {
  TDFeSSL& ssl = m_engine.SSL();
  // This check runs before anything is regenerated or signed, so a throw here leaves the text and
  // the signing state as they were.
  ssl.ConferirCNPJCertificado(CTe.emit.CNPJ);
  const std::string assinante = AssinanteAtual(ssl);
  // The recorded signer and validation flag are taken out before GerarXml, because GerarXml goes
  // through SetXmlOriginal, which clears both.
  const std::string assinado_com = std::move(m_assinado_com);
  const bool validado = m_validado;
  // The previous text is kept only when a signer was recorded; without a record, the skip test
  // below cannot pass.
  const std::string anterior = assinado_com.empty() ? std::string() : m_xmlOriginal;
  // What is signed is always the writer's output for the current model.
  const std::string xml = xml::ConverterParaUtf8(GerarXml());
  // Signing is skipped only when a certificate is named, it matches the recorded signer, and
  // regeneration gave byte-identical text. In that case the taken-out state is put back unchanged.
  if (!assinante.empty() && assinado_com == assinante && xml == anterior) {
    // Signed (and saved) already, with this certificate, from this model.
    m_assinado_com = assinado_com;
    m_validado = validado;
    return;
  }
  const TLeiauteCTe& leiaute = LeiauteCTe(CTe);
  SetXmlOriginal(ssl.Assinar(xml, std::string(leiaute.raiz), "infCte"));
  // The signature is read back into the model so that the second GerarXml writes it out again;
  // without this step the regenerated text would lose it.
  LerAssinatura(m_xmlOriginal, CTe.signature);
  // The QR code is built from the signed document's Id and stored in the model, where the second
  // GerarXml emits it.
  CTe.infCTeSupl.qrCodCTe =
      m_engine.UrlQRCode(CTe.ide.cUF, CTe.ide.tpAmb, CTe.infCte.Id, CTe.ide.tpEmis, VersaoLeiaute(CTe));
  // The writer now adds infCTeSupl and rebuilds the signature from the values
  // read back; the signature covers infCte only and stays valid.
  GerarXml();
  const TConfiguracoesCTe& conf = m_engine.Configuracoes();
  bool salvo = true; // a failure a log hook handled is tried again next time
  // A file is saved on signing only when saving is on and not limited to processed CT-e. If
  // ArquivoProcessado reports the destination as processed, nothing is written and salvo stays
  // true.
  if (conf.Arquivos().Salvar() && !conf.Arquivos().SalvarApenasCTeProcessados()) {
    const std::string destino = NomeArquivo.empty() ? NomeArquivoCompleto() : NomeArquivo;
    if (!ArquivoProcessado(destino, leiaute.proc))
      salvo = m_engine.SalvarArquivoXml(destino, m_xmlOriginal, {}, ConteudoUtf8::sim);
  }
  // The signer is recorded only when no save failed, so after a failed save the next Assinar signs
  // and tries the save again.
  if (salvo)
    m_assinado_com = AssinanteAtual(ssl);
}

void Conhecimento::Validar() {
  // The validation result is kept until the text changes.
  if (m_validado)
    return;
  const std::string& texto = m_xmlOriginal;
  const std::string ns = m_engine.NamespaceDFe();
  const TVersaoCTe versao_leiaute = VersaoLeiaute(CTe);
  const TTipoDocumentoCTe tipo = TipoDocumentoCTe(CTe);
  const std::string raiz(LeiauteCTe(versao_leiaute, tipo).raiz);
  const std::string documento = ExtrairDocumento(texto, raiz, ns);
  if (documento.empty())
    falha_validacao(msg::k_falha_dados, raiz + msg::k_nao_encontrada);

  TDFeSSL& ssl = m_engine.SSL();
  // The main schema leaves infModal open. Normal and substitute CT-e (and in
  // 4.00 the CT-e Simplificado) must carry a modal; a 4.00 CT-e OS may; the
  // other documents carry none to check.
  const bool normal = CTe.ide.tpCTe == TTipoCTe::tcNormal || CTe.ide.tpCTe == TTipoCTe::tcSubstituto;
  const bool v400 = versao_leiaute == TVersaoCTe::ve400;
  // Example: a 4.00 CT-e OS gives exige_modal false and aceita_modal true, so its modal is checked
  // only when one is found. A 3.00 CT-e OS skips the modal check entirely.
  const bool exige_modal = (tipo == TTipoDocumentoCTe::tdCTe && normal) || (v400 && tipo == TTipoDocumentoCTe::tdCTeSimp);
  const bool aceita_modal = exige_modal || (v400 && tipo == TTipoDocumentoCTe::tdCTeOS);
  if (aceita_modal) {
    const TTextoModal modal = ExtrairModal(texto, ns, k_modais);
    if (modal.schema.empty() && exige_modal)
      falha_validacao(msg::k_falha_modal, msg::k_modal_nao_identificado);
    if (!modal.schema.empty()) {
      // Example: PathSchemas() + "cteModalRodoviario" + "_v4.00.xsd" for version 4.00. Nothing is
      // inserted between the parts, so PathSchemas must end with its own separator.
      const std::string arquivo = m_engine.Configuracoes().Arquivos().PathSchemas() +
                                  std::string(modal.schema) +
                                  fmt::format("_v{:.2f}.xsd", CTe.infCte.versao);
      if (const auto r = ssl.Validar(modal.texto, arquivo); !r.ok)
        falha_validacao(msg::k_falha_modal, r.errors);
    }
  }
  double versao = CTe.infCte.versao;
  // The main schema is checked after the modal, so a modal error is reported first.
  const std::string arquivo = m_engine.ArquivoSchema(raiz, versao);
  if (const auto r = ssl.Validar(documento, arquivo); !r.ok)
    falha_validacao(msg::k_falha_dados, r.errors);
  // This is set only after every check passed; falha_validacao always throws, so any failure
  // leaves the flag false.
  m_validado = true;
}

namespace {

// Whether `chave` is a well-formed access key of 44 characters with its
// check digit (letters of an alphanumeric CNPJ included).
bool chave_valida(const std::string& chave) { return chave.size() == 44 && ChaveAcessoValida(chave); }

// The value of query parameter `nome` of `url`; `achou` says whether it is there.
std::string parametro(std::string_view url, std::string_view nome, bool& achou) {
  achou = false;
  const auto q = url.find('?');
  // Only the text after the first '?' is searched; a URL without '?' has no parameters.
  if (q == std::string_view::npos) return {};
  std::string_view resto = url.substr(q + 1);
  while (!resto.empty()) {
    const auto amp = resto.find('&');
    const std::string_view par = resto.substr(0, amp);
    const auto igual = par.find('=');
    // Names are compared exactly, and the first pair with the name wins. Example:
    // "u?a=1&sign&chCTe=K" yields "K" for chCTe, and for sign it yields an empty value with achou
    // true.
    if (par.substr(0, igual) == nome) {
      achou = true;
      return igual == std::string_view::npos ? std::string{} : std::string(par.substr(igual + 1));
    }
    if (amp == std::string_view::npos) break;
    resto = resto.substr(amp + 1);
  }
  return {};
}

// Two amounts count as different only when they are more than 0.005 apart, so sums of rounded
// values within half a cent pass.
bool difere(double a, double b) { return std::fabs(a - b) > 0.005; }

} // namespace

// Returns the 4.00 rule failures as CR LF lines. It returns an empty string for other layouts or
// when every rule holds, and it never throws.
std::string Conhecimento::RegrasDocumento400() const {
  if (VersaoLeiaute(CTe) != TVersaoCTe::ve400) return {};
  std::string erros;
  const auto erro = [&erros](const char* texto, const std::string& detalhe = {}) {
    erros += texto;
    // Example: erro(k_regra_843, key) appends the rule text, k_chave_do_documento, the key, "]"
    // and CR LF.
    if (!detalhe.empty()) erros += msg::k_chave_do_documento + detalhe + "]";
    erros += "\r\n";
  };
  const TIde& ide = CTe.ide;

  // QR code: present, naming this document, with sign only in EPEC and FS-DA.
  const std::string qr = util::trim(CTe.infCTeSupl.qrCodCTe);
  if (qr.empty()) {
    erro(msg::k_regra_850);
  } else {
    bool achou = false;
    // A missing chCTe gives an empty value, which fails unless the Id has no key characters
    // either.
    if (parametro(qr, "chCTe", achou) != util::caracteres_chave(CTe.infCte.Id)) erro(msg::k_regra_852);
    // This call is made only for achou: sign's value is ignored, and its presence alone decides
    // rules 853 and 854.
    parametro(qr, "sign", achou);
    const bool contingencia = ide.tpEmis == TTipoEmissao::teDPEC || ide.tpEmis == TTipoEmissao::teFSDA;
    if (contingencia && !achou) erro(msg::k_regra_853);
    if (!contingencia && achou) erro(msg::k_regra_854);
  }

  // Homologation: every party named with the literal.
  if (ide.tpAmb == TTipoAmbiente::taHomologacao) {
    // Only parties present in the model are checked; an absent party raises nothing.
    if (CTe.rem && CTe.rem->xNome != msg::k_nome_homologacao) erro(msg::k_regra_646);
    if (CTe.exped && CTe.exped->xNome != msg::k_nome_homologacao) erro(msg::k_regra_647);
    if (CTe.receb && CTe.receb->xNome != msg::k_nome_homologacao) erro(msg::k_regra_648);
    if (CTe.dest && CTe.dest->xNome != msg::k_nome_homologacao) erro(msg::k_regra_649);
  }

  // Keys of the referenced documents.
  if (CTe.infCTeNorm && CTe.infCTeNorm->infDoc)
    for (const auto& nfe : CTe.infCTeNorm->infDoc->infNFe)
      if (!chave_valida(nfe.chave)) erro(msg::k_regra_843, nfe.chave);
  // Each bad key is reported on its own line with its value, so one document can list several 843
  // failures.
  for (const auto& det : CTe.det)
    for (const auto& nfe : det.infNFe)
      if (!chave_valida(nfe.chNFe)) erro(msg::k_regra_843, nfe.chNFe);
  for (const auto& comp : CTe.infCteComp)
    if (!chave_valida(comp.chCTe)) erro(msg::k_regra_849, comp.chCTe);
  if (CTe.infCTeNorm && CTe.infCTeNorm->infCteSub && !chave_valida(CTe.infCTeNorm->infCteSub->chCte))
    erro(msg::k_regra_847, CTe.infCTeNorm->infCteSub->chCte);
  // A substitute reference is checked in both places where the model can hold it.
  if (CTe.infCteSub && !chave_valida(CTe.infCteSub->chCte)) erro(msg::k_regra_847, CTe.infCteSub->chCte);

  // IBS/CBS totals: vIBS is the sum of the state and municipal parts, and
  // vTotDFe the service value plus IBS and CBS (or the service value alone).
  if (CTe.imp.IBSCBS && CTe.imp.IBSCBS->gIBSCBS) {
    const TCIBS& g = *CTe.imp.IBSCBS->gIBSCBS;
    if (difere(g.vIBS, g.gIBSUF.vIBSUF + g.gIBSMun.vIBSMun)) erro(msg::k_regra_vIBS);
    // The Simplificado keeps its totals in total; the other kinds keep them in vPrest and imp.
    const bool simp = TipoDocumentoCTe(CTe) == TTipoDocumentoCTe::tdCTeSimp;
    const double vTPrest = simp ? CTe.total.vTPrest : CTe.vPrest.vTPrest;
    const double vTotDFe = simp ? CTe.total.vTotDFe : CTe.imp.vTotDFe;
    // In the test year (2026) the IBS/CBS values are informative and not added.
    if (difere(vTotDFe, vTPrest + g.vIBS + g.gCBS.vCBS) && difere(vTotDFe, vTPrest)) erro(msg::k_regra_vTotDFe);
  }
  return erros;
}

// Stores a short and a full error text, then throws with the one the configuration selects; both
// texts stay on the object afterwards. Example: document 12 gives the prefix + "12", CR LF, then
// the alerts.
void Conhecimento::falha_validacao(const char* prefixo, const std::string& mensagem) {
  ErroValidacao = prefixo + std::to_string(CTe.ide.nCT) + "\r\n" + Alertas;
  ErroValidacaoCompleto = ErroValidacao + "\r\n" + mensagem;
  throw ECTeException(m_engine.Configuracoes().Geral().ExibirErroSchema() ? ErroValidacaoCompleto
                                                                          : ErroValidacao);
}

bool Conhecimento::ValidarRegrasNegocio() {
  const TConfiguracoesCTe& conf = m_engine.Configuracoes();
  const TIde& ide = CTe.ide;
  std::string erros;
  // The key's fields (the check digit aside) must be those of the document;
  // a numeric code of 0 is compared as written, never drawn.
  const std::string campos =
      GerarChaveAcesso(ide.cUF, ide.dhEmi, CTe.emit.CNPJ, ide.serie, ide.nCT,
                       codigo_int(Codigo(ide.tpEmis)), 1, codigo_int(Codigo(ide.mod)))
          .substr(0, 35) +
      util::pad_left(std::to_string(ide.cCT), 8).substr(0, 8);
  // An Id whose key is shorter than 43 characters is compared in full and fails.
  if (campos != Chave().substr(0, 43))
    erros += std::string(msg::k_regra_502) + "\r\n";
  if (!CodigoNumericoValido(ide.cCT, ide.nCT))
    erros += std::string(msg::k_regra_897) + "\r\n";
  if (ide.tpAmb != conf.WebServices().Ambiente())
    erros += std::string(msg::k_regra_252) + "\r\n";
  if (ide.serie > 889)
    erros += std::string(msg::k_regra_503) + "\r\n";
  // Integer division by 100000 keeps the leading two digits of a seven-digit municipality code,
  // for example 3550308 gives 35.
  if (CTe.emit.enderEmit.cMun / 100000 != conf.WebServices().UFCodigo())
    erros += std::string(msg::k_regra_226) + "\r\n";
  // Every failed rule is collected before returning. ErroRegrasNegocio is emptied on success, so
  // an earlier report does not linger.
  ErroRegrasNegocio =
      erros.empty() ? "" : msg::k_erro_regras + std::to_string(ide.nCT) + "\r\n" + erros;
  return erros.empty();
}

std::string Conhecimento::NomeArquivoCompleto(const std::string& nome, const std::string& pasta) {
  std::string arquivo = nome;
  // With no name, the key gives "<key>-cte.xml"; an empty key throws, because no name can be
  // built.
  if (arquivo.empty()) {
    if (Chave().empty())
      throw ECTeException(msg::k_id_invalido);
    arquivo = Chave() + "-cte.xml";
  }
  // A name that already has a folder part is returned as given, and pasta is ignored.
  if (std::filesystem::path(arquivo).has_parent_path())
    return arquivo;
  std::string folder = pasta;
  if (folder.empty()) {
    const TConfiguracoesCTe& conf = m_engine.Configuracoes();
    // The emission date shapes the folder only when folders by emission date are configured;
    // otherwise 0 is passed.
    const util::TDateTime data = conf.Arquivos().EmissaoPathCTe() ? CTe.ide.dhEmi.valor : 0;
    folder = m_engine.CaminhoCTe(data, CTe.emit.CNPJ, CTe.emit.IE, codigo_int(Codigo(CTe.ide.mod)));
  } else if (folder.back() != '/') {
    folder += '/';
  }
  return folder + arquivo;
}

bool Conhecimento::GravarXml(const std::string& nome, const std::string& pasta) {
  // Text is generated only when none exists yet, so a loaded or signed text is written as it
  // stands.
  if (m_xmlOriginal.empty())
    GerarXml();
  // The chosen path is remembered in NomeArquivo, which GerarXml renames and Assinar saves to.
  NomeArquivo = NomeArquivoCompleto(nome, pasta);
  return m_engine.SalvarArquivoXml(NomeArquivo, m_xmlOriginal, {}, ConteudoUtf8::sim);
}

std::string Conhecimento::Chave() const {
  return util::trim(util::caracteres_chave(CTe.infCte.Id));
}

bool Conhecimento::Confirmado() const {
  return cstat_confirmado(CTe.procCTe.cStat);
}

bool Conhecimento::Processado() const {
  return cstat_processado(CTe.procCTe.cStat);
}

void Conhecimento::Imprimir() const {
  if (!m_dacte)
    throw ECTeException(msg::k_sem_dacte);
  m_dacte->ImprimirDACTE(CTe);
}

// --- TConhecimentos ----------------------------------------------------------

TConhecimentos::TConhecimentos(TCTeEngine& engine) : m_engine(engine) {}

Conhecimento& TConhecimentos::Adicionar() {
  // Documents are held through unique_ptr, so the references this returns stay valid as the list
  // grows.
  m_itens.push_back(std::make_unique<Conhecimento>(m_engine, DACTE));
  return *m_itens.back();
}

bool TConhecimentos::CarregarXml(std::string_view xml, bool gerar) {
  // The default kind is CT-e. The first of OS, GTV-e and Simplificado whose 4.00 closing root tag
  // appears in the text replaces the root and wrappers, and splitting then uses that kind only.
  std::string raiz = "CTe";
  std::vector<std::string> wrappers = {"</cteProc>", "</procCTe>"};
  // The other kinds' roots and wrappers (and the older "proc" + root name).
  for (const TTipoDocumentoCTe tipo :
       {TTipoDocumentoCTe::tdCTeOS, TTipoDocumentoCTe::tdGTVe, TTipoDocumentoCTe::tdCTeSimp}) {
    const TLeiauteCTe& leiaute = LeiauteCTe(TVersaoCTe::ve400, tipo);
    if (xml.find("</" + std::string(leiaute.raiz) + ">") != std::string_view::npos) {
      raiz = leiaute.raiz;
      wrappers = {"</" + std::string(leiaute.proc) + ">", "</proc" + raiz + ">"};
      break;
    }
  }
  // Each document is handed over, so that its text is not held twice.
  for (std::string& documento : xml::DividirDocumentos(xml, raiz, wrappers)) {
    Conhecimento& item = Adicionar();
    item.LerXml(std::move(documento));
    // With gerar, the text read is replaced by the writer's output for the model that was read.
    if (gerar)
      item.GerarXml();
  }
  // The result is true whenever the list holds any document, including documents loaded before
  // this call.
  return !m_itens.empty();
}

bool TConhecimentos::CarregarFluxo(std::istream& fluxo, bool gerar) {
  // The state is cleared and the stream rewound, so the whole stream is read even after earlier
  // reads or EOF.
  fluxo.clear();
  fluxo.seekg(0);
  std::ostringstream texto;
  texto << fluxo.rdbuf();
  return CarregarXml(texto.str(), gerar);
}

bool TConhecimentos::CarregarArquivo(const std::string& caminho, bool gerar) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in)
    throw ECTeException(msg::k_arquivo_nao_encontrado + caminho);
  std::ostringstream texto;
  texto << in.rdbuf();
  const std::size_t antes = m_itens.size();
  CarregarXml(texto.str(), gerar);
  // Only this call's documents get the path; Assinar later saves to it unless GerarXml renames it.
  for (std::size_t i = antes; i < m_itens.size(); ++i)
    m_itens[i]->NomeArquivo = caminho;
  // The result counts only documents added by this call, unlike CarregarXml's result.
  return m_itens.size() > antes;
}

void TConhecimentos::AssinarTodos() {
  // A throw stops the loop: earlier documents stay signed, and later ones are not signed.
  for (auto& item : m_itens)
    item->Assinar();
}

void TConhecimentos::ValidarTodos() {
  for (auto& item : m_itens)
    item->Validar();
}

bool TConhecimentos::ValidarRegrasNegocio(std::string& erros) {
  // Every document is checked, and each failing report is followed by CR LF.
  erros.clear();
  for (auto& item : m_itens)
    if (!item->ValidarRegrasNegocio())
      erros += item->ErroRegrasNegocio + "\r\n";
  return erros.empty();
}

void TConhecimentos::ImprimirPdf() const {
  if (!DACTE)
    throw ECTeException(msg::k_sem_dacte);
  DACTE->ImprimirDACTEPDF(*this);
}

} // namespace dfe::cte
