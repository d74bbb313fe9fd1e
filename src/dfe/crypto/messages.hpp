/*
 * Fixed user-facing texts, each an inline constexpr string_view, grouped by the operation that
 * raises them. The callers shown here fill the texts that have printf-style placeholders with
 * fmt::sprintf, so each caller must pass arguments that match the number, order and kind of the
 * text's %s and %d. Being inline, each constant is a single object across every unit that includes
 * the header.
 */
#pragma once
// User-visible texts of the certificate and cryptography layer.

#include <string_view>

namespace dfe::crypto::msg {

// Certificate sources and loading.
inline constexpr std::string_view k_fonte_nao_especificada =
    "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !";
inline constexpr std::string_view k_arquivo_nao_encontrado = "Arquivo: %s não encontrado";
// The text carries a CR LF pair, so it shows on two lines wherever the message is displayed.
inline constexpr std::string_view k_erro_ler_pfx =
    "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada";
inline constexpr std::string_view k_pfx_sem_chave =
    "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.";
// InitializeLibraries raises this text, with no arguments, when the default provider cannot be
// loaded.
inline constexpr std::string_view k_erro_bibliotecas = "Erro ao carregar bibliotecas do OpenSSL";
inline constexpr std::string_view k_certificado_nao_carregado = "Certificado Digital não Carregado!";
inline constexpr std::string_view k_serie_nao_encontrada = "Certificado Série: \"%s\", não encontrado!";
// Its two %s and one %d must receive a text, another text and an integer, in that order.
inline constexpr std::string_view k_erro_abrir_store = "%s. Erro ao abrir StoreName: %s Location: %d";
inline constexpr std::string_view k_certificado_publico_invalido = "Certificado informado não é válido";

// Address (URLPFX) loading.
inline constexpr std::string_view k_http_erro_baixando = "Http erro %d, baixando Certificado de %s";
inline constexpr std::string_view k_certificado_url_invalido = "Certificado obtido de %s é inválido";
inline constexpr std::string_view k_cnpj_url_diferente =
    "CNPJ do Certificado obtido de %s é diferente do CNPJ atual";

// Operations a provider does not offer.
inline constexpr std::string_view k_nao_suportado = "\"%s\" não suportado em: %s";
// This text has the same two slots as k_nao_suportado: nao_implementado fills them with the
// operation name and then NomeClasse().
inline constexpr std::string_view k_nao_implementado = "\"%s\" não implementado em: %s";

// Private key and token PIN.
inline constexpr std::string_view k_chave_nao_definida =
    "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado";
inline constexpr std::string_view k_chave_nao_aberta = "O recipiente da chave não pôde ser aberto";
inline constexpr std::string_view k_chave_corrompida =
    "Estrutura de Chave obtida no Provedor de Criptografia está corrompida";
inline constexpr std::string_view k_falha_chave =
    "Falha em obter Provedor de Criptografia do Certificado. Erro: %s";
// TTokenStore::Carregar throws this text as EFalhaPIN when a login fails with the incorrect-PIN
// reason; it has no placeholder, so the PIN never enters it.
inline constexpr std::string_view k_pin_errado =
    "O cartão não pode ser acessado porque o PIN errado foi apresentado.";
// Carregar uses this text in two cases: a token already flagged userPinLocked before login, and a
// login refused with the locked reason. The two adjacent literals are joined into one.
inline constexpr std::string_view k_pin_bloqueado =
    "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi "
    "atingido";
// The %s receives the drained library error text. This text covers every login failure other than
// a wrong PIN, a locked PIN, or a user who is already logged in.
inline constexpr std::string_view k_falha_pin = "Falha ao Definir PIN do Certificado. Erro: %s";

// Digests and signatures.
inline constexpr std::string_view k_stream_invalido = "Stream inválido";
inline constexpr std::string_view k_stream_vazio = "Stream vazio";
inline constexpr std::string_view k_hash_vazio = "Hash vazio";
// The first %s is the digest and the second is the caller's class name. The digest layer raises
// this text for RMD160.
inline constexpr std::string_view k_digest_nao_suportado = "Digest %s não suportado em %s";
inline constexpr std::string_view k_algoritmo_nao_suportado =
    "O Provedor de Criptografia não suporta o algoritmo: %s";
inline constexpr std::string_view k_certificado_sem_crypto =
    "Certificado não pode ser carregado po MS CryptoAPI";
// Digest signing reports a failing step as "<step> , erro: $<library text>" through this text.
inline constexpr std::string_view k_falha_passo = "%s , erro: $%s";

// Document CNPJ against the certificate's.
inline constexpr std::string_view k_erro_cnpj_documento = "Erro CNPJ Documento: %s";
inline constexpr std::string_view k_cnpj_invalido = "CNPJ inválido";
inline constexpr std::string_view k_cnpj_diferente =
    "O CNPJ do Documento é diferente do CNPJ do Certificado Digital";

} // namespace dfe::crypto::msg
