/*
 * Owns the job queue. The constructor opens the store and the password key file beside it
 * ("<store>.chave"). It builds the engine, whose factory rebuilds each job's settings through
 * ConfiguracaoDoJob, then the executor, and starts the executor; the destructor stops it.
 * ConfiguracaoDosCabecalhos and ConfiguracaoDoJob are the two halves of keeping a request's
 * headers with a job: "X-" headers as a JSON array of pairs, the password encrypted.
 */
#include "http/fila_jobs.hpp"

#include "http/header_config.hpp"

#include "dispatcher/transmissao_documento.hpp"
#include "util/text.hpp"

#include <nlohmann/json.hpp>

namespace http {

std::atomic<TFilaJobs*> FilaJobs{nullptr};

// Members are built in declaration order: the engine's lambda uses m_cofre, and the executor takes
// the store and the engine, so these members must keep their order.
TFilaJobs::TFilaJobs(const jobs::TConfiguracoesFilas& configuracoes)
    : m_armazem(configuracoes.Arquivo),
      m_cofre(std::filesystem::path(configuracoes.Arquivo).replace_extension(".chave")),
      m_motor([this](const std::string& configuracao) { return ConfiguracaoDoJob(configuracao, m_cofre); }),
      m_executor(m_armazem, m_motor, configuracoes) {
  dispatcher::DefinirNoLote(configuracoes.NoId);
  m_executor.Iniciar();
}

TFilaJobs::~TFilaJobs() { m_executor.Parar(); }

namespace {

constexpr std::string_view k_senha = "X-Senha-Certificado";

} // namespace

std::string ConfiguracaoDosCabecalhos(const TNameValueList& headers, const jobs::TCofreSenhas& cofre) {
  nlohmann::json lista = nlohmann::json::array();
  for (const auto& [nome, valor] : headers)
    if (nome.size() > 2 && util::iequals(nome.substr(0, 2), "X-"))
      lista.push_back({nome, util::iequals(nome, k_senha) ? cofre.Cifrar(valor) : valor});
  // Invalid UTF-8 in a value is replaced instead of making dump throw.
  return lista.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

config::IConfiguracoesPtr ConfiguracaoDoJob(const std::string& configuracao, const jobs::TCofreSenhas& cofre) {
  TNameValueList headers;
  // Parsing does not throw. Malformed text is not an array and yields no headers, and elements
  // that are not two strings are skipped.
  const auto lista = nlohmann::json::parse(configuracao, nullptr, false);
  if (lista.is_array())
    for (const auto& par : lista)
      if (par.is_array() && par.size() == 2 && par[0].is_string() && par[1].is_string()) {
        const std::string nome = par[0].get<std::string>();
        const std::string valor = par[1].get<std::string>();
        // A password that cannot be decrypted becomes an empty value rather than failing the job.
        headers.emplace_back(nome, util::iequals(nome, k_senha) ? cofre.Decifrar(valor).value_or("") : valor);
      }
  return std::make_shared<THttpHeaderConfig>(headers);
}

} // namespace http
