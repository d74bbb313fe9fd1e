/*
 * Holds the reason texts (xMotivo) the simulator answers with, each named k_ plus the cStat it
 * goes with and grouped by model. It also holds the event descriptions, the fixed taxpayer record
 * of the registry answer and the SOAP fault texts. Being inline constexpr, each constant has a
 * single definition shared by every file that includes the header. They are string_views, so code
 * needing a std::string converts them, as registry_answer does with k_cad_CNPJ. The accented texts
 * reach the answers as the source file encodes them.
 */
#pragma once
// Texts the simulator puts in its answers: the status codes and reasons of the
// published CT-e, MDF-e and NF-e manuals, and the simulator's own texts.

#include <string_view>

namespace sim::msg {

// --- Status codes and reasons shared by the three models -------------------
inline constexpr std::string_view k_107 = "Serviço em Operação";
// With k_107 above, this reason and those of 109, 113 and 114 are the ones status_reason returns,
// which makes them the only cStat values --status-cstat accepts.
inline constexpr std::string_view k_108 = "Serviço Paralisado Momentaneamente (curto prazo)";
// Reason of the 678 refusals that the usage text describes for a client exceeding one of the
// --limits thresholds.
inline constexpr std::string_view k_678 = "Rejeição: Consumo Indevido";
inline constexpr std::string_view k_109 = "Serviço Paralisado sem Previsão";
inline constexpr std::string_view k_113 = "SVC em processo de desativação. SVC será desabilitada para a SEFAZ em breve";
inline constexpr std::string_view k_114 = "SVC desabilitada pela SEFAZ de Origem";
// xObs of a status answer other than 107.
inline constexpr std::string_view k_status_xObs = "Situação escolhida na partida do simulador (--status-cstat)";
// Reason of the successful registry answer (cStat 111), which registry_answer sends together with
// its single infCad record.
inline constexpr std::string_view k_111_cad = "Consulta cadastro com uma ocorrência";
inline constexpr std::string_view k_135_cte = "Evento registrado e vinculado a CT-e";
inline constexpr std::string_view k_135_mdfe = "Evento registrado e vinculado a MDF-e";
inline constexpr std::string_view k_207 = "Rejeição: CNPJ do emitente inválido";
inline constexpr std::string_view k_215 = "Rejeição: Falha no schema XML";
inline constexpr std::string_view k_236 = "Rejeição: Chave de Acesso com dígito verificador inválido";
inline constexpr std::string_view k_239 = "Rejeição: Cabeçalho - Versão do arquivo XML não suportada";
inline constexpr std::string_view k_243 = "Rejeição: XML Mal Formado";
inline constexpr std::string_view k_214 = "Rejeição: Tamanho da mensagem excedeu o limite estabelecido";
inline constexpr std::string_view k_244 = "Rejeição: Falha na descompactação da área de dados";
// 258 and 263 are what registry answers when the CNPJ or CPF asked fails is_valid_cnpj or
// is_valid_cpf; the CNPJ is checked first.
inline constexpr std::string_view k_258 = "Rejeição: CNPJ da consulta inválido";
inline constexpr std::string_view k_263 = "Rejeição: CPF da consulta inválido";
inline constexpr std::string_view k_297 = "Rejeição: Assinatura difere do calculado";
inline constexpr std::string_view k_298 = "Rejeição: Assinatura difere do padrão do Projeto";
// Key-format rejections: each text names the part of the access key that failed, such as the
// month, the CNPJ or the UF.
inline constexpr std::string_view k_593 = "Rejeição: Chave de acesso inválida (Mês = 0 ou Mês > 12)";
inline constexpr std::string_view k_594 = "Rejeição: Chave de acesso inválida (CNPJ zerado ou digito inválido)";
inline constexpr std::string_view k_610 = "Rejeição: Chave de acesso inválida (UF inválida)";
// Two adjacent literals that the compiler joins into one text; the curly quotes belong to the
// text.
inline constexpr std::string_view k_628 =
    "Rejeição: Erro Atributo ID do evento não corresponde à concatenação dos campos (“ID” + tpEvento + "
    "chave + nSeqEvento)";
inline constexpr std::string_view k_629 = "Rejeição: O tpEvento informado inválido";
inline constexpr std::string_view k_630 = "Rejeição: Falha no Schema XML específico para o evento";
inline constexpr std::string_view k_631 = "Rejeição: Duplicidade de evento";
inline constexpr std::string_view k_999 = "Rejeição: Erro não catalogado";
// 242 / 409 / 411 name the model's header element between these pieces.
inline constexpr std::string_view k_242_a = "Rejeição: Elemento ";
// Each prefix ends with a space and k_header_b starts with one, so joining them around an element
// name X gives "Rejeição: Campo cUF inexistente no elemento X do SOAP Header".
inline constexpr std::string_view k_409_a = "Rejeição: Campo cUF inexistente no elemento ";
inline constexpr std::string_view k_411_a = "Rejeição: Campo versaoDados inexistente no elemento ";
inline constexpr std::string_view k_header_b = " do SOAP Header";
// 410 and 513 are the two refusals the usage text names for a header cUF that the section in
// ?secao does not serve.
inline constexpr std::string_view k_410 = "Rejeição: UF informada no campo cUF não é atendida pelo WebService";
// Followed by the contingency service's name ("SVC-SP", "SVC-RS").
inline constexpr std::string_view k_513 = "Rejeicao: UF nao atendida pela ";
// Duplicate-document reason for a document that repeats another one but whose access key differs,
// with one text per model.
inline constexpr std::string_view k_cte_539 = "Rejeição: Duplicidade de CT-e, com diferença na Chave de Acesso";
inline constexpr std::string_view k_mdfe_539 = "Rejeição: Duplicidade de MDF-e, com diferença na Chave de Acesso";
// Closing piece of the 242 text only: k_242_a, then the element name, then this. 409 and 411 close
// with k_header_b instead.
inline constexpr std::string_view k_242_b = " inexistente no SOAP Header";

// --- CT-e ---------------------------------------------------------------------
inline constexpr std::string_view k_cte_100 = "Autorizado o uso do CT-e";
// Outcomes of a cancellation event and of a voiding request.
inline constexpr std::string_view k_cte_101 = "Cancelamento de CT-e homologado";
inline constexpr std::string_view k_cte_102 = "Inutilização de número homologado";
// 103 to 106 are the CT-e batch reception and receipt-query outcomes; by the usage text, the
// processing profile answers 105 to the first --pending receipt queries.
inline constexpr std::string_view k_cte_103 = "Lote recebido com sucesso";
inline constexpr std::string_view k_cte_104 = "Lote processado";
inline constexpr std::string_view k_cte_105 = "Lote em processamento";
inline constexpr std::string_view k_cte_106 = "Lote não localizado";
// Rejections of a document whose number is already authorised or voided, or whose emission time
// lies after its reception.
inline constexpr std::string_view k_cte_204 = "Rejeição: Duplicidade de CT-e";
inline constexpr std::string_view k_cte_206 = "Rejeição: Número de CT-e já está inutilizado na Base de dados da SEFAZ";
inline constexpr std::string_view k_cte_212 = "Rejeição: Data de emissão CT-e posterior a data de recebimento";
// --check-cnpj answers this 213 when the emitter's CNPJ base differs from the client
// certificate's.
inline constexpr std::string_view k_cte_213 =
    "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital";
inline constexpr std::string_view k_cte_217 = "Rejeição: CT-e não consta na base de dados da SEFAZ";
inline constexpr std::string_view k_cte_218 = "Rejeição: CT-e já está cancelado na base de dados da SEFAZ";
inline constexpr std::string_view k_cte_222 = "Rejeição: Protocolo de Autorização de Uso difere do cadastrado";
// 224, 241, 256 and 682 are voiding rejections about the number range asked.
inline constexpr std::string_view k_cte_224 = "Rejeição: A faixa inicial é maior que a faixa final";
inline constexpr std::string_view k_cte_225 = "Rejeição: Falha no Schema XML do CT-e";
inline constexpr std::string_view k_cte_227 = "Rejeição: Erro na composição do Campo ID";
inline constexpr std::string_view k_cte_241 = "Rejeição: Um número da faixa já foi utilizado";
inline constexpr std::string_view k_cte_256 =
    "Rejeição: Um número de CT-e da faixa está inutilizado na Base de dados da SEFAZ";
// Schema failure in the modal-specific part of the document, as opposed to 225 for the document as
// a whole.
inline constexpr std::string_view k_cte_580 = "Rejeição: Falha no Schema XML específico para o modal";
// Same text as k_cte_595_57_67 further down; both name models 57 and 67.
inline constexpr std::string_view k_cte_595 = "Rejeição: Chave de acesso inválida (modelo diferente de 57 ou 67)";
// Event author differs from the CT-e's emitter.
inline constexpr std::string_view k_cte_632 = "Rejeição: O autor do evento diverge do emissor do CT-e";
inline constexpr std::string_view k_cte_682 =
    "Rejeição: Já existe pedido de inutilização com a mesma faixa de inutilização";

// --- MDF-e --------------------------------------------------------------------
inline constexpr std::string_view k_mdfe_100 = "Autorizado o uso do MDF-e";
inline constexpr std::string_view k_mdfe_101 = "Cancelamento de MDF-e homologado";
// The MDF-e texts for 103 to 106 say "Arquivo" where the CT-e texts say "Lote".
inline constexpr std::string_view k_mdfe_103 = "Arquivo recebido com sucesso";
inline constexpr std::string_view k_mdfe_104 = "Arquivo processado";
inline constexpr std::string_view k_mdfe_105 = "Arquivo em processamento";
inline constexpr std::string_view k_mdfe_106 = "Arquivo não localizado";
// 111 and 112 answer the open-manifest query (MDFeConsNaoEnc), depending on whether any MDF-e in
// that situation was found.
inline constexpr std::string_view k_mdfe_111_naoenc = "Consulta Não Encerrados localizou MDF-e nessa situação";
inline constexpr std::string_view k_mdfe_112_naoenc = "Consulta Não Encerrados não localizou MDF-e nessa situação";
inline constexpr std::string_view k_mdfe_132 = "Encerramento de MDF-e homologado";
inline constexpr std::string_view k_mdfe_204 = "Rejeição: Duplicidade de MDF-e";
// Under --mdfe-batch-disabled every MDF-e batch reception request gets this 996, which points the
// client to the synchronous reception.
inline constexpr std::string_view k_mdfe_996 =
    "Rejeição: Serviço de recepção de lotes desativado (NT2024.001). Migrar para recepção sincrona!";
inline constexpr std::string_view k_mdfe_212 =
    "Rejeição: Data/hora de emissão MDF-e posterior a data/hora de recebimento";
inline constexpr std::string_view k_mdfe_213 =
    "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital";
inline constexpr std::string_view k_mdfe_217 = "Rejeição: MDF-e não consta na base de dados da SEFAZ";
inline constexpr std::string_view k_mdfe_218 = "Rejeição: MDF-e já está cancelado na base de dados da SEFAZ.";
inline constexpr std::string_view k_mdfe_222 = "Rejeição: Protocolo de Autorização de Uso difere do cadastrado";
inline constexpr std::string_view k_mdfe_225 = "Rejeição: Falha no Schema XML do MDF-e";
inline constexpr std::string_view k_mdfe_227 = "Rejeição: Erro na composição do Campo ID";
inline constexpr std::string_view k_mdfe_580 = "Rejeição: Falha no Schema XML específico para o modal";
// The MDF-e writes the invalid-UF key rejection under 591; the shared k_610 carries the same
// wording.
inline constexpr std::string_view k_mdfe_591 = "Rejeição: Chave de acesso inválida (UF inválida)";
inline constexpr std::string_view k_mdfe_595 = "Rejeição: Chave de acesso inválida (modelo diferente de 58)";
// Refusal of an event on an MDF-e that is already closed.
inline constexpr std::string_view k_mdfe_609 = "Rejeição: MDF-e já está encerrado na base de dados da SEFAZ";
inline constexpr std::string_view k_mdfe_632 = "Rejeição: O autor do evento diverge do emissor do MDF-e";
// 461, 614, 615 and 689 are rejections of the closing (encerramento) event about its municipality,
// its UF and its date.
inline constexpr std::string_view k_mdfe_461 =
    "Rejeição: Município de encerramento inválido para encerramento em território nacional";
inline constexpr std::string_view k_mdfe_614 = "Rejeição: Código de Município diverge da UF de encerramento do MDF-e";
inline constexpr std::string_view k_mdfe_615 = "Rejeição: Data de encerramento anterior à data de autorização do MDF-e";
inline constexpr std::string_view k_mdfe_627 = "Rejeição: CNPJ do autor do evento inválido";
// The event's nSeqEvento exceeds the highest number allowed for its type.
inline constexpr std::string_view k_mdfe_636 = "Rejeição: O número sequencial do evento é maior que o permitido";
// 644 and 645 refuse the driver-inclusion event for a manifest that is not road modal and for an
// invalid driver CPF.
inline constexpr std::string_view k_mdfe_644 =
    "Rejeição: Evento de inclusão de condutor só pode ser registrado para o modal rodoviário";
inline constexpr std::string_view k_mdfe_645 = "Rejeição: CPF do condutor inválido";
inline constexpr std::string_view k_mdfe_689 =
    "Rejeição: Município de encerramento deve ser 9999999 para encerramento no exterior";

// --- NF-e ---------------------------------------------------------------------
inline constexpr std::string_view k_nfe_217 = "Rejeição: NF-e não consta na base de dados da SEFAZ";
// Models 55 and 65 match the models that the NF-e row of the situation table accepts.
inline constexpr std::string_view k_nfe_595 = "Rejeição: Chave de acesso inválida (modelo diferente de 55 ou 65)";

// --- Event descriptions (xEvento of the event answers) ------------------------
inline constexpr std::string_view k_ev_cancelamento = "Cancelamento";
// xEvento texts; unlike the reason texts above, they are written without accents.
inline constexpr std::string_view k_ev_cce = "Carta de Correcao";
inline constexpr std::string_view k_ev_epec = "EPEC";
inline constexpr std::string_view k_ev_multimodal = "Registro Multimodal";
inline constexpr std::string_view k_ev_desacordo = "Prestacao do Servico em Desacordo";
inline constexpr std::string_view k_ev_gtv = "Informacoes da GTV";
inline constexpr std::string_view k_ev_ce = "Comprovante de Entrega do CT-e";
inline constexpr std::string_view k_ev_canc_ce = "Cancelamento do Comprovante de Entrega do CT-e";
// Descriptions of the MDF-e events: closing, driver inclusion, DF-e inclusion and the payment
// events.
inline constexpr std::string_view k_ev_encerramento = "Encerramento";
inline constexpr std::string_view k_ev_condutor = "Inclusao Condutor";
inline constexpr std::string_view k_ev_dfe = "Inclusao DF-e";
inline constexpr std::string_view k_ev_pagto = "Pagamento Operacao MDF-e";
inline constexpr std::string_view k_ev_confirma = "Confirmacao Servico Transporte";
inline constexpr std::string_view k_ev_alt_pagto = "Alteracao Pagamento Servico MDFe";

// --- The registry record the simulator answers with ---------------------------
inline constexpr std::string_view k_cad_xNome = "CONTRIBUINTE SIMULADO LTDA";
// Address fields of the single record, which registry_answer completes with its fixed numeric
// fields inside ender.
inline constexpr std::string_view k_cad_xLgr = "RUA DAS FLORES";
inline constexpr std::string_view k_cad_xBairro = "CENTRO";
inline constexpr std::string_view k_cad_xMun = "SAO PAULO";
// CNPJ of the record when the query names only a state registration.
inline constexpr std::string_view k_cad_CNPJ = "11222333000181";
// Tax regime text placed in the record's xRegApur.
inline constexpr std::string_view k_cad_xRegApur = "NORMAL - REGIME PERIÓDICO DE APURAÇÃO";

// --- SOAP faults ----------------------------------------------------------------
inline constexpr std::string_view k_fault_internal = "Erro interno do servidor (perfil de falha do simulador)";
// Fault texts are sent in SOAP faults instead of a cStat answer; k_fault_operation and
// k_fault_not_found end in ": " so that the operation or path can be appended.
inline constexpr std::string_view k_fault_not_soap = "A mensagem não é um envelope SOAP 1.2";
inline constexpr std::string_view k_fault_operation = "Operação não reconhecida para este serviço: ";
inline constexpr std::string_view k_fault_not_found = "Serviço inexistente: ";
inline constexpr std::string_view k_fault_too_large = "Mensagem excede o tamanho máximo";

// CT-e 4.00 events (manual 4.00, 5.1.5 and 6).
inline constexpr std::string_view k_cte_677 = "Rejeição: Órgão de recepção do evento inválido";
// 732 and 721 each accept a single key model, whereas k_cte_595_57_67 accepts either one.
inline constexpr std::string_view k_cte_732 = "Rejeição: Chave de acesso inválida (modelo diferente de 57)";
inline constexpr std::string_view k_cte_721 = "Rejeição: Chave de acesso inválida (modelo diferente de 67)";
inline constexpr std::string_view k_cte_595_57_67 = "Rejeição: Chave de acesso inválida (modelo diferente de 57 ou 67)";
// The service-disagreement event is refused unless its author is the CT-e's service taker.
inline constexpr std::string_view k_cte_755 =
    "Rejeição: Autor do evento prestação do serviço em desacordo deve ser o tomador do serviço do CTe";
inline constexpr std::string_view k_cte_636 = "Rejeição: O número sequencial do evento é maior que o permitido";
// 523 and 862 block a cancellation while a correction letter or a delivery receipt exists.
inline constexpr std::string_view k_cte_523 = "Rejeição: Vedado cancelamento quando existir evento Carta de Correção";
inline constexpr std::string_view k_cte_862 =
    "Rejeição: Vedado o cancelamento quando houver evento de Comprovante de Entrega associado";
// Cancellation event that points at an event protocol that is unknown, belongs to another CT-e or
// is already cancelled.
inline constexpr std::string_view k_cte_866 =
    "Rejeição:Protocolo do evento a ser cancelado não existe, não está associado ao CTe ou já está cancelado";
// Only one delivery receipt per CT-e; 872 and 873 reject the receipt's delivery time and hash
// time.
inline constexpr std::string_view k_cte_870 =
    "Rejeição: Não é permitido mais de um comprovante de entrega para CTe (exceto CTe Globalizado)";
inline constexpr std::string_view k_cte_872 = "Rejeição: Data e hora da entrega inválida";
inline constexpr std::string_view k_cte_873 = "Rejeição: Data e hora do hash do comprovante de entrega inválida";
// 653 refuses an event type in the normal authorisation environment; 680 and 638 concern EPEC.
inline constexpr std::string_view k_cte_653 =
    "Rejeição: Tipo de evento não é permitido em ambiente de autorização Normal";
inline constexpr std::string_view k_cte_680 = "Rejeição: Tipo de Emissão diferente de EPEC";
inline constexpr std::string_view k_cte_638 = "Rejeição: Já existe CTe autorizado com esta numeração";
// xEvento texts of the CT-e 4.00 events, several of them the cancellation counterparts of events
// listed above.
inline constexpr std::string_view k_ev_canc_desacordo = "Cancelamento Prestacao do Servico em Desacordo";
inline constexpr std::string_view k_ev_ie = "Insucesso na Entrega do CT-e";
inline constexpr std::string_view k_ev_canc_ie = "Cancelamento do Insucesso de Entrega do CT-e";
inline constexpr std::string_view k_ev_vinc_pgto = "Vinculacao do Pagamento";
inline constexpr std::string_view k_ev_canc_vinc_pgto = "Cancelamento da vinculacao do pagamento";

} // namespace sim::msg
