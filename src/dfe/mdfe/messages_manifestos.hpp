#pragma once
// Texts of the MDF-e document collection.

namespace dfe::mdfe::msg {

inline constexpr const char* k_id_invalido = "ID Inválido. Impossível Salvar XML";
inline constexpr const char* k_sem_damdfe = "Componente DAMDFE não associado.";
inline constexpr const char* k_arquivo_nao_encontrado = "Arquivo não encontrado: ";

} // namespace dfe::mdfe::msg
