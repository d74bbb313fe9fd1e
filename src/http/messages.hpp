#pragma once
// Every user-visible text of the HTTP service, once.

#include <string_view>

namespace http::messages {

// Run loop and access log.
inline constexpr std::string_view k_servidor_iniciado = "Servidor HTTP iniciado na porta {}";
inline constexpr std::string_view k_linha_acesso = "{} {} {} {}";
inline constexpr std::string_view k_comando = "Comando: ";

// Server software and the header every response carries.
inline constexpr std::string_view k_server_software = "Varnel Web Server/1.0";

// Failures of the per-connection loop (logged; the client gets no response).
inline constexpr std::string_view k_erro_linha_pedido = "Error in parsing command.";
inline constexpr std::string_view k_erro_autorizacao = "Unsupported authorization scheme.";
inline constexpr std::string_view k_erro_conexao = "Erro na conexão HTTP com {}: {}";
inline constexpr std::string_view k_erro_accept = "Erro ao aceitar conexão HTTP: {}";
// Deactivation found request threads still busy after the grace period.
// A handler threw something that is not an exception object.
inline constexpr std::string_view k_erro_desconhecido = "Erro desconhecido";
inline constexpr std::string_view k_terminate_timeout = "Terminate Thread Timeout";

// Bounds on threads and connections.
inline constexpr std::string_view k_servidor_ocupado =
    "Servidor ocupado; tente novamente em instantes";
// Logged at start (debug): the bounds in force.
inline constexpr std::string_view k_limites_servidor =
    "Servidor HTTP: {} trabalhadores, fila de {}, {} conexões abertas no máximo";

// Who may use the service (answers 403 and 401; the warning at start).
inline constexpr std::string_view k_host_nao_permitido = "Host não permitido neste servidor";
inline constexpr std::string_view k_origem_nao_permitida = "Origem não permitida neste servidor";
inline constexpr std::string_view k_credencial_requerida = "Credencial ausente ou inválida";
inline constexpr std::string_view k_www_authenticate = "Basic realm=\"sefaz-monitor\", charset=\"UTF-8\"";
inline constexpr std::string_view k_aviso_sem_credencial =
    "Atenção: o servidor HTTP atende em {} sem credencial; qualquer máquina que o alcance pode "
    "usá-lo. Defina Usuario e Senha na seção [Servidor] do arquivo de configurações";

// Size bounds.
inline constexpr std::string_view k_corpo_muito_grande =
    "Corpo da requisição excede o limite de {} bytes";
inline constexpr std::string_view k_cabecalho_muito_grande =
    "Cabeçalho da requisição excede o limite de {} bytes";

// Service routes.
inline constexpr std::string_view k_test_ok = "ok -> ";
inline constexpr std::string_view k_stopping = "stopping";
// "/health" and "/metrics" refused to a client the settings do not allow.
inline constexpr std::string_view k_monitoramento_nao_permitido =
    "Saúde e métricas só são servidas a partir da própria máquina ou dos endereços de "
    "[Servidor] MonitoramentoPermitido";
// An entry of [Servidor] MonitoramentoPermitido that is no address or network; {} is the entry.
inline constexpr std::string_view k_monitoramento_entrada_invalida =
    "[Servidor] MonitoramentoPermitido: \"{}\" não é um endereço nem uma rede; ignorado";
inline constexpr std::string_view k_stop_somente_local =
    "O comando stop só é aceito a partir da própria máquina";
inline constexpr std::string_view k_info_computer_name = "Computer Name: ";
inline constexpr std::string_view k_info_os_version = "OS Version: ";
inline constexpr std::string_view k_info_total_memory = "Total Memory: ";
inline constexpr std::string_view k_info_free_memory = "Free Memory: ";
inline constexpr std::string_view k_info_disk_size = "Disk Size: ";
inline constexpr std::string_view k_info_disk_free = "Disk Free: ";
inline constexpr std::string_view k_erro_memoria = "Não foi possível ler a memória do sistema: {}";

// "/xml/:arquivo".
inline constexpr std::string_view k_erro_abrir_arquivo =
    "Não foi possível abrir o arquivo \"{}\": {}";

// "/v2/exportacoes": the month's archive of an emitter.
inline constexpr std::string_view k_exportacao_emissor_invalido =
    "Emissor inválido: \"{}\" (informe o CNPJ do emitente em emissor=)";
inline constexpr std::string_view k_exportacao_mes_invalido = "Mês inválido: \"{}\" (informe mes=AAAA-MM)";
inline constexpr std::string_view k_exportacao_token_invalido = "Token do emissor inválido: \"{}\"";
inline constexpr std::string_view k_exportacao_temporario = "Não foi possível criar o arquivo da exportação: {}";

} // namespace http::messages
