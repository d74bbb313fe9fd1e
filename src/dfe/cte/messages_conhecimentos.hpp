#pragma once
// Texts of the CT-e document collection.

namespace dfe::cte::msg {

inline constexpr const char* k_erro_regras = "Erro(s) nas Regras de negócios do Conhecimento: ";
inline constexpr const char* k_regra_502 = "502-Rejeição: Erro na Chave de Acesso - Campo Id não "
                                           "corresponde à concatenação dos campos correspondentes";
inline constexpr const char* k_regra_897 = "897-Rejeição: Código numérico em formato inválido ";
inline constexpr const char* k_regra_252 = "252-Rejeição: Ambiente informado diverge do Ambiente "
                                           "de recebimento (Tipo do ambiente do CT-e difere do "
                                           "ambiente do Web Service)";
inline constexpr const char* k_regra_503 =
    "503-Rejeição: Série utilizada fora da faixa permitida no Web Service (0-889)";
inline constexpr const char* k_regra_226 =
    "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora";
inline constexpr const char* k_id_invalido = "ID Inválido. Impossível Salvar XML";
inline constexpr const char* k_sem_dacte = "Componente DACTE não associado.";
inline constexpr const char* k_arquivo_nao_encontrado = "Arquivo não encontrado: ";

// Schema validation: the prefix, then the document number, CRLF and the alerts.
inline constexpr const char* k_falha_modal = "Falha na validação do Modal do Conhecimento: ";
inline constexpr const char* k_falha_dados = "Falha na validação dos dados do Conhecimento: ";
// Follows the root element's name ("CTe não encontrada no XML").
inline constexpr const char* k_nao_encontrada = " não encontrada no XML";
// infModal holds none of the modal elements.
inline constexpr const char* k_modal_nao_identificado =
    "Nenhum modal conhecido encontrado em infModal";

} // namespace dfe::cte::msg
