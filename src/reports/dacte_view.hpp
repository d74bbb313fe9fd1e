#pragma once
// What the DACTE prints, block by block, as ready texts. Built from a CT-e
// (dacte_mapping) and drawn by dacte_layout; neither side formats the other's part.

#include <string>
#include <vector>

namespace reports {

// One captioned cell of a grid row; `weight` is its share of the row width.
struct TCelula {
  std::string titulo;
  std::string valor;
  double peso = 1;
};
using TLinhaGrade = std::vector<TCelula>;

// A titled block of grid rows (modal data, OS data, annulment keys...).
struct TGrade {
  std::string titulo;              // title bar; empty for none
  std::vector<TLinhaGrade> linhas;
};

// A titled table: column captions and weights, then rows of values.
struct TTabela {
  std::string titulo;
  std::vector<std::string> colunas;
  std::vector<double> pesos;
  std::vector<std::vector<std::string>> linhas;
};

struct TParteView {
  bool presente = false;
  std::string titulo;  // "REMETENTE", ...
  std::string nome, endereco, endereco2, CEP, municipio, CNPJCPF, IE, pais, fone;
};

struct TDocOrigView {
  std::string tipo, documento, numero;  // "NF" / CNPJ-CPF / "série-número" (or the key in `documento`)
};

struct TDacteView {
  // PDF document information.
  std::string titulo_pdf, palavras_chave;
  std::string chave;  // the 44 digits
  bool os = false;    // model 67 (DACTE OS)
  bool simplificado = false; // CT-e Simplificado: taker, deliveries table and totals

  // Receipt stub.
  bool canhoto = false, canhoto_aereo = false, canhoto_rodape = false;
  std::string canhoto_resumo;  // empty: no summary line

  // Header.
  std::string emit_nome;
  std::vector<std::string> emit_linhas;
  std::string modal, modelo, serie, numero, emissao, tipo_cte, tipo_servico, chave_formatada;
  std::string caixa1_titulo, caixa1_valor, caixa2_titulo, caixa2_valor;
  std::string suframa;
  bool mostra_portal = true;
  std::string protocolo_titulo, protocolo_valor;
  std::string contingencia;  // digits of the contingency data barcode; empty: none
  std::string qrcode;        // infCTeSupl/qrCodCTe; empty: no QR image

  // Parties (model 57) / OS taker (model 67).
  std::string cfop_natureza, origem, destino, percurso;
  TParteView rem, dest, exped, receb, toma;

  // Cargo and insurance.
  bool carga = false;
  std::string produto, outras_caract, valor_mercadoria;
  std::string peso_bruto, peso_bc, peso_aferido, cubagem, volumes;
  TTabela seguros;            // insurers (cargo block; own block when bloco_seguros)
  bool bloco_seguros = false; // model 67 or multimodal: insurers block of their own

  TTabela complementados;  // CT-e type complement
  TTabela perigosos;       // dangerous goods
  TTabela servicos_os;     // model 67 service data
  // CT-e Simplificado: one row per det (item, start and end of the service,
  // components, documents, value of the service, amount to receive); the
  // table continues on further pages.
  TTabela entregas;

  // Value of the service.
  std::vector<std::pair<std::string, std::string>> componentes;  // at most 12
  std::string valor_total, valor_receber;
  std::string sit_trib, base_calculo, aliq_icms, valor_icms, red_bc, icms_st;
  bool mostra_icms_st = false;
  bool impostos_federais = false;
  std::string pis, cofins, ir, inss, csll;
  // IBS / CBS (layout 4.00): a block of its own, only when the document
  // carries the group. Rates in percent with four decimals.
  bool ibscbs = false;
  std::string ibscbs_cst, ibscbs_class_trib, ibscbs_base, ibs_uf_aliq, ibs_uf_valor, ibs_mun_aliq, ibs_mun_valor,
      cbs_aliq, cbs_valor, total_dfe;

  // Originating documents.
  bool docs_chave = false;  // captions "CHAVE DO DF-e"
  std::vector<TDocOrigView> documentos;

  TGrade anulacao;  // annulled / substituted CT-e
  TGrade fluxo;     // cargo flow (air)

  // Observations and status.
  std::string observacoes;
  std::string status;  // large status text; empty: none

  TTabela veiculos_novos;

  // Modal blocks: at most one is filled.
  TGrade rodo;          // road (model 57 or 67)
  TGrade rodo_lotacao;  // road full-load details
  TGrade aereo;
  TGrade aquav;

  // Reserved fields and footer.
  std::string uso_emissor, reservado_fisco;
  std::string rodape_impressao;  // "DATA E HORA DA IMPRESSÃO: ..." (empty: none)
  std::string sistema;
};

} // namespace reports
