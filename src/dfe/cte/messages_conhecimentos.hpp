/*
 * User-visible texts of the CT-e document collection: business-rule rejections, access-key and
 * homologation-name checks, file and DACTE errors, and schema-validation prefixes. Most rejection
 * texts open with their numeric code followed by "-Rejeição".
 */
#pragma once
// Texts of the CT-e document collection.

namespace dfe::cte::msg {

inline constexpr const char* k_erro_regras = "Erro(s) nas Regras de negócios do Conhecimento: ";
inline constexpr const char* k_regra_502 = "502-Rejeição: Erro na Chave de Acesso - Campo Id não "
                                           "corresponde à concatenação dos campos correspondentes";
// The trailing space lets a value follow directly.
inline constexpr const char* k_regra_897 = "897-Rejeição: Código numérico em formato inválido ";
inline constexpr const char* k_regra_252 = "252-Rejeição: Ambiente informado diverge do Ambiente "
                                           "de recebimento (Tipo do ambiente do CT-e difere do "
                                           "ambiente do Web Service)";
inline constexpr const char* k_regra_503 =
    "503-Rejeição: Série utilizada fora da faixa permitida no Web Service (0-889)";
inline constexpr const char* k_regra_226 =
    "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora";
// Rules of layout 4.00 the document alone decides.
inline constexpr const char* k_regra_850 = "850-Rejeição: O QR Code do CTe deve ser informado";
inline constexpr const char* k_regra_852 = "852-Rejeição: Parâmetro chave de acesso do QR Code divergente do CTe";
inline constexpr const char* k_regra_853 =
    "853-Rejeição: Parâmetro sign não informado no QR Code para emissão em contingência";
inline constexpr const char* k_regra_854 =
    "854-Rejeição: Parâmetro sign não deve ser informado no QR Code para emissão Normal";
// The four homologation rejections (646 to 649) repeat the text of k_nome_homologacao inside their
// own; changing one without the others makes them disagree.
inline constexpr const char* k_regra_646 =
    "646-Rejeição: CTe emitido em ambiente de homologação com Razão Social do remetente diferente de CTE "
    "EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
inline constexpr const char* k_regra_647 =
    "647-Rejeição: CTe emitido em ambiente de homologação com Razão Social do expedidor diferente de CTE "
    "EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
inline constexpr const char* k_regra_648 =
    "648-Rejeição: CTe emitido em ambiente de homologação com Razão Social do recebedor diferente de CTE "
    "EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
inline constexpr const char* k_regra_649 =
    "649-Rejeição: CTe emitido em ambiente de homologação com Razão Social do destinatário diferente de "
    "CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
inline constexpr const char* k_regra_843 = "843-Rejeição: Chave de acesso da NFe transportada inválida";
inline constexpr const char* k_regra_847 = "847-Rejeição: Chave de acesso do CTe substituído inválida";
inline constexpr const char* k_regra_849 = "849-Rejeição: Chave de acesso do CTe complementado inválida";
// The IBS/CBS totals (the schema's definition of vTotDFe); the technical note
// that brought them gives their rejection codes, not the 4.00 manual.
inline constexpr const char* k_regra_vIBS = "Rejeição: vIBS difere da soma de vIBSUF e vIBSMun";
inline constexpr const char* k_regra_vTotDFe =
    "Rejeição: vTotDFe difere de vTPrest + vIBS + vCBS (e de vTPrest, no ano de teste)";
// The exact name a homologation party must carry; the texts of rules 646 to 649 quote it word for
// word.
inline constexpr const char* k_nome_homologacao = "CTE EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
// Starts with a space and opens a bracket it does not close.
inline constexpr const char* k_chave_do_documento = " [chave: ";
inline constexpr const char* k_id_invalido = "ID Inválido. Impossível Salvar XML";
inline constexpr const char* k_sem_dacte = "Componente DACTE não associado.";
inline constexpr const char* k_arquivo_nao_encontrado = "Arquivo não encontrado: ";

// Schema validation: the prefix, then the document number, CRLF and the alerts.
inline constexpr const char* k_falha_modal = "Falha na validação do Modal do Conhecimento: ";
// Same shape as k_falha_modal: prefix, then the document number, CRLF and the alerts.
inline constexpr const char* k_falha_dados = "Falha na validação dos dados do Conhecimento: ";
// Follows the root element's name ("CTe não encontrada no XML").
inline constexpr const char* k_nao_encontrada = " não encontrada no XML";
// infModal holds none of the modal elements.
inline constexpr const char* k_modal_nao_identificado =
    "Nenhum modal conhecido encontrado em infModal";

} // namespace dfe::cte::msg
