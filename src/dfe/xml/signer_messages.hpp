/*
 * Holds the user-visible texts of the libxml2 signer and schema validator as constexpr string
 * views over their literals. The texts containing "%s" are printf-style templates whose
 * placeholders are filled in order by the code that reports them, so changing a placeholder's
 * count or order means changing each place that formats that text.
 */
#pragma once
// User-visible texts of the XML signer and the schema validator.

#include <string_view>

namespace dfe::xml::msg {

inline constexpr std::string_view k_erro_inicializar = "Erro ao inicializar a Biblioteca LibXML2";
inline constexpr std::string_view k_uri_aspas_inicial = "Não encontrei inicio do URI: aspas inicial";
inline constexpr std::string_view k_uri_aspas_final = "Não encontrei inicio do URI: aspas final";
inline constexpr std::string_view k_falha_interpretar = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
inline constexpr std::string_view k_no_assinatura = "Erro: Falha ao localizar o nó de Assinatura";
inline constexpr std::string_view k_no_raiz = "Erro: Falha ao localizar o nó Raiz";
inline constexpr std::string_view k_erro_c14n = "Erro ao aplicar transformação C14N";
inline constexpr std::string_view k_erro_selecionar = "Erro ao selecionar os elementos do XML.";
inline constexpr std::string_view k_nenhum_elemento = "Nenhum elemento encontrado";
inline constexpr std::string_view k_node_digest_value = "Node DigestValue não encontrado";
inline constexpr std::string_view k_node_signed_info = "Node SignedInfo não encontrado";
inline constexpr std::string_view k_node_signature_value = "Node SignatureValue não encontrado";
inline constexpr std::string_view k_node_x509 = "Node X509Certificate não encontrado";
// Takes one string for its "%s", which is placed directly before ".Assinar".
inline constexpr std::string_view k_assinar_nao_implementado = "%s.Assinar, não implementado";
// Takes two strings: first the unsupported item, which is shown in quotes, then the place where it
// was met.
inline constexpr std::string_view k_nao_suportado = "\"%s\" não suportado em: %s";

// Verification.
inline constexpr std::string_view k_digest_nao_suportado = "Digest Algorithm, \"%s\" não suportado";
inline constexpr std::string_view k_digest_ausente = "Não foi possivel recuperar o \"Digest Algorithm\" do XML";
// Its "%s" is set inside quotes and names the element whose content no longer matches the
// DigestValue.
inline constexpr std::string_view k_digest_nao_confere = "DigestValue não confere. Conteúdo de \"%s\" foi alterado";
inline constexpr std::string_view k_assinatura_nao_confere = "SignatureValue não confere";

// Schema validation and schema files.
inline constexpr std::string_view k_schema_nao_especificado = "Arquivo de Schema não especificado";
// The path sits between two CRLF pairs, so it shows on a line of its own; "/x/a.xsd" gives
// "Arquivo \r\n/x/a.xsd\r\nNão encontrado".
inline constexpr std::string_view k_schema_nao_encontrado = "Arquivo \r\n%s\r\nNão encontrado";
inline constexpr std::string_view k_schema_contexto = "Error: não foi possivel criar um contexto de validação para o Schema";
inline constexpr std::string_view k_schema_invalido = "Erro: Schema inválido";
inline constexpr std::string_view k_schema_contexto_validacao = "Erro: Não foi possivel criar um contexto para o Schema";
inline constexpr std::string_view k_erro_indefinido = "Erro indefinido, ao validar o Documento com o Schema";
// The folder follows a CRLF pair, so it starts a new line.
inline constexpr std::string_view k_nenhum_schema = "Nenhum arquivo de Schema encontrado na pasta: \r\n%s";

} // namespace dfe::xml::msg
