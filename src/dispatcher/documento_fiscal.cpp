#include "dispatcher/documento_fiscal.hpp"

#include "dispatcher/messages.hpp"
#include "util/text.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace dispatcher {
namespace {

// Whether `texto` (lower-cased) holds id="<prefixo><digits>".
bool tem_id(std::string_view texto, std::string_view prefixo) {
  const std::string marca = "id=\"" + std::string(prefixo);
  for (auto pos = texto.find(marca); pos != std::string_view::npos;
       pos = texto.find(marca, pos + 1)) {
    std::size_t i = pos + marca.size();
    const std::size_t inicio = i;
    while (i < texto.size() && texto[i] >= '0' && texto[i] <= '9')
      ++i;
    if (i > inicio && i < texto.size() && texto[i] == '"')
      return true;
  }
  return false;
}

std::string normalizar_linhas(std::string_view texto) {
  std::string r;
  r.reserve(texto.size() + texto.size() / 32 + 2);
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '\r' && texto[i] != '\n')
      continue;
    r.append(texto.substr(inicio, i - inicio)).append("\r\n");
    if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
      ++i;
    inicio = i + 1;
  }
  if (inicio < texto.size())
    r.append(texto.substr(inicio)).append("\r\n");
  return r;
}

} // namespace

TDocumentoFiscal::TDocumentoFiscal(std::string xml)
    : m_xml(std::move(xml)), m_modelo(DetectarModelo(m_xml)) {}

TDocumentoFiscal::TDocumentoFiscal(std::istream& stream) {
  const std::string texto{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  m_xml = normalizar_linhas(texto);
  m_modelo = DetectarModelo(m_xml);
}

std::string TDocumentoFiscal::GetNomeModelo() const {
  return NomeModelo(m_modelo);
}

TModeloDFe DetectarModelo(std::string_view xml) {
  const std::string texto = util::lower_ascii(xml);
  if (tem_id(texto, "mdfe"))
    return TModeloDFe::mMDFe;
  if (tem_id(texto, "cte"))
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
  return t.size() == 44 && util::only_digits(t);
}

IDocumentoFiscalPtr CarregarDocumento(const std::string& arquivo) {
  const auto falha = [&](int erro) {
    return std::system_error(erro, std::generic_category(),
                             fmt::format(fmt::runtime(msg::k_nao_foi_possivel_abrir), arquivo));
  };
  std::error_code ec;
  if (std::filesystem::is_directory(arquivo, ec))
    throw falha(EISDIR);
  std::ifstream in(arquivo, std::ios::binary);
  if (!in)
    throw falha(errno);
  std::ostringstream conteudo;
  conteudo << in.rdbuf();
  if (in.bad())
    throw falha(EIO);
  return std::make_shared<TDocumentoFiscal>(conteudo.str());
}

TDocumentoFiscal DocumentoDoCorpo(const std::string& corpo) {
  std::istringstream fluxo(corpo);
  return TDocumentoFiscal(fluxo);
}

} // namespace dispatcher
