#pragma once
// User-visible texts of the web-service client and the query services.

#include <string_view>

namespace dfe::ws::msg {

// Address table look-up.
inline constexpr std::string_view k_modelo_vazio = "ModeloDFe não pode ser vazio";
inline constexpr std::string_view k_uf_vazia = "UF não pode ser vazia";
inline constexpr std::string_view k_redirecionamento_circular =
    "Redirecionamento circular detectado: Sessão ";
inline constexpr std::string_view k_sessao = "Sessão ";
inline constexpr std::string_view k_nao_encontrada_no_arquivo = ", não encontrada no arquivo ";
inline constexpr std::string_view k_url_para_servico = "URL para o serviço ";
inline constexpr std::string_view k_nao_encontrada_na_sessao = " não encontrada na sessão ";
inline constexpr std::string_view k_no_arquivo = " no arquivo ";

// Life cycle of a call.
inline constexpr std::string_view k_inicio = "Inicio ";
inline constexpr std::string_view k_url_nao_definida = "URL não definida para: ";
inline constexpr std::string_view k_servico_nao_definido = "Servico não definido para: ";
inline constexpr std::string_view k_soapaction_nao_definido = "SoapAction não definido para: ";
inline constexpr std::string_view k_nao_implementado = " não implementado para: ";
inline constexpr std::string_view k_erro_obter_resposta = "Erro ao obter resposta do webservice.";
inline constexpr std::string_view k_certificado_expirado =
    "Data de Validade do Certificado já expirou: ";
// A request that changes state was written but its answer never came.
inline constexpr std::string_view k_resultado_desconhecido =
    "Resultado desconhecido: o pedido pode ter sido registrado pela SEFAZ sem que a resposta "
    "chegasse. Consulte a situação antes de enviar de novo.";
inline constexpr std::string_view k_chaves_pedido = " Chave(s): ";
// The batch was received (receipt {0}) but its result could not be read;
// {1} the documents' keys.
inline constexpr std::string_view k_lote_sem_resultado =
    "Resultado do lote ainda não conhecido: o lote foi recebido pela SEFAZ (recibo {0}), mas a "
    "consulta do recibo falhou. Consulte a situação pela chave: {1}";

// Query services.
inline constexpr std::string_view k_status_inoperante =
    "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
inline constexpr std::string_view k_chave = "Chave ";
inline constexpr std::string_view k_invalida = " inválida.";
inline constexpr std::string_view k_digest_documento = "DigestValue do documento ";
inline constexpr std::string_view k_nao_confere = " não confere.";
inline constexpr std::string_view k_nenhum_cte = "ERRO: Nenhum CT-e ou Chave Informada!";
inline constexpr std::string_view k_nenhuma_nfe =
    "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!";
// A service of a layout of its own that the address table has only under an
// older version; followed by the service key ("CTeConsultaProtocolo_4.00").
inline constexpr std::string_view k_sem_endereco_versao =
    "ERRO: A tabela de endereços não tem o serviço de layout 4.00 ";
inline constexpr std::string_view k_resposta_invalida =
    "Resposta do webservice não é um XML válido: ";

} // namespace dfe::ws::msg
