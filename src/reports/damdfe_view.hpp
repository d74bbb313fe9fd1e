#pragma once
// What the DAMDFE prints, block by block, as ready texts (built from an
// MDF-e by damdfe_mapping, drawn by damdfe_layout).

#include "reports/dacte_view.hpp"

#include <array>
#include <string>
#include <vector>

namespace reports {

struct TGrupoDocsView {
  std::string municipio;           // "Município de Descarregamento: ..." line; empty: none
  std::vector<std::string> docs;   // "CT-e          9999 ..." texts, left/right alternately
};

struct TDamdfeView {
  std::string titulo_pdf, palavras_chave;
  std::string chave;  // 44 digits

  // Header.
  std::string emit_nome;
  std::vector<std::string> emit_linhas;
  std::string qrcode;
  std::string modelo, serie, numero, emissao, uf_carrega, uf_descarga;

  // Totals, key and protocol.
  std::string modal_titulo;
  std::string qtde_cte, qtde_nfe_titulo, qtde_nfe, peso_titulo, peso;
  std::string chave_formatada;
  std::string protocolo;           // protocol line; ignored when aviso_contingencia is set
  std::string aviso_contingencia;  // the 168-hour notice on a black panel
  std::string consulta;            // "Consulte em: ..." address

  // Road modal.
  bool rodo = false;
  std::vector<std::array<std::string, 2>> veiculos;    // placa, RNTRC
  std::vector<std::array<std::string, 2>> condutores;  // CPF, nome
  std::vector<std::array<std::string, 3>> vale_pedagio;
  std::string seguro_responsavel;
  std::vector<std::array<std::string, 2>> seguradoras;  // nome, apólice

  // Waterway modal.
  bool aquav = false;
  std::string embarcacao_codigo, embarcacao_nome;
  std::vector<std::array<std::string, 2>> terminais_carregamento, terminais_descarregamento;

  // Documents by unloading municipality.
  std::vector<TGrupoDocsView> grupos;

  // Observations and footer.
  std::string observacao;
  std::string status1, status2;
  std::string impressao, sistema;
};

} // namespace reports
