#pragma once
// Every Portuguese text the printed documents and their failures show.

namespace reports::msg {

// --- Failures ---------------------------------------------------------------
inline constexpr const char* k_nenhum_relatorio = "Nenhum relatorio foi inicializado.";
inline constexpr const char* k_dacte_tipo = "DACTE deve ser do tipo TCTeEngine";
inline constexpr const char* k_damdfe_tipo = "DAMDFe deve ser do tipo TMDFeEngine";
inline constexpr const char* k_codigo_barras_invalido = "Código de barras: esperado um número par de dígitos: ";

// --- DACTE: document information -------------------------------------------
inline constexpr const char* k_dacte_titulo_pdf = "DACTE - Conhecimento nº ";
inline constexpr const char* k_kw_numero = "Número:";
inline constexpr const char* k_kw_emissao = "; Data de emissão: ";
inline constexpr const char* k_kw_destinatario = "; Destinatário: ";
inline constexpr const char* k_kw_cnpj = "; CNPJ: ";

// --- DACTE: receipt stub ----------------------------------------------------
inline constexpr const char* k_canhoto_declaracao =
    "DECLARO QUE RECEBI OS VOLUMES DESTE CONHECIMENTO EM PERFEITO ESTADO PELO QUE DOU POR CUMPRIDO O PRESENTE "
    "CONTRATO DE TRANSPORTE";
inline constexpr const char* k_nome = "NOME";
inline constexpr const char* k_rg = "RG";
inline constexpr const char* k_assinatura = "ASSINATURA / CARIMBO";
inline constexpr const char* k_chegada = "CHEGADA DATA/HORA";
inline constexpr const char* k_saida = "SAÍDA DATA/HORA";
inline constexpr const char* k_data_hora_vazia = "__/__/__    __:__";
inline constexpr const char* k_cte = "CT-E";
inline constexpr const char* k_cte_os = "CT-E OS";
inline constexpr const char* k_n = "N.";
inline constexpr const char* k_serie_dp = "SÉRIE:";
inline constexpr const char* k_resumo_emit = "EMIT: ";
inline constexpr const char* k_resumo_emissao = "EMISSÃO: ";
inline constexpr const char* k_resumo_tomador = "  -  TOMADOR: ";
inline constexpr const char* k_resumo_valor = " - VALOR A RECEBER: R$ ";

// --- DACTE: header ----------------------------------------------------------
inline constexpr const char* k_dacte = "DACTE";
inline constexpr const char* k_dacte_os = "DACTE OS";
inline constexpr const char* k_dacte_subtitulo = "Documento Auxiliar do Conhecimento de Transporte Eletrônico";
inline constexpr const char* k_dacte_os_subtitulo =
    "Documento Auxiliar do Conhecimento de Transporte Eletrônico para Outros Serviços";
inline constexpr const char* k_modal = "MODAL";
inline constexpr const char* k_modelo = "MODELO";
inline constexpr const char* k_serie = "SÉRIE";
inline constexpr const char* k_numero = "NÚMERO";
inline constexpr const char* k_folha = "FOLHA";
inline constexpr const char* k_data_hora_emissao = "DATA E HORA DE EMISSÃO";
inline constexpr const char* k_tipo_cte = "TIPO DO CT-E";
inline constexpr const char* k_tipo_servico = "TIPO DO SERVIÇO";
inline constexpr const char* k_chave_acesso = "Chave de acesso";
inline constexpr const char* k_suframa = "INSC. SUFRAMA DO DESTINATÁRIO";
inline constexpr const char* k_portal1 = "Consulta de autenticidade no portal nacional do CT-e, no site da Sefaz";
inline constexpr const char* k_portal2 = "Autorizadora, ou em ";
inline constexpr const char* k_portal_cte = "http://www.cte.fazenda.gov.br/portal";
inline constexpr const char* k_end_cep = "CEP: ";
inline constexpr const char* k_end_cnpj = "CNPJ: ";
inline constexpr const char* k_end_ie = "INSCRIÇÃO ESTADUAL: ";
inline constexpr const char* k_end_fone = "TELEFONE: ";
inline constexpr const char* k_end_site = "SITE: ";
inline constexpr const char* k_end_email = "E-MAIL: ";
inline constexpr const char* k_globalizado = "INDICADOR DO CT-E GLOBALIZADO";
inline constexpr const char* k_inf_globalizado = "INFORMAÇÕES DO CT-E GLOBALIZADO";
inline constexpr const char* k_cfop_natureza_os = "CÓDIGO FISCAL DE OPERAÇÕES E PRESTAÇÕES - NATUREZA DA OPERAÇÃO";
inline constexpr const char* k_tomador_servico = "TOMADOR DO SERVIÇO";
inline constexpr const char* k_forma_pagamento = "FORMA DE PAGAMENTO";
inline constexpr const char* k_sim = "SIM";
inline constexpr const char* k_nao = "NÃO";
inline constexpr const char* k_prot_autorizacao = "PROTOCOLO DE AUTORIZAÇÃO DE USO";
inline constexpr const char* k_prot_cancelamento = "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO";
inline constexpr const char* k_prot_denegacao = "PROTOCOLO DE DENEGAÇÃO DE USO";
inline constexpr const char* k_prot_numero = "N. PROTOCOLO";
inline constexpr const char* k_dados_cte = "DADOS DO CT-E";

// --- DACTE: parties ---------------------------------------------------------
inline constexpr const char* k_cfop_natureza = "CFOP - NATUREZA DA OPERAÇÃO";
inline constexpr const char* k_origem = "ORIGEM DA PRESTAÇÃO";
inline constexpr const char* k_destino = "DESTINO DA PRESTAÇÃO";
inline constexpr const char* k_inicio_prestacao = "INÍCIO DA PRESTAÇÃO";
inline constexpr const char* k_percurso = "PERCURSO DO VEÍCULO";
inline constexpr const char* k_termino_prestacao = "TÉRMINO DA PRESTAÇÃO";
inline constexpr const char* k_remetente = "REMETENTE";
inline constexpr const char* k_destinatario = "DESTINATÁRIO";
inline constexpr const char* k_expedidor = "EXPEDIDOR";
inline constexpr const char* k_recebedor = "RECEBEDOR";
inline constexpr const char* k_endereco = "ENDEREÇO";
inline constexpr const char* k_cep = "CEP";
inline constexpr const char* k_municipio = "MUNICÍPIO";
inline constexpr const char* k_cnpj_cpf = "CNPJ/CPF";
inline constexpr const char* k_inscricao_estadual = "INSCRIÇÃO ESTADUAL";
inline constexpr const char* k_pais = "PAÍS";
inline constexpr const char* k_fone = "FONE";

// --- DACTE: cargo, values, documents ------------------------------------------
inline constexpr const char* k_produto_predominante = "PRODUTO PREDOMINANTE";
inline constexpr const char* k_outras_caract = "OUTRAS CARACTERÍSTICAS DA CARGA";
inline constexpr const char* k_valor_mercadoria = "VALOR TOTAL DA MERCADORIA";
inline constexpr const char* k_peso_bruto = "PESO BRUTO (Kg)";
inline constexpr const char* k_peso_bc = "PESO BASE CÁLC. (Kg)";
inline constexpr const char* k_peso_aferido = "PESO AFERIDO (Kg)";
inline constexpr const char* k_cubagem = "CUBAGEM (M3)";
inline constexpr const char* k_qtde_volumes = "QTDE. VOLUMES (Unid)";
inline constexpr const char* k_nome_seguradora = "NOME DA SEGURADORA";
inline constexpr const char* k_responsavel = "RESPONSÁVEL";
inline constexpr const char* k_numero_apolice = "NÚMERO DA APÓLICE";
inline constexpr const char* k_numero_averbacao = "NÚMERO DA AVERBAÇÃO";
inline constexpr const char* k_seguro_viagem = "SEGURO DA VIAGEM";
inline constexpr const char* k_cte_complementado = "CT-e COMPLEMENTADO";
inline constexpr const char* k_chave_complementado = "CHAVE DO CT-E COMPLEMENTADO";
inline constexpr const char* k_valor_complementado = "VALOR COMPLEMENTADO";
inline constexpr const char* k_perigosos = "INFORMAÇÕES SOBRE PRODUTOS PERIGOSOS";
inline constexpr const char* k_peri_onu = "Nº ONU";
inline constexpr const char* k_peri_nome = "NOME APROPRIADO PARA EMBARQUE DO PRODUTO";
inline constexpr const char* k_peri_classe = "CLASSE E RISCOS";
inline constexpr const char* k_peri_grupo = "GRUPO DE EMBALAGEM";
inline constexpr const char* k_peri_qtd = "QTDE TOTAL POR PRODUTO";
inline constexpr const char* k_peri_vol = "QTDE E TIPO DE VOLUMES";
inline constexpr const char* k_servico_os = "INFORMAÇÕES DA PRESTAÇÃO DO SERVIÇO";
inline constexpr const char* k_quantidade = "QUANTIDADE";
inline constexpr const char* k_descricao_servico = "DESCRIÇÃO DO SERVIÇO PRESTADO";
inline constexpr const char* k_componentes = "COMPONENTES DO VALOR DA PRESTAÇÃO DE SERVIÇO";
inline constexpr const char* k_valor = "VALOR";
inline constexpr const char* k_valor_total_servico = "VALOR TOTAL DO SERVIÇO";
inline constexpr const char* k_valor_receber = "VALOR A RECEBER";
inline constexpr const char* k_imposto = "INFORMAÇÕES RELATIVAS AO IMPOSTO";
inline constexpr const char* k_sit_trib = "SITUAÇÃO TRIBUTÁRIA";
inline constexpr const char* k_base_calculo = "BASE DE CÁLCULO";
inline constexpr const char* k_aliq_icms = "ALÍQ. ICMS";
inline constexpr const char* k_valor_icms = "VALOR ICMS";
inline constexpr const char* k_red_bc = "% RED.BC.CALC.";
inline constexpr const char* k_icms_st = "ICMS ST";
inline constexpr const char* k_valor_pis = "VALOR DO PIS";
inline constexpr const char* k_valor_cofins = "VALOR COFINS";
inline constexpr const char* k_valor_ir = "VALOR DO IMPOSTO DE RENDA";
inline constexpr const char* k_valor_inss = "VALOR DO INSS";
inline constexpr const char* k_valor_csll = "VALOR DO CSLL";
inline constexpr const char* k_docs_originarios = "DOCUMENTOS ORIGINÁRIOS";
inline constexpr const char* k_tp_doc = "TP DOC.";
inline constexpr const char* k_cnpj_cpf_emitente = "CNPJ/CPF EMITENTE";
inline constexpr const char* k_serie_nro = "SÉRIE/NRO. DOCUMENTO";
inline constexpr const char* k_chave_dfe = "CHAVE DO DF-e";
inline constexpr const char* k_observacoes = "OBSERVAÇÕES";
inline constexpr const char* k_veiculos_novos = "INFORMAÇÕES SOBRE VEÍCULOS NOVOS TRANSPORTADOS";
inline constexpr const char* k_uso_emissor = "USO EXCLUSIVO DO EMISSOR DO CT-E";
inline constexpr const char* k_reservado_fisco = "RESERVADO AO FISCO";
inline constexpr const char* k_data_hora_impressao = "DATA E HORA DA IMPRESSÃO: ";

} // namespace reports::msg
