/*
 * Message texts, in Portuguese, shared by the XML generator, the document readers and the
 * schema-driven writer.
 */
#pragma once
// Texts of the XML generator's alerts and of the document readers.

namespace dfe::xml::msg {

inline constexpr const char* k_nenhum_valor = "Nenhum valor informado";
inline constexpr const char* k_tamanho_menor = "Tamanho menor que o mínimo permitido";
inline constexpr const char* k_tamanho_maior = "Tamanho maior que o máximo permitido";
inline constexpr const char* k_conteudo_invalido = "Conteúdo inválido";
// Unlike the texts with {} fields below, this one marks its fields with %NAME% tokens.
inline constexpr const char* k_formato_alerta_padrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
inline constexpr const char* k_sem_atributo_id = "Não encontrei o atributo: Id";
inline constexpr const char* k_sem_atributo_versao = "Não encontrei o atributo: versao";
// Formatted by CodigoInvalido with the field's tag first and the value read second.
inline constexpr const char* k_codigo_invalido =
    "Valor inválido para o campo {}: \"{}\" não está entre os valores permitidos pelo leiaute";
// Takes a single field, the tag; CodigoAusente formats it.
inline constexpr const char* k_codigo_ausente =
    "Campo obrigatório {} não informado: o leiaute exige um dos valores permitidos";
// Thrown by TLeitor's constructor when no root element can be read.
inline constexpr const char* k_xml_invalido = "Não foi possível interpretar o XML";

} // namespace dfe::xml::msg

// Texts of the schema-driven writer (escritor_schema.hpp).
namespace dfe::xml::msg {

// The {} fields in these texts are fmt placeholders, filled in order.
inline constexpr const char* k_schema_ilegivel = "Não foi possível ler o schema {}";
inline constexpr const char* k_schema_sem_elemento = "O schema {} não declara o elemento {}";
inline constexpr const char* k_campo_desconhecido = "Campo {} não existe no schema";
inline constexpr const char* k_campo_nao_repete = "Campo {} não se repete: informe um só valor, não uma lista";
inline constexpr const char* k_campo_grupo = "Campo {} é um grupo: informe um objeto com os seus campos";
inline constexpr const char* k_campo_valor = "Campo {} é um valor: informe um texto ou um número";

} // namespace dfe::xml::msg
