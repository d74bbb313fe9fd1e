#include "dfe/dfe_ssl.hpp"

#include "util/text.hpp"

#include <algorithm>

namespace dfe {

std::string NormalizarNumeroSerie(const std::string& v) {
  std::string r;
  r.reserve(v.size());
  for (char c : v)
    if (c != ' ' && c != '\t')
      r.push_back(c);
  return util::upper_ascii(util::trim(r));
}

void TDFeSSL::SetArquivoPFX(const std::string& v) {
  m_arquivoPFX = v;
  if (v.empty())
    return;
  m_numeroSerie.clear();
  m_dadosPFX.clear();
}

void TDFeSSL::SetDadosPFX(const std::string& v) {
  m_dadosPFX = v;
  if (v.empty())
    return;
  m_arquivoPFX.clear();
  m_urlPFX.clear();
  m_numeroSerie.clear();
}

void TDFeSSL::SetURLPFX(const std::string& v) {
  m_urlPFX = v;
  if (v.empty())
    return;
  m_numeroSerie.clear();
  m_dadosPFX.clear();
}

void TDFeSSL::SetNumeroSerie(const std::string& v) {
  m_numeroSerie = NormalizarNumeroSerie(v);
  if (m_numeroSerie.empty())
    return;
  m_arquivoPFX.clear();
  m_dadosPFX.clear();
  m_urlPFX.clear();
}

void TDFeSSL::SetSenha(const std::string& v) {
  m_senha.Set(v);
}

} // namespace dfe
