#pragma once
// Runs the queued jobs: worker threads take the next job of a lane that may
// send now, record the attempt durably, call the engine, and store the
// answer with the job's new state (and its outbox row) in one transaction.
//
// States: na_fila -> enviando -> autorizado | rejeitado | registrado (events)
//                              -> pendente (no answer) -> consulta:
//                                   autorizado | cancelado | na_fila (SEFAZ
//                                   has no such document) | pendente
//                              -> na_fila (blocked, paused, nothing sent)
//                              -> erro (MaxFalhas failures that sent nothing)
// A document is sent again only after a situation query answered that SEFAZ
// does not have it.

#include "jobs/armazem_jobs.hpp"
#include "jobs/configuracoes_filas.hpp"
#include "jobs/faixa.hpp"
#include "jobs/motor_jobs.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace jobs {

class TExecutorJobs {
public:
  TExecutorJobs(TArmazemJobs& armazem, IMotorJobs& motor, TConfiguracoesFilas configuracoes);
  ~TExecutorJobs();
  TExecutorJobs(const TExecutorJobs&) = delete;
  TExecutorJobs& operator=(const TExecutorJobs&) = delete;

  // Turns attempts a stop left without answer into "pendente", queues every
  // job not final and starts the worker threads.
  void Iniciar();
  // Stops taking jobs, lets the calls in flight end and joins the threads.
  void Parar();

  // Queues a job just stored.
  void Enfileirar(const TJob& job);
  // Waits until job `id` reaches a final state or `ate` passes; the job as
  // stored then (nullopt when there is none).
  std::optional<TJob> Aguardar(std::int64_t id, std::chrono::steady_clock::time_point ate);

  // The lane of `job` in its present state: its base and the service (the
  // reception per model; the situation query and events per kind).
  static std::string FaixaDoJob(const TJob& job);

private:
  void Trabalhar();
  void Executar(std::int64_t id, TFaixa& faixa);
  TReacaoFaixa Enviar(const TJob& job);
  TReacaoFaixa Consultar(const TJob& job);
  // Whether the job's authorizer is in operation (107), asked at most once
  // per IntervaloStatus for each authorizer, whatever the lanes.
  bool EmOperacao(const TJob& job);
  void Colocar(const TJob& job); // under m_guarda
  TFaixa& Faixa(const std::string& chave); // under m_guarda

  TArmazemJobs& m_armazem;
  IMotorJobs& m_motor;
  TConfiguracoesFilas m_configuracoes;

  std::mutex m_guarda;
  std::condition_variable m_trabalho; // a lane may have become ready
  std::condition_variable m_mudanca;  // a job changed state
  std::vector<std::unique_ptr<TFaixa>> m_faixas;
  std::unordered_map<std::string, TFaixa*> m_por_chave;
  std::size_t m_cursor = 0; // round robin over the lanes
  struct TStatus {
    std::chrono::steady_clock::time_point quando{};
    int cStat = 0;
    bool perguntando = false; // a lane is asking now: the others wait for its answer
  };
  std::condition_variable m_status_respondido;
  std::unordered_map<std::string, TStatus> m_status; // per authorizer
  bool m_parar = false;
  std::vector<std::thread> m_threads;
};

} // namespace jobs
