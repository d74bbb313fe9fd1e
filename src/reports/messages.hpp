/*
 * Holds every Portuguese text of the printed DACTE, DAMDFE and CT-e event documents, and of their
 * failure messages, as inline constexpr C strings grouped by document under section headers.
 * Nothing here formats anything. Some entries are patterns that a formatter fills. Others are
 * captions or labels whose leading or trailing blanks and padding matter, because they are joined
 * with values or stacked one under another. Editing a text can change widths, alignment and the
 * spacing of joined pieces, so the blanks are part of each value.
 */
#pragma once
// Every Portuguese text the printed documents and their failures show.

namespace reports::msg {

// --- Failures ---------------------------------------------------------------
inline constexpr const char* k_nenhum_relatorio = "Nenhum relatorio foi inicializado.";
// fmt pattern: the most pages one PDF may have.
inline constexpr const char* k_paginas_demais = "O relatório passaria de {} páginas: o documento não foi impresso";
// Each of the two type failures names the engine class its report accepts: TCTeEngine for the
// DACTE, TMDFeEngine for the DAMDFe.
inline constexpr const char* k_dacte_tipo = "DACTE deve ser do tipo TCTeEngine";
inline constexpr const char* k_damdfe_tipo = "DAMDFe deve ser do tipo TMDFeEngine";
// Ends in ": " so the rejected text can be appended after it.
inline constexpr const char* k_codigo_barras_invalido = "Código de barras: esperado um número par de dígitos: ";

// --- DACTE: document information -------------------------------------------
inline constexpr const char* k_dacte_titulo_pdf = "DACTE - Conhecimento nº ";
// k_kw_numero opens the keyword text; the following three begin with "; " so each label and its
// value chain after the previous one.
inline constexpr const char* k_kw_numero = "Número:";
inline constexpr const char* k_kw_emissao = "; Data de emissão: ";
inline constexpr const char* k_kw_destinatario = "; Destinatário: ";
inline constexpr const char* k_kw_cnpj = "; CNPJ: ";

// --- DACTE: receipt stub ----------------------------------------------------
inline constexpr const char* k_canhoto_declaracao =
    "DECLARO QUE RECEBI OS VOLUMES DESTE CONHECIMENTO EM PERFEITO ESTADO PELO QUE DOU POR CUMPRIDO O PRESENTE "
    "CONTRATO DE TRANSPORTE";
// Captions of the receipt stub's fill-in fields.
inline constexpr const char* k_nome = "NOME";
inline constexpr const char* k_rg = "RG";
inline constexpr const char* k_assinatura = "ASSINATURA / CARIMBO";
inline constexpr const char* k_chegada = "CHEGADA DATA/HORA";
inline constexpr const char* k_saida = "SAÍDA DATA/HORA";
// An empty date and time template of underscores, left for writing by hand.
inline constexpr const char* k_data_hora_vazia = "__/__/__    __:__";
// The two document names for the stub; the OS form matches k_dacte_os and its subtitle for other
// services.
inline constexpr const char* k_cte = "CT-E";
inline constexpr const char* k_cte_os = "CT-E OS";
// k_n and k_serie_dp carry their own punctuation, so a number can follow them directly.
inline constexpr const char* k_n = "N.";
inline constexpr const char* k_serie_dp = "SÉRIE:";
// The summary pieces carry their own separators: "  -  " before the taker and " - " before the
// amount to receive, and the first two end in ": ".
inline constexpr const char* k_resumo_emit = "EMIT: ";
inline constexpr const char* k_resumo_emissao = "EMISSÃO: ";
inline constexpr const char* k_resumo_tomador = "  -  TOMADOR: ";
inline constexpr const char* k_resumo_valor = " - VALOR A RECEBER: R$ ";

// --- DACTE: header ----------------------------------------------------------
inline constexpr const char* k_dacte = "DACTE";
inline constexpr const char* k_dacte_os = "DACTE OS";
// k_dacte_subtitulo and k_dacte_os_subtitulo pair with k_dacte and k_dacte_os.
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
// Mixed case, unlike the upper-case captions around it.
inline constexpr const char* k_chave_acesso = "Chave de acesso";
inline constexpr const char* k_suframa = "INSC. SUFRAMA DO DESTINATÁRIO";
inline constexpr const char* k_portal1 = "Consulta de autenticidade no portal nacional do CT-e, no site da Sefaz";
// Ends with a blank so k_portal_cte can follow it in the same text.
inline constexpr const char* k_portal2 = "Autorizadora, ou em ";
inline constexpr const char* k_portal_cte = "http://www.cte.fazenda.gov.br/portal";
// The address block labels end in ": " and are written directly before their values.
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
// The yes and no values shown in cells.
inline constexpr const char* k_sim = "SIM";
inline constexpr const char* k_nao = "NÃO";
// The protocol captions for authorization, cancellation and denial of use, in that order.
inline constexpr const char* k_prot_autorizacao = "PROTOCOLO DE AUTORIZAÇÃO DE USO";
inline constexpr const char* k_prot_cancelamento = "PROTOCOLO DE HOMOLOGAÇÃO DE CANCELAMENTO";
inline constexpr const char* k_prot_denegacao = "PROTOCOLO DE DENEGAÇÃO DE USO";
// The caption over the protocol number itself.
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
// Captions of the complemented CT-e block: the block title, the key and the complemented value.
inline constexpr const char* k_cte_complementado = "CT-e COMPLEMENTADO";
inline constexpr const char* k_chave_complementado = "CHAVE DO CT-E COMPLEMENTADO";
inline constexpr const char* k_valor_complementado = "VALOR COMPLEMENTADO";
inline constexpr const char* k_perigosos = "INFORMAÇÕES SOBRE PRODUTOS PERIGOSOS";
// Column captions that go with the k_perigosos title.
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
// k_ibscbs heads the IBS / CBS captions; the captions after the CST and class ones pair a rate
// with a value for the state IBS, the municipal IBS and the CBS.
inline constexpr const char* k_ibscbs = "IBS / CBS";
inline constexpr const char* k_ibscbs_cst = "CST";
inline constexpr const char* k_ibscbs_class_trib = "CCLASSTRIB";
inline constexpr const char* k_ibs_uf_aliq = "ALÍQ. IBS UF";
inline constexpr const char* k_ibs_uf_valor = "VALOR IBS UF";
inline constexpr const char* k_ibs_mun_aliq = "ALÍQ. IBS MUN.";
inline constexpr const char* k_ibs_mun_valor = "VALOR IBS MUN.";
inline constexpr const char* k_cbs_aliq = "ALÍQ. CBS";
inline constexpr const char* k_cbs_valor = "VALOR CBS";
inline constexpr const char* k_total_dfe = "VALOR TOTAL DF-e";
inline constexpr const char* k_docs_originarios = "DOCUMENTOS ORIGINÁRIOS";
inline constexpr const char* k_entregas = "DETALHAMENTO DAS ENTREGAS / PRESTAÇÕES";
inline constexpr const char* k_entrega_item = "ITEM";
inline constexpr const char* k_entrega_docs = "DOCUMENTOS";
inline constexpr const char* k_entrega_vprest = "VALOR DA PRESTAÇÃO";
inline constexpr const char* k_uf_inicio = "UF DE INÍCIO DA PRESTAÇÃO";
inline constexpr const char* k_uf_termino = "UF DE TÉRMINO DA PRESTAÇÃO";
// Column captions for a list of documents: type, issuer, series and number, and key.
inline constexpr const char* k_tp_doc = "TP DOC.";
inline constexpr const char* k_cnpj_cpf_emitente = "CNPJ/CPF EMITENTE";
inline constexpr const char* k_serie_nro = "SÉRIE/NRO. DOCUMENTO";
inline constexpr const char* k_chave_dfe = "CHAVE DO DF-e";
inline constexpr const char* k_observacoes = "OBSERVAÇÕES";
inline constexpr const char* k_veiculos_novos = "INFORMAÇÕES SOBRE VEÍCULOS NOVOS TRANSPORTADOS";
inline constexpr const char* k_uso_emissor = "USO EXCLUSIVO DO EMISSOR DO CT-E";
inline constexpr const char* k_reservado_fisco = "RESERVADO AO FISCO";
// Ends in ": " so the print date and time can be appended.
inline constexpr const char* k_data_hora_impressao = "DATA E HORA DA IMPRESSÃO: ";

// --- DACTE: modal blocks and texts ----------------------------------------------
inline constexpr const char* k_modal_rodoviario = "RODOVIÁRIO";
// One name per transport mode.
inline constexpr const char* k_modal_aereo = "AÉREO";
inline constexpr const char* k_modal_aquaviario = "AQUAVIÁRIO";
inline constexpr const char* k_modal_ferroviario = "FERROVIÁRIO";
inline constexpr const char* k_modal_dutoviario = "DUTOVIÁRIO";
inline constexpr const char* k_modal_multimodal = "MULTIMODAL";
// The CT-e type values.
inline constexpr const char* k_tipo_normal = "NORMAL";
inline constexpr const char* k_tipo_complemento = "COMPLEMENTO";
inline constexpr const char* k_tipo_anulacao = "ANULAÇÃO";
inline constexpr const char* k_tipo_substituto = "SUBSTITUTO";
inline constexpr const char* k_tipo_gtve = "GTVe";
inline constexpr const char* k_tipo_simplificado = "SIMPLIFICADO";
inline constexpr const char* k_tipo_subst_simplificado = "SUBSTITUTO SIMPLIFICADO";
// The service type values.
inline constexpr const char* k_serv_subcontratacao = "SUBCONTRATAÇÃO";
inline constexpr const char* k_serv_redespacho = "REDESPACHO";
inline constexpr const char* k_serv_redespacho_intermediario = "REDESPACHO INTERMEDIÁRIO";
inline constexpr const char* k_serv_vinculado_multimodal = "SERVIÇO VINCULADO A MULTIMODAL";
inline constexpr const char* k_serv_pessoas = "TRANSPORTE DE PESSOAS";
inline constexpr const char* k_serv_valores = "TRANSPORTE DE VALORES";
inline constexpr const char* k_serv_bagagem = "EXCESSO DE BAGAGEM";
// The taker values; k_toma_destinatario is written differently from the k_destinatario caption.
inline constexpr const char* k_toma_remetente = "REMETENTE";
inline constexpr const char* k_toma_expedidor = "EXPEDIDOR";
inline constexpr const char* k_toma_recebedor = "RECEBEDOR";
inline constexpr const char* k_toma_destinatario = "DESTINATARIO";
inline constexpr const char* k_toma_outros = "OUTROS";
// The payment values.
inline constexpr const char* k_pag_pago = "PAGO";
inline constexpr const char* k_pag_a_pagar = "A PAGAR";
inline constexpr const char* k_pag_outros = "OUTROS";
// The values for the responsible party.
inline constexpr const char* k_resp_emitente = "EMITENTE";
inline constexpr const char* k_resp_tomador = "TOMADOR DO SERVIÇO";
// Three titles of the road modal block: plain, fractional cargo and full load.
inline constexpr const char* k_rodo_titulo = "DADOS ESPECÍFICOS DO MODAL RODOVIÁRIO";
inline constexpr const char* k_rodo_titulo_fracionada = "DADOS ESPECÍFICOS DO MODAL RODOVIÁRIO - CARGA FRACIONADA";
inline constexpr const char* k_rodo_titulo_lotacao = "DADOS ESPECÍFICOS DO MODAL RODOVIÁRIO - LOTAÇÃO";
inline constexpr const char* k_lotacao = "LOTAÇÃO";
inline constexpr const char* k_rntrc_empresa = "RNTRC DA EMPRESA";
inline constexpr const char* k_data_prevista = "DATA PREVISTA DE ENTREGA";
inline constexpr const char* k_ciot = "CIOT";
// A fixed sentence, not built from any document data.
inline constexpr const char* k_legislacao_rodo =
    "ESTE CONHECIMENTO DE TRANSPORTE ATENDE À LEGISLAÇÃO DE TRANSPORTE RODOVIÁRIO EM VIGOR";
inline constexpr const char* k_conj_transportador = "IDENTIFICAÇÃO DO CONJ. TRANSPORTADOR";
inline constexpr const char* k_tipo = "TIPO";
inline constexpr const char* k_placa = "PLACA";
inline constexpr const char* k_uf = "UF";
inline constexpr const char* k_rntrc = "RNTRC";
// Mixed-case vehicle roles for the traction unit and the trailer.
inline constexpr const char* k_tracao = "Tração";
inline constexpr const char* k_reboque = "Reboque";
inline constexpr const char* k_vale_pedagio = "INFORMAÇÕES REFERENTES AO VALE-PEDÁGIO";
inline constexpr const char* k_valor_total = "VALOR TOTAL";
inline constexpr const char* k_empresa_credenciada = "EMPRESA CREDENCIADA";
inline constexpr const char* k_numero_dispositivo = "NÚMERO DO DISPOSITIVO";
inline constexpr const char* k_codigo_transacao = "CÓDIGO DA TRANSAÇÃO";
inline constexpr const char* k_vigencia = "VIGÊNCIA";
inline constexpr const char* k_nome_motorista = "NOME DO MOTORISTA";
inline constexpr const char* k_cpf_motorista = "CPF DO MOTORISTA";
inline constexpr const char* k_lacres = "IDENTIFICAÇÃO DOS LACRES EM TRÂNSITO";
inline constexpr const char* k_nro_reg_esp = "NRO. REG. ESP.";
inline constexpr const char* k_os_taf = "TERMO DE AUTORIZAÇÃO DE FRETAMENTO";
inline constexpr const char* k_os_reg_estadual = "Nº DE REGISTRO ESTADUAL";
inline constexpr const char* k_os_placa = "PLACA DO VEÍCULO";
inline constexpr const char* k_os_renavam = "RENAVAM DO VEÍCULO";
inline constexpr const char* k_aereo_titulo = "INFORMAÇÕES ESPECÍFICAS DO MODAL AÉREO";
inline constexpr const char* k_numero_minuta = "NÚMERO DA MINUTA";
inline constexpr const char* k_numero_oca = "NÚMERO OPERACIONAL DO CONHECIMENTO AÉREO";
inline constexpr const char* k_dados_tarifa = "DADOS DA TARIFA";
inline constexpr const char* k_trecho = "TRECHO";
inline constexpr const char* k_cl = "CL";
inline constexpr const char* k_codigo = "CÓDIGO";
inline constexpr const char* k_retirada = "DADOS RELATIVOS A RETIRADA DA CARGA";
inline constexpr const char* k_retira = "RETIRA";
inline constexpr const char* k_caract_servico = "CARACTERISTICAS ADICIONAIS DO SERVIÇO";
inline constexpr const char* k_caract_transporte = "CARACTERISTICAS ADICIONAIS DO TRANSPORTE";
inline constexpr const char* k_loja_agente = "LOJA OU AGENTE EMISSOR";
inline constexpr const char* k_conta_corrente = "CONTA CORRENTE";
inline constexpr const char* k_aquav_titulo = "INFORMAÇÕES ESPECÍFICAS DO MODAL AQUAVIÁRIO";
inline constexpr const char* k_tipo_navegacao = "TIPO DE NAVEGAÇÃO";
// The values that go with k_tipo_navegacao.
inline constexpr const char* k_navegacao_interior = "INTERIOR";
inline constexpr const char* k_navegacao_cabotagem = "CABOTAGEM";
inline constexpr const char* k_direcao = "DIREÇÃO";
// The values that go with k_direcao.
inline constexpr const char* k_direcao_norte = "NORTE";
inline constexpr const char* k_direcao_leste = "LESTE";
inline constexpr const char* k_direcao_sul = "SUL";
inline constexpr const char* k_direcao_oeste = "OESTE";
inline constexpr const char* k_navio = "IDENTIFICAÇÃO DO NAVIO / REBOCADOR";
inline constexpr const char* k_viagem = "NÚMERO DA VIAGEM";
inline constexpr const char* k_balsas = "IDENTIFICAÇÃO DAS BALSAS";
inline constexpr const char* k_afrmm = "VALOR DO AFRMM";
inline constexpr const char* k_vprest_afrmm = "VALOR DA PRESTAÇÃO BASE DE CÁLCULO DO AFRMM";
inline constexpr const char* k_fluxo_titulo = "PREVISÃO DO FLUXO DA CARGA";
// Three long captions that differ only in their last words: origin, passage and destination.
inline constexpr const char* k_fluxo_origem = "SIGLA OU CÓDIGO INT. DA FILIAL/PORTO/ESTAÇÃO/AEROPORTO DE ORIGEM";
inline constexpr const char* k_fluxo_passagem = "SIGLA OU CÓDIGO INT. DA FILIAL/PORTO/ESTAÇÃO/AEROPORTO DE PASSAGEM";
inline constexpr const char* k_fluxo_destino = "SIGLA OU CÓDIGO INT. DA FILIAL/PORTO/ESTAÇÃO/AEROPORTO DE DESTINO";
inline constexpr const char* k_veic_chassi = "CHASSI";
inline constexpr const char* k_veic_cor = "COR";
inline constexpr const char* k_veic_desc_cor = "DESCRIÇÃO DA COR";
inline constexpr const char* k_veic_modelo = "CÓDIGO MARCA MODELO";
inline constexpr const char* k_veic_valor = "VALOR UNITÁRIO";
inline constexpr const char* k_veic_frete = "FRETE UNITÁRIO";
inline constexpr const char* k_anulacao_numero = "NÚMERO";
// Ends with two blanks so the key can follow it.
inline constexpr const char* k_anulacao_chave = "CHAVE  ";
// These suffixes begin with two blanks so they can be appended to another text with a gap.
inline constexpr const char* k_anualado = "  ANUALADO";
inline constexpr const char* k_substituido = "  SUBSTITUÍDO";
inline constexpr const char* k_de_anulacao = "  DE ANULAÇÃO";
inline constexpr const char* k_chave_cte_anulacao = "CHAVE CT-E ANULAÇÃO";
// Document type prefixes; those with a trailing blank, such as "NF-E ", are followed directly by a
// number or key.
inline constexpr const char* k_doc_nf = "NF";
inline constexpr const char* k_doc_nfe = "NF-E ";
inline constexpr const char* k_doc_declaracao = "DECLAR";
// The labels ending in ": " introduce the document's number after its type.
inline constexpr const char* k_doc_declaracao_num = "N. Doc.: ";
inline constexpr const char* k_doc_duto = "DUTO";
inline constexpr const char* k_doc_duto_num = "Dutoviário Doc.: ";
inline constexpr const char* k_doc_cfe = "CF-e SAT ";
inline constexpr const char* k_doc_cfe_num = "CF-e SAT.: ";
inline constexpr const char* k_doc_nfce = "NFC-E ";
inline constexpr const char* k_doc_outros = "Outros";
// Starts with a blank, unlike the other number labels, so it joins onto a preceding text.
inline constexpr const char* k_doc_outros_num = " Doc.: ";
inline constexpr const char* k_doc_cte = "CT-E";
// Status banners; the homologation and not-sent texts come in the variants listed, and each
// variant is a separate text.
inline constexpr const char* k_status_homologacao = "CT-e SEM VALOR FISCAL - AMBIENTE DE HOMOLOGAÇÃO";
inline constexpr const char* k_status_nao_enviado_homologacao = "CT-e NÃO ENVIADO, SEM VALOR FISCAL - HOMOLOGAÇÃO";
inline constexpr const char* k_status_nao_enviado = "CT-e NÃO ENVIADO, SEM VALOR FISCAL";
inline constexpr const char* k_status_cancelado = "CT-e CANCELADO";
inline constexpr const char* k_status_denegado = "CT-e DENEGADO";
// Fixed observation texts for contingency and for EPEC.
inline constexpr const char* k_obs_contingencia = "DACTE em Contingência - Impresso em decorrência de problemas técnicos.";
inline constexpr const char* k_obs_epec = "EPEC regularmente recebida pela Receita Federal do Brasil";

// --- DAMDFE ---------------------------------------------------------------------
inline constexpr const char* k_damdfe_titulo_pdf = "DAMDFe - MDFe nº ";
inline constexpr const char* k_damdfe = "DAMDFE";
inline constexpr const char* k_damdfe_subtitulo = "Documento Auxiliar de Manifesto Eletrônico de Documentos Fiscais";
// Abbreviated captions; k_uf_descarga keeps its abbreviation point.
inline constexpr const char* k_uf_carrega = "UF Carrega";
inline constexpr const char* k_uf_descarga = "UF Descar.";
// One MDF-e modal title per modal.
inline constexpr const char* k_mdfe_rodo = "MODAL RODOVIÁRIO DE CARGA";
inline constexpr const char* k_mdfe_aereo = "MODAL AÉREO DE CARGA";
inline constexpr const char* k_mdfe_aquav = "MODAL AQUAVIÁRIO DE CARGA";
inline constexpr const char* k_mdfe_ferrov = "MODAL FERROVIÁRIO DE CARGA";
// Count and total captions; the total weight caption exists both in kilograms and in tons.
inline constexpr const char* k_qtde_cte = "QTDE CT-e";
inline constexpr const char* k_qtde_nfe = "QTDE NF-e";
inline constexpr const char* k_qtde_mdfe = "QTDE MDF-e";
inline constexpr const char* k_peso_total_kg = "PESO TOTAL (Kg)";
inline constexpr const char* k_peso_total_ton = "PESO TOTAL (Ton)";
inline constexpr const char* k_controle_fisco = "Controle do Fisco";
inline constexpr const char* k_protocolo_mdfe = "Protocolo de autorização de uso";
// Ends with an opening parenthesis; the text completing it is appended after it.
inline constexpr const char* k_aviso_contingencia =
    "EMISSÃO EM CONTINGÊNCIA. Obrigatória a autorização em 168 horas após esta Emissão (";
// Ends with a blank so k_portal_mdfe can follow it.
inline constexpr const char* k_consulte_em = "Consulte em: ";
inline constexpr const char* k_portal_mdfe = "https://dfe-portal.svrs.rs.gov.br/MDFE/Consulta";
inline constexpr const char* k_veiculo = "Veículo";
inline constexpr const char* k_placa_mdfe = "Placa";
inline constexpr const char* k_condutor = "Condutor";
inline constexpr const char* k_cpf = "CPF";
inline constexpr const char* k_nome_mdfe = "Nome";
inline constexpr const char* k_vale_pedagio_mdfe = "Vale Pedágio";
inline constexpr const char* k_resp_cnpj = "Responsável CNPJ";
inline constexpr const char* k_forn_cnpj = "Fornecedor CNPJ";
inline constexpr const char* k_n_comprovante = "N. Comprovante";
inline constexpr const char* k_resp_seguro = "Responsável pelo Seguro - ";
inline constexpr const char* k_nome_seguradora_mdfe = "Nome da Seguradora";
inline constexpr const char* k_numero_apolice_mdfe = "Número da Apólice";
inline constexpr const char* k_cod_embarcacao = "Código da Embarcação";
inline constexpr const char* k_nome_embarcacao = "Nome da Embarcação";
inline constexpr const char* k_codigo_mdfe = "Código";
inline constexpr const char* k_terminal_carregamento = "Nome do Terminal de Carregamento";
inline constexpr const char* k_terminal_descarregamento = "Nome do Terminal de Descarregamento";
inline constexpr const char* k_relacao_docs = "Relação dos Documentos Fiscais Eletrônicos";
inline constexpr const char* k_tp_doc_mdfe = "Tp. Doc.";
inline constexpr const char* k_cnpj_cpf_emitente_mdfe = "CNPJ/CPF Emitente";
inline constexpr const char* k_serie_nro_mdfe = "Série/Nro. Documento";
// A printf-style pattern with %s for the municipality, unlike k_paginas_demais, which is a fmt
// pattern with {}; each has to go to its own kind of formatter.
inline constexpr const char* k_municipio_descarregamento = "Município de Descarregamento: %s ";
// Document type labels padded with blanks to one width, so whatever follows them starts in the
// same column.
inline constexpr const char* k_doc_mdfe_cte = "CT-e          ";
inline constexpr const char* k_doc_mdfe_ct = "CT            ";
inline constexpr const char* k_doc_mdfe_nfe = "NF-e          ";
inline constexpr const char* k_doc_mdfe_nf = "NF            ";
inline constexpr const char* k_doc_mdfe_mdfe = "MDF-e         ";
inline constexpr const char* k_observacao_mdfe = "Observação";
// The MDF-e status banners.
inline constexpr const char* k_mdfe_nao_enviado = "MDF-E NÃO ENVIADO PARA SEFAZ";
inline constexpr const char* k_mdfe_homologacao = "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
inline constexpr const char* k_mdfe_cancelado = "MDF-e CANCELADO";
inline constexpr const char* k_mdfe_encerrado = "MDF-e ENCERRADO";
inline constexpr const char* k_mdfe_denegado = "MDF-e DENEGADO";
// Ends in ": " so the print date and time can be appended.
inline constexpr const char* k_data_hora_impressao_mdfe = "DATA / HORA DA IMPRESSÃO: ";
// The first two begin with three blanks to separate them from the previous text on the same line.
inline constexpr const char* k_end_ie_mdfe = "   IE: ";
inline constexpr const char* k_end_cep_mdfe = "   CEP: ";
inline constexpr const char* k_end_tel_mdfe = "TEL.: ";

// --- CT-e event print -------------------------------------------------------------
inline constexpr const char* k_evento_titulo_pdf = "Evento: ";
// One title per CT-e event kind.
inline constexpr const char* k_ev_cce = "CARTA DE CORREÇÃO ELETRÔNICA";
inline constexpr const char* k_ev_cancelamento = "CANCELAMENTO";
inline constexpr const char* k_ev_epec = "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA - EPEC";
// The same title as k_ev_epec without the trailing " - EPEC".
inline constexpr const char* k_ev_epec_bloco = "EVENTO PRÉVIO DE EMISSÃO EM CONTINGÊNCIA";
inline constexpr const char* k_ev_multimodal = "REGISTROS DO MULTIMODAL";
inline constexpr const char* k_ev_desacordo = "PRESTAÇÃO DE SERVIÇO EM DESACORDO";
inline constexpr const char* k_ev_gtv = "INFORMAÇÕES DA GTV";
inline constexpr const char* k_ev_comprovante = "COMPROVANTE DE ENTREGA";
inline constexpr const char* k_ev_canc_comprovante = "CANCELAMENTO DO COMPROVANTE DE ENTREGA";
// Fixed notices: the print has no fiscal value, and the event can be checked with the authorizing
// tax office.
inline constexpr const char* k_ev_sem_valor = "Não possui valor fiscal, simples representação do evento indicado abaixo.";
inline constexpr const char* k_ev_consulte = "CONSULTE A AUTENTICIDADE DO EVENTO NO SITE DA SEFAZ AUTORIZADORA.";
inline constexpr const char* k_ev_cte = "CONHECIMENTO DE TRANSPORTE ELETRÔNICO - CT-e";
inline constexpr const char* k_ev_emitente = "EMITENTE";
// Party block captions; k_ev_cnpj and k_ev_cnpj_cpf are two forms of the document caption.
inline constexpr const char* k_ev_nome = "NOME / RAZÃO SOCIAL";
inline constexpr const char* k_ev_cnpj = "CNPJ";
inline constexpr const char* k_ev_cnpj_cpf = "CNPJ / CPF";
inline constexpr const char* k_ev_bairro = "BAIRRO";
inline constexpr const char* k_ev_fone = "FONE / FAX";
inline constexpr const char* k_ev_orgao = "ORGÃO";
inline constexpr const char* k_ev_ambiente = "AMBIENTE";
// The two values of the environment cell.
inline constexpr const char* k_ev_producao = "PRODUÇÃO";
inline constexpr const char* k_ev_homologacao = "HOMOLOGAÇÃO - SEM VALOR FISCAL";
// Captions of the event data cells, one per event field of TEventoView.
inline constexpr const char* k_ev_data = "DATA E HORA DE EMISSÃO DO EVENTO";
inline constexpr const char* k_ev_evento = "EVENTO";
inline constexpr const char* k_ev_descricao = "DESCRIÇÃO DO EVENTO";
inline constexpr const char* k_ev_sequencia = "SEQUÊNCIA DO EVENTO";
inline constexpr const char* k_ev_status = "STATUS";
inline constexpr const char* k_ev_protocolo = "N° PROTOCOLO";
// The possible titles of the conditions / description block.
inline constexpr const char* k_ev_condicoes = "CONDIÇÕES DE USO";
inline constexpr const char* k_ev_descricao_bloco = "DESCRIÇÃO";
inline constexpr const char* k_ev_justificativa = "JUSTIFICATIVA";
inline constexpr const char* k_ev_info_gtv = "INFORMAÇÕES DO GTV";
// Same words as k_mdfe_homologacao.
inline constexpr const char* k_ev_amb_homologacao = "AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
// k_ev_correcao titles the corrections table, and the next four are its columns, in the order of a
// correction row: group, field, value, item.
inline constexpr const char* k_ev_correcao = "CORREÇÃO";
inline constexpr const char* k_ev_grupo = "GRUPO";
inline constexpr const char* k_ev_campo = "CAMPO";
inline constexpr const char* k_ev_valor = "VALOR";
inline constexpr const char* k_ev_item = "ITEM";
// One fixed text split into five lines and kept in this order; the breaks are part of the texts,
// so changing one line's length may call for rewrapping its neighbours.
inline constexpr const char* k_cce_linha1 =
    "A Carta de Correção e disciplinada pelo Art. 58-B do CONVENIO/SINIEF 06/89: Fica permitida a utilizacao de "
    "carta de correcao, para regularização";
inline constexpr const char* k_cce_linha2 =
    "de erro ocorrido na emissão de documentos fiscais relativos a prestação de serviço de transporte, desde que o "
    "erro nao esteja relacionado com:";
inline constexpr const char* k_cce_linha3 =
    "I - as variaveis que determinam o valor do imposto tais como: base de calculo, alíquota, diferença de preço, "
    "quantidade, valor da prestação;";
inline constexpr const char* k_cce_linha4 =
    "II - a correção de dados cadastrais que implique mudanca do emitente, tomador, remetente ou do destinatário;";
inline constexpr const char* k_cce_linha5 = "III - a data de emissão ou de saída.";
// Padded so the colons line up: each cancellation label is 26 characters before its colon.
inline constexpr const char* k_canc_protocolo = "Protocolo do CTe Cancelado: ";
inline constexpr const char* k_canc_motivo = "Motivo do Cancelamento    : ";
inline constexpr const char* k_canc_chave = "Chave do CTe Cancelado    : ";
// The EPEC labels are padded to one width before the colon; k_epec_uf is not part of that aligned
// group.
inline constexpr const char* k_epec_motivo = "Motivo do EPEC     : ";
inline constexpr const char* k_epec_icms = "Valor do ICMS      : ";
inline constexpr const char* k_epec_prestacao = "Valor da Prestação : ";
inline constexpr const char* k_epec_carga = "Valor da Carga     : ";
inline constexpr const char* k_epec_uf = "UF de inicio/fim da prestação: ";
// Each event kind's labels are padded to one width: multimodal, GTV and delivery proof;
// k_mm_documento and k_ce_documento have the same text.
inline constexpr const char* k_mm_registro = "Registro : ";
inline constexpr const char* k_mm_documento = "Documento: ";
inline constexpr const char* k_gtv_documento = "Documento    : ";
inline constexpr const char* k_gtv_identificador = "Identificador: ";
inline constexpr const char* k_ce_documento = "Documento: ";
inline constexpr const char* k_ce_nome = "Nome     : ";
inline constexpr const char* k_ce_latitude = "Latitude : ";
inline constexpr const char* k_ce_longitude = "Longitude: ";
// Not padded, since it is the only label of its event kind.
inline constexpr const char* k_canc_ce_protocolo = "Protocolo do Evento Cancelado: ";

// --- Tax situation and insurance texts -----------------------------------------
inline constexpr const char* k_icms00 = "00 - tributação normal ICMS";
// Each ICMS text starts with its situation code; k_icms_outra_uf also starts with 90, so the
// prefix alone does not tell it from k_icms90.
inline constexpr const char* k_icms20 = "20 - tributação com BC reduzida do ICMS";
inline constexpr const char* k_icms40 = "40 - ICMS isenção";
inline constexpr const char* k_icms41 = "41 - ICMS não tributada";
inline constexpr const char* k_icms51 = "51 - ICMS diferido";
inline constexpr const char* k_icms60 = "60 - ICMS cobrado por substituição tributária";
inline constexpr const char* k_icms90 = "90 - ICMS outros";
inline constexpr const char* k_icms_outra_uf =
    "90 - ICMS devido à UF de origem da prestação, quando diferente da UF do emitente";
// The Simples Nacional text, the only one here with no code prefix.
inline constexpr const char* k_icms_sn = "SIMPLES NACIONAL";
// The values for the party responsible for the insurance.
inline constexpr const char* k_seg_emitente = "EMITENTE";
inline constexpr const char* k_seg_contratante = "CONTRATANTE";

// CT-e Simplificado: the measure types of infCarga/infQ/tpMed, by code.
inline constexpr const char* k_tipos_medida[][2] = {
    {"00", "CUBAGEM DA NF-E"},
    {"01", "CUBAGEM AFERIDA"},
    {"02", "PESO BRUTO DA NF-E"},
    {"03", "PESO BRUTO AFERIDO"},
    {"04", "PESO CUBADO"},
    {"05", "PESO BASE DO CÁLCULO DO FRETE"},
    {"06", "PESO PARA USO OPERACIONAL"},
    {"07", "CAIXAS"},
    {"08", "PALETES"},
    {"09", "SACAS"},
    {"10", "CONTAINERS"},
    {"11", "ROLOS"},
    {"12", "BOMBONAS"},
    {"13", "LATAS"},
    {"14", "LITRAGEM"},
    {"15", "MILHÃO DE BTU"},
    {"99", "OUTROS"},
};

} // namespace reports::msg
