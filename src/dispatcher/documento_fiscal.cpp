/*
 * Builds TDocumentoFiscal objects from a string, a stream, a request body or a file, and detects
 * the model from the text's Id attribute. File arguments take one of two routes. With no emitter
 * folder, any path is opened directly. Otherwise the argument is resolved lexically to components
 * below that folder and read through util::LerSemLinks, whose refusals become std::runtime_error
 * and whose failures become std::system_error. Stream and body input have their line ends
 * rewritten to CR LF, while string and file input keep their bytes. Access keys and CNPJ/CPF
 * arguments are also checked here.
 */
#include "dispatcher/documento_fiscal.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/dfe_exception.hpp"
#include "dispatcher/messages.hpp"
#include "util/arquivo_sem_links.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace dispatcher {
namespace {

// Whether `texto` holds id="<prefixo><digits>" (`prefixo` lower-case; the
// text compared without regard to ASCII case, and not copied).
bool tem_id(std::string_view texto, std::string_view prefixo) {
  // The pattern is entirely lower case, so each text character is lowered before comparing;
  // passing an upper-case prefix would make it never match.
  const std::string marca = "id=\"" + std::string(prefixo);
  const auto igual = [&](std::size_t pos) {
    for (std::size_t k = 0; k < marca.size(); ++k) {
      char c = texto[pos + k];
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
      if (c != marca[k])
        return false;
    }
    return true;
  };
  // Every start where the pattern fits is tried, and a match not followed by at least one digit
  // and a closing quote (id="cte" or id="cte12x") does not end the search.
  for (std::size_t pos = 0; pos + marca.size() <= texto.size(); ++pos) {
    if (!igual(pos))
      continue;
    std::size_t i = pos + marca.size();
    const std::size_t inicio = i;
    while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9')
      ++i;
    // The bound check guards the quote read when the digits run to the end of the text.
    if (i > inicio && i < texto.size() && texto[i] == '"')
      return true;
  }
  return false;
}

// Each CR, LF or CR LF ends a line, and every line gets CR LF, the last unterminated one included:
// "a" LF "b" gives "a" CR LF "b" CR LF, two lone CRs give two empty lines, and empty text stays
// empty.
std::string normalizar_linhas(std::string_view texto) {
  std::string r;
  r.reserve(texto.size() + texto.size() / 32 + 2);
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '\r' && texto[i] != '\n')
      continue;
    r.append(texto.substr(inicio, i - inicio)).append("\r\n");
    // Skips the LF of a CR LF pair, so that it does not end a second, empty line.
    if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
      ++i;
    inicio = i + 1;
  }
  if (inicio < texto.size())
    r.append(texto.substr(inicio)).append("\r\n");
  return r;
}

// The components of `argumento` below the emitter's folder `pasta` (a path
// from the working folder `raiz`, "/" separated): the argument as a path
// from the working folder or absolute when that lies inside the folder,
// else as a path from the folder itself. Empty when it leaves the folder.
std::vector<std::string> dentro_da_pasta(const std::string& raiz, const std::string& pasta,
                                         const std::string& argumento) {
  namespace fs = std::filesystem;
  // Paths are compared lexically only; symbolic links are left to LerSemLinks.
  const fs::path base = (fs::path(raiz) / pasta).lexically_normal();
  const fs::path dado(argumento);
  std::vector<fs::path> candidatos;
  candidatos.push_back((dado.is_absolute() ? dado : fs::path(raiz) / dado).lexically_normal());
  // A relative argument is tried from the working folder first, then from the emitter's folder.
  // With raiz "/srv" and pasta "xml/T1", "xml/T1/a.xml" matches the first try, while "a.xml" first
  // gives "../../a.xml" and then matches the second; both yield {"a.xml"}.
  if (!dado.is_absolute())
    candidatos.push_back((base / dado).lexically_normal());
  for (const fs::path& candidato : candidatos) {
    const fs::path relativo = candidato.lexically_relative(base);
    std::vector<std::string> partes;
    // An empty relative path means the candidate has no relation to the folder (another root), and
    // a ".." means it climbs out; both reject the candidate.
    bool fora = relativo.empty();
    for (const fs::path& parte : relativo) {
      if (parte == "..") fora = true;
      if (parte != "." && !parte.empty()) partes.push_back(parte.string());
    }
    // The folder itself normalises to ".", which leaves no parts, so naming it is refused as well.
    if (!fora && !partes.empty())
      return partes;
  }
  return {};
}

std::string ler_na_pasta(const TAcessoArquivos& acesso, const std::string& argumento) {
  std::vector<std::string> componentes;
  for (const std::string& parte : util::split(acesso.pasta_emissor, '/'))
    if (!parte.empty()) componentes.push_back(parte);
  const std::size_t na_pasta = componentes.size();
  for (std::string& parte : dentro_da_pasta(acesso.raiz, acesso.pasta_emissor, argumento))
    componentes.push_back(std::move(parte));
  // No components were added after the folder's own, so the argument lies outside the folder.
  if (componentes.size() == na_pasta)
    throw std::runtime_error(fmt::format(fmt::runtime(msg::k_arquivo_fora_da_pasta), argumento));
  std::string conteudo;
  int erro = 0;
  // Only nao_existe and falha become std::system_error: the first as ENOENT, the second with
  // whatever code the read left in erro (0 if it set none).
  switch (util::LerSemLinks(acesso.raiz, componentes, acesso.tamanho_maximo, conteudo, erro)) {
  case util::TRecusaArquivo::nenhuma:
    return conteudo;
  case util::TRecusaArquivo::nao_comum:
    throw std::runtime_error(fmt::format(fmt::runtime(msg::k_arquivo_nao_comum), argumento));
  case util::TRecusaArquivo::muito_grande:
    throw std::runtime_error(
        fmt::format(fmt::runtime(msg::k_arquivo_muito_grande), argumento, acesso.tamanho_maximo));
  case util::TRecusaArquivo::nao_existe:
    erro = ENOENT;
    break;
  case util::TRecusaArquivo::falha:
    break;
  }
  throw std::system_error(erro, std::generic_category(),
                          fmt::format(fmt::runtime(msg::k_nao_foi_possivel_abrir), argumento));
}

} // namespace

// m_modelo is declared after m_xml, so m_xml is already set when DetectarModelo reads it;
// reordering those members would break this.
TDocumentoFiscal::TDocumentoFiscal(std::string xml)
    : m_xml(std::move(xml)), m_modelo(DetectarModelo(m_xml)) {}

// Reads to the end of the stream in one piece, then rewrites line ends before detecting the model.
TDocumentoFiscal::TDocumentoFiscal(std::istream& stream) {
  const std::string texto{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  m_xml = normalizar_linhas(texto);
  m_modelo = DetectarModelo(m_xml);
}

std::string TDocumentoFiscal::GetNomeModelo() const {
  return NomeModelo(m_modelo);
}

TModeloDFe DetectarModelo(std::string_view xml) {
  // MDF-e is tested first, so a text holding both Ids counts as MDF-e; with neither, NFe is the
  // default.
  if (tem_id(xml, "mdfe"))
    return TModeloDFe::mMDFe;
  if (tem_id(xml, "cte"))
    return TModeloDFe::mCTe;
  return TModeloDFe::mNFe;
}

std::string NomeModelo(TModeloDFe modelo) {
  switch (modelo) {
  case TModeloDFe::mCTe:
    return "mCTe";
  case TModeloDFe::mMDFe:
    return "mMDFe";
  default:
    return "mNFe";
  }
}

bool IsChaveAcesso(std::string_view texto) {
  const std::string_view t = util::trim_view(texto);
  // Letters are upper-cased only for the shape test. The second test requires the trimmed text to
  // already be letters and digits, so a key written with separators or inner spaces is refused.
  return util::formato_chave(util::alfanumericos_maiusculos(t)) && util::alfanumericos(t) == t;
}

std::string ArgumentoMaiusculo(std::string_view texto) {
  return util::upper_ascii(util::trim_view(texto));
}

std::string CNPJouCPFDoArgumento(std::string_view texto) {
  const std::string documento = util::alfanumericos_maiusculos(texto);
  // A CPF may come as 11 digits or padded to 14 with a leading "000"; only its last 11 are
  // checked, so "00012345678909" checks "12345678909".
  const bool cpf =
      util::only_digits(documento) &&
      (documento.size() == 11 || (documento.size() == 14 && documento.rfind("000", 0) == 0)) &&
      dfe::CPFValido(documento.substr(documento.size() - 11));
  if (!dfe::CNPJValido(documento) && !cpf)
    throw dfe::EDFeException(
        fmt::format(fmt::runtime(msg::k_cnpj_cpf_invalido), util::trim_view(texto)));
  // The cleaned text is returned whole, so a padded CPF keeps its 14 characters.
  return documento;
}

IDocumentoFiscalPtr CarregarDocumento(const std::string& arquivo) {
  const auto falha = [&](int erro) {
    return std::system_error(erro, std::generic_category(),
                             fmt::format(fmt::runtime(msg::k_nao_foi_possivel_abrir), arquivo));
  };
  std::error_code ec;
  // A directory is refused up front with EISDIR, because the stream open below may not fail for
  // one.
  if (std::filesystem::is_directory(arquivo, ec))
    throw falha(EISDIR);
  std::ifstream in(arquivo, std::ios::binary);
  if (!in)
    throw falha(errno);
  std::ostringstream conteudo;
  conteudo << in.rdbuf();
  // A read failure after a successful open becomes EIO; the bytes are kept without any line-end
  // rewriting.
  if (in.bad())
    throw falha(EIO);
  return std::make_shared<TDocumentoFiscal>(conteudo.str());
}

IDocumentoFiscalPtr CarregarDocumento(const TEntradaComando& entrada, std::size_t i) {
  const std::string& argumento = entrada.Argumento(i);
  // Argumento throws EListIndexError when position i is absent; an empty emitter folder means
  // console access to any path.
  if (entrada.Acesso().pasta_emissor.empty())
    return CarregarDocumento(argumento);
  return std::make_shared<TDocumentoFiscal>(ler_na_pasta(entrada.Acesso(), argumento));
}

TDocumentoFiscal DocumentoDoCorpo(const std::string& corpo) {
  // As the stream constructor reads it, without copying the body into a stream first.
  return TDocumentoFiscal(normalizar_linhas(corpo));
}

} // namespace dispatcher
