#pragma once
// Texts of the MDF-e document collection.

namespace dfe::mdfe::msg {

inline constexpr const char* k_id_invalido = "ID Inválido. Impossível Salvar XML";
inline constexpr const char* k_sem_damdfe = "Componente DAMDFE não associado.";
inline constexpr const char* k_arquivo_nao_encontrado = "Arquivo não encontrado: ";

// Schema validation: the prefix, then the document number, CRLF and the alerts.
inline constexpr const char* k_falha_modal = "Falha na validação do Modal do Manifesto: ";
inline constexpr const char* k_falha_dados = "Falha na validação dos dados do Manifesto: ";
inline constexpr const char* k_nao_encontrada = "MDFe não encontrada no XML";
// infModal holds none of the modal elements.
inline constexpr const char* k_modal_nao_identificado =
    "Nenhum modal conhecido encontrado em infModal";

} // namespace dfe::mdfe::msg
