#pragma once
// User-visible texts of the engine base.

namespace dfe::msg {

inline constexpr const char* k_erro_ao_salvar = "Erro ao salvar.";
inline constexpr const char* k_nome_arquivo_nao_informado = "Nome de arquivo não informado";
inline constexpr const char* k_prefixo_erro_log = "ERRO: ";
inline constexpr const char* k_formato_alerta_padrao =
    "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

inline constexpr const char* k_nao_foi_possivel_criar = "Não foi possível criar";
inline constexpr const char* k_nao_foi_possivel_gravar = "Não foi possível gravar";
inline constexpr const char* k_nao_foi_possivel_substituir = "Não foi possível substituir";
// A document without the element the batch takes (followed by that element's name).
inline constexpr const char* k_elemento_fora_do_lote =
    "ERRO: Documento não aceito pelo lote; elemento esperado: ";
inline constexpr const char* k_processado_invalido =
    "Documento processado não confere com o seu schema; o arquivo guardado não foi "
    "substituído: ";

} // namespace dfe::msg
