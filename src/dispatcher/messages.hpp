#pragma once
// User-visible texts of the dispatcher.

#include <cstddef>

namespace dispatcher::msg {

// Field names.
inline constexpr const char* k_campo_error = "Error";
inline constexpr const char* k_campo_cstat = "cStat";
inline constexpr const char* k_campo_xmotivo = "xMotivo";
inline constexpr const char* k_campo_versao = "Versao";

// "Comando " + name + " inexistente!"
inline constexpr const char* k_comando = "Comando ";
inline constexpr const char* k_inexistente = " inexistente!";

// Banner.
inline constexpr const char* k_banner_emissor = "Emissor: ";
inline constexpr const char* k_banner_certificado = "Certificado: ";
inline constexpr const char* k_banner_ambiente = "Ambiente: ";
inline constexpr const char* k_producao = "Producao";
inline constexpr const char* k_homologacao = "Homologacao";

// fmt patterns.
inline constexpr const char* k_falha_ao_validar = "Falha ao validar {} id {}";
inline constexpr const char* k_list_index_out_of_bounds = "List index out of bounds ({})";
inline constexpr const char* k_nao_foi_possivel_abrir = "Não foi possível abrir o arquivo \"{}\"";
inline constexpr const char* k_versao_cte_invalida =
    "VersaoCTe inválida: \"{}\" (valores aceitos: 4.00, 3.00)";
inline constexpr const char* k_dacte_gtve =
    "GTV-e (modelo 64) não tem DACTE: a impressão da GTV-e não é suportada";
inline constexpr const char* k_token_invalido =
    "Token do emissor inválido: \"{}\" não pode ser usado como nome de pasta";
inline constexpr const char* k_serie_invalida =
    "Número de série do certificado inválido: \"{}\" não pode ser usado como nome de arquivo";
inline constexpr const char* k_token_sem_certificado =
    "O emissor \"{}\" não tem certificado próprio (certificados/<token>.pfx ou o número de série) e o "
    "certificado padrão não é do seu CNPJ";
inline constexpr const char* k_arquivo_fora_da_pasta =
    "Arquivo \"{}\" recusado: pelo HTTP só se abrem arquivos da pasta do emissor";
inline constexpr const char* k_arquivo_nao_comum =
    "Arquivo \"{}\" recusado: não é um arquivo comum da pasta do emissor (links simbólicos, FIFOs e "
    "dispositivos não são abertos)";
inline constexpr const char* k_arquivo_muito_grande = "Arquivo \"{}\" recusado: tem mais de {} bytes";
inline constexpr const char* k_falha_desconhecida = "Falha desconhecida ao executar o comando";
inline constexpr const char* k_cnpj_cpf_invalido =
    "CNPJ/CPF \"{}\" inválido: confira os dígitos verificadores (nada foi enviado)";

// Emission types in the settings.
inline constexpr const char* k_tipo_emissao_normal = "Normal";
inline constexpr const char* k_tipo_emissao_contingencia = "Contingencia";
inline constexpr const char* k_tipo_emissao_contingencia_acento = "Contingência";

// Longest token or certificate serial taken as a folder or file name.
inline constexpr std::size_t k_tamanho_maximo_componente = 128;

// Folders, relative to the current directory.
inline constexpr const char* k_pasta_xml = "/xml/";
inline constexpr const char* k_pasta_eventos = "/eventos";
inline constexpr const char* k_pasta_schemas = "/Schemas";
inline constexpr const char* k_pasta_certificados = "./certificados/";

// Health checks: {} is the folder or file.
inline constexpr const char* k_saude_esquemas = "{}: {} esquema(s) legível(is)";
inline constexpr const char* k_saude_sem_pasta = "{}: a pasta não existe";
inline constexpr const char* k_saude_sem_esquemas = "{}: nenhum esquema .xsd na pasta";
inline constexpr const char* k_saude_esquema_ilegivel = "{}: não pode ser lido";
inline constexpr const char* k_saude_tabela = "{}: {} seção(ões)";
inline constexpr const char* k_saude_tabela_embutida = "tabela embutida {}";
inline constexpr const char* k_saude_tabela_ilegivel = "{}: não pode ser lido";
inline constexpr const char* k_saude_tabela_vazia = "{}: nenhuma seção de endereços";
inline constexpr const char* k_saude_falha = "falha inesperada ao verificar";

// Printing.
inline constexpr const char* k_campo_pdf_gerado = "PDF Gerado";
// The system line printed by the DACTE and DAMDFE (SistemaDocumentos).
inline constexpr const char* k_sistema_documentos = "Varnel tecnologia - www.varnel.com.br";

// The PDF printing is a module beside the executable (or in its library
// folder), loaded by the first command that prints: %s is the file, %e the
// loader's error.
inline constexpr const char* k_modulo_pdf_ausente = "Módulo de impressão PDF não carregado (%s): %e";
inline constexpr const char* k_modulo_pdf_nao_encontrado = "arquivo não encontrado";
inline constexpr const char* k_modulo_pdf_outra_versao = "o módulo não é da versão %s";

} // namespace dispatcher::msg
