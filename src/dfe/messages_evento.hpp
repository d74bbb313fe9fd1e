/*
 * Holds constant alert texts for event and voiding documents, covering CT-e and MDF-e keys, along
 * with the fixed condition-of-use text of the CT-e correction letter.
 */
#pragma once
// Alerts of the event and voiding documents.

namespace dfe::msg {

inline constexpr const char* k_id_evento_invalido = "ID de Evento inválido";
// Separate texts keep CT-e and MDF-e key errors apart.
inline constexpr const char* k_chave_cte_invalida = "Chave de CTe inválida";
inline constexpr const char* k_chave_mdfe_invalida = "Chave de MDFe inválida";
inline constexpr const char* k_id_inutilizacao_invalido = "ID de inutilização inválido";
// The text concerns a voiding range whose final number is below its first.
inline constexpr const char* k_numero_final_menor =
    "O numero final não pode ser menor que o inicial";
// The generic text for event content that does not pass.
inline constexpr const char* k_conteudo_invalido_evento = "Conteúdo inválido";

// The condition of use of the CT-e correction letter, fixed by its schema.
inline constexpr const char* k_xCondUso_cce =
    "A Carta de Correcao e disciplinada pelo Art. 58-B do CONVENIO/SINIEF 06/89: Fica permitida a "
    "utilizacao de "
    "carta de correcao, para regularizacao de erro ocorrido na emissao de documentos fiscais "
    "relativos a prestacao "
    "de servico de transporte, desde que o erro nao esteja relacionado com: I - as variaveis que "
    "determinam o valor "
    "do imposto tais como: base de calculo, aliquota, diferenca de preco, quantidade, valor da "
    "prestacao;II - a "
    "correcao de dados cadastrais que implique mudanca do emitente, tomador, remetente ou do "
    "destinatario;III - a "
    "data de emissao ou de saida.";

} // namespace dfe::msg
