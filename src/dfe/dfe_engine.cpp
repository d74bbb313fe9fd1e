/*
 * Implements the engine base that the model engines share: the configuration tree, the certificate
 * facade, XML file writing, save folders, the engine log and engine errors. SalvarArquivoXml and
 * SalvarArquivoXmlNovo both use preparar_arquivo_xml to pick the folder, strip markers and set the
 * declaration; they differ only in how the file is written. Both send failures to GerarErro, which
 * logs first and throws only when the log hook did not handle the line. MontarCaminho fills
 * OrdenacaoPath from the separation flags once and keeps it, and CaminhoEvento builds on it.
 * Inicializar must run before anything reads Configuracoes, because the tree pointer starts empty.
 */
#include "dfe/dfe_engine.hpp"

#include "dfe/gravar_arquivo.hpp"
#include "dfe/messages.hpp"
#include "util/cnpj.hpp"
#include "util/codepage.hpp"
#include "util/text.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace dfe {
namespace {

// Prepended to every text that does not already declare UTF-8.
constexpr std::string_view k_declaracao_utf8 = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// `xml` without a leading XML declaration (and the blanks after it).
std::string_view sem_declaracao(std::string_view xml) {
  // The trimmed view is used only to test and cut. With no declaration, or one that is never
  // closed, the untrimmed input comes back unchanged. Example: "  <?xml version=\"1.0\"?>\r\n<a/>"
  // gives "<a/>".
  std::string_view r = util::trim_view(xml);
  if (!r.starts_with("<?xml"))
    return xml;
  const auto fim = r.find("?>");
  if (fim == std::string_view::npos)
    return xml;
  r.remove_prefix(fim + 2);
  // Only CR, LF and space are skipped here, so a tab after the declaration stays in the body.
  while (!r.empty() && (r.front() == '\r' || r.front() == '\n' || r.front() == ' '))
    r.remove_prefix(1);
  return r;
}

// First `n` characters (code points) of a UTF-8 text.
std::string_view primeiros_caracteres(std::string_view s, std::size_t n) {
  // The loop relies on next_code_point moving pos past one code point. substr therefore gets a
  // byte count, so multi-byte characters are never cut in half. A text shorter than n is returned
  // whole.
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i)
    util::next_code_point(s, pos);
  return s.substr(0, pos);
}

// Appends one level with exactly one '/' before it. An empty level adds nothing, so an empty CNPJ
// or IE creates no empty folder. Example: "base/" plus "x" gives "base/x", and "" plus "x" gives
// "x".
void juntar(std::string& caminho, const std::string& nivel) {
  if (nivel.empty())
    return;
  if (!caminho.empty() && caminho.back() != '/')
    caminho.push_back('/');
  caminho += nivel;
}

// Zero-pads month and day: 3 gives "03", 12 gives "12".
std::string dois_digitos(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

} // namespace

// Lowercasing lets "ENCODING='UTF-8'" match. A declaration whose encoding lies past the first 50
// code points counts as not UTF-8 and gets replaced.
bool DeclaraUtf8(std::string_view xml) {
  const std::string inicio = util::lower_ascii(primeiros_caracteres(xml, 50));
  const auto enc = inicio.find("encoding");
  return enc != std::string::npos && inicio.find("utf-8", enc) != std::string::npos;
}

TDFeEngine::TDFeEngine() : m_ssl(std::make_unique<TDFeSSL>()) {}

TDFeEngine::~TDFeEngine() = default;

void TDFeEngine::Inicializar(std::unique_ptr<TConfiguracoes> configuracoes) {
  m_configuracoes = std::move(configuracoes);
  // NamespaceDFe is virtual, so it is called here rather than in the constructor to reach the
  // model's override.
  m_ssl->SetNameSpaceURI(NamespaceDFe());
}

bool TDFeEngine::EmitirLog(const std::string& texto) {
  // Without a hook this stays false, so GerarErro always throws in that case.
  bool tratado = false;
  if (m_onGerarLog)
    m_onGerarLog(texto, tratado);
  else
    spdlog::debug(texto);
  return tratado;
}

void TDFeEngine::GerarErro(const std::string& mensagem, const std::exception* causa) {
  std::string texto = mensagem;
  if (causa)
    texto += "\r\n" + std::string(causa->what());
  // Only the log line gets the error prefix; the exception text does not.
  if (EmitirLog(msg::k_prefixo_erro_log + texto))
    return;
  throw EDFeException(texto);
}

namespace {
// The folder and the content SalvarArquivoXml writes for `nome` and `xml`.
struct ArquivoXml {
  fs::path caminho;
  std::string conteudo;
};

// The folder comes from nome's own directory part, else pasta, else PathSalvar. A name ending in a
// separator has no filename and is refused. The folder is created here, so filesystem errors
// surface inside the callers' try blocks.
ArquivoXml preparar_arquivo_xml(TDFeEngine& engine, const std::string& nome, const std::string& xml,
                                const std::string& pasta, ConteudoUtf8 utf8) {
  const fs::path caminho(nome);
  if (caminho.filename().empty())
    throw EDFeException(msg::k_nome_arquivo_nao_informado);
  std::string destino = caminho.parent_path().string();
  if (destino.empty())
    destino = pasta;
  if (destino.empty())
    destino = engine.Configuracoes().Arquivos().PathSalvar();
  destino = PathComSeparador(destino);

  // Markers are removed before the UTF-8 check, so they do not use up the 50-character window.
  const std::string texto = util::replace_all(xml, "<-><->", "");
  std::string conteudo;
  if (DeclaraUtf8(texto)) {
    conteudo = texto;
  } else {
    const std::string_view corpo = sem_declaracao(texto);
    // With sim the body bytes are kept as they are; otherwise util::to_utf8 converts them.
    conteudo = std::string(k_declaracao_utf8) +
               (utf8 == ConteudoUtf8::sim ? std::string(corpo) : util::to_utf8(corpo));
  }
  fs::create_directories(destino);
  return {fs::path(destino) / caminho.filename(), std::move(conteudo)};
}
} // namespace

bool TDFeEngine::SalvarArquivoXml(const std::string& nome, const std::string& xml,
                                  const std::string& pasta, ConteudoUtf8 utf8) {
  try {
    // Errors from preparation and from writing both land in the catch. When GerarErro returns
    // instead of throwing, the result is false.
    const ArquivoXml a = preparar_arquivo_xml(*this, nome, xml, pasta, utf8);
    GravarArquivoAtomico(a.caminho, a.conteudo);
    return true;
  } catch (const std::exception& e) {
    GerarErro(msg::k_erro_ao_salvar, &e);
    return false;
  }
}

int TDFeEngine::SalvarArquivoXmlNovo(const std::string& nome, const std::string& xml, const std::string& pasta,
                                     ConteudoUtf8 utf8, int primeiro) {
  try {
    const ArquivoXml a = preparar_arquivo_xml(*this, nome, xml, pasta, utf8);
    // The returned number comes straight from GravarArquivoNovo; FileFlush::none skips flushing
    // each file.
    return GravarArquivoNovo(a.caminho, a.conteudo, primeiro, util::FileFlush::none);
  } catch (const std::exception& e) {
    GerarErro(msg::k_erro_ao_salvar, &e);
    return 0;
  }
}

std::string TDFeEngine::MontarCaminho(const std::string& base, const std::string& literal,
                                      const std::string& cnpj, const std::string& ie,
                                      util::TDateTime data, const std::string& modeloDescr) {
  // This is a non-const reference because OrdenacaoPath may be filled below, and the filled order
  // stays for later calls.
  TArquivosConf& arquivos = Configuracoes().Arquivos();
  std::string caminho = util::trim(base);
  if (caminho.empty())
    caminho = arquivos.PathSalvar();

  auto& ordem = arquivos.OrdenacaoPath();
  // The levels are always added in CNPJ, IE, model, date, literal order. Once the list is
  // non-empty, later flag changes no longer affect it.
  if (ordem.empty()) {
    using O = TOrdenacaoPathItem;
    if (arquivos.SepararPorCNPJ())
      ordem.push_back(O::opCNPJ);
    if (arquivos.SepararPorIE())
      ordem.push_back(O::opIE);
    if (arquivos.SepararPorModelo())
      ordem.push_back(O::opModelo);
    if (arquivos.SepararPorAno() || arquivos.SepararPorMes() || arquivos.SepararPorDia())
      ordem.push_back(O::opData);
    if (arquivos.AdicionarLiteral())
      ordem.push_back(O::opLiteral);
  }

  for (const TOrdenacaoPathItem nivel : ordem) {
    switch (nivel) {
    case TOrdenacaoPathItem::opCNPJ:
      // TODO(crypto): fall back to the loaded certificate's CNPJ when `cnpj` is empty (#4).
      juntar(caminho, util::alfanumericos_maiusculos(cnpj));
      break;
    case TOrdenacaoPathItem::opIE:
      juntar(caminho, util::digits_of(ie));
      break;
    case TOrdenacaoPathItem::opModelo:
      juntar(caminho, modeloDescr.empty() ? NomeModeloDFe() : modeloDescr);
      break;
    case TOrdenacaoPathItem::opData: {
      // A zero data means the current time.
      const auto d = util::DecodeDateTime(data == 0 ? util::Now() : data);
      const std::string ano = std::to_string(d.year);
      if (arquivos.SepararPorAno())
        juntar(caminho, ano);
      // For year YYYY and month 3, Ano plus Mes gives "YYYY/03" and Mes alone gives "YYYY03". Dia
      // only counts together with Mes, so Dia without Mes adds no level.
      if (arquivos.SepararPorMes()) {
        juntar(caminho,
               arquivos.SepararPorAno() ? dois_digitos(d.month) : ano + dois_digitos(d.month));
        if (arquivos.SepararPorDia())
          juntar(caminho, dois_digitos(d.day));
      }
      break;
    }
    case TOrdenacaoPathItem::opLiteral: {
      // Trailing slashes are stripped only for the comparison, so a base already ending in the
      // literal, such as "x/Evento/", does not get "Evento" a second time.
      std::string atual = caminho;
      while (!atual.empty() && atual.back() == '/')
        atual.pop_back();
      if (!literal.empty() && !atual.ends_with(literal))
        juntar(caminho, literal);
      break;
    }
    }
  }

  // Callers append file or level names directly, relying on the trailing separator.
  caminho = PathComSeparador(caminho);
  fs::create_directories(caminho);
  return caminho;
}

std::string TDFeEngine::CaminhoEvento(const std::string& tipoEvento, const std::string& cnpj,
                                      const std::string& ie, util::TDateTime data) {
  const TArquivosConf& arquivos = Configuracoes().Arquivos();
  // An empty PathEvento falls back to PathSalvar inside MontarCaminho.
  std::string caminho = MontarCaminho(arquivos.PathEvento(), "Evento", cnpj, ie, data, "");
  if (arquivos.AdicionarLiteral() && !tipoEvento.empty()) {
    // tipoEvento is appended directly because MontarCaminho's result already ends with a
    // separator.
    caminho = PathComSeparador(caminho + tipoEvento);
    fs::create_directories(caminho);
  }
  return caminho;
}

std::string TDFeEngine::ArquivoSchema(const std::string& nome, double& versao) {
  // The schema list gets the folder on each call, so a changed PathSchemas setting takes effect
  // right away.
  return m_schemas.ArquivoSchema(Configuracoes().Arquivos().PathSchemas(), nome, versao);
}

} // namespace dfe
