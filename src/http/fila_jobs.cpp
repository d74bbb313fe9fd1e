#include "http/fila_jobs.hpp"

#include "http/header_config.hpp"

#include "dispatcher/transmissao_documento.hpp"
#include "util/text.hpp"

#include <nlohmann/json.hpp>

namespace http {

std::atomic<TFilaJobs*> FilaJobs{nullptr};

TFilaJobs::TFilaJobs(const jobs::TConfiguracoesFilas& configuracoes)
    : m_armazem(configuracoes.Arquivo), m_motor(ConfiguracaoDoJob),
      m_executor(m_armazem, m_motor, configuracoes) {
  dispatcher::DefinirNoLote(configuracoes.NoId);
  m_executor.Iniciar();
}

TFilaJobs::~TFilaJobs() { m_executor.Parar(); }

std::string ConfiguracaoDosCabecalhos(const TNameValueList& headers) {
  nlohmann::json lista = nlohmann::json::array();
  for (const auto& [nome, valor] : headers)
    if (nome.size() > 2 && util::iequals(nome.substr(0, 2), "X-"))
      lista.push_back({nome, valor});
  return lista.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

config::IConfiguracoesPtr ConfiguracaoDoJob(const std::string& configuracao) {
  TNameValueList headers;
  const auto lista = nlohmann::json::parse(configuracao, nullptr, false);
  if (lista.is_array())
    for (const auto& par : lista)
      if (par.is_array() && par.size() == 2 && par[0].is_string() && par[1].is_string())
        headers.emplace_back(par[0].get<std::string>(), par[1].get<std::string>());
  return std::make_shared<THttpHeaderConfig>(headers);
}

} // namespace http
