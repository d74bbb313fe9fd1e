#pragma once
// What the CT-e event print shows (built by evento_mapping, drawn by evento_layout).

#include <array>
#include <string>
#include <vector>

namespace reports {

struct TEventoView {
  std::string titulo_pdf, palavras_chave;

  std::string titulo;         // block 1 first line, by event kind
  std::string titulo_evento;  // block 5 title

  // CT-e (or the event's key alone).
  std::string modelo, serie, numero, emissao, chave, chave_formatada;

  struct TParte {
    std::string nome, documento, endereco, bairro, cep, municipio, fone, ie;
  };
  bool tem_cte = false;
  TParte emitente, tomador;

  // Event data.
  std::string orgao, ambiente, data_evento, codigo, descricao, sequencia, status, protocolo;

  // Conditions / description.
  std::string bloco6_titulo;
  std::vector<std::string> bloco6_linhas;
  bool homologacao = false;

  // Correction letter items: group, field, value, item.
  std::vector<std::array<std::string, 4>> correcoes;

  std::string impressao, sistema;
};

} // namespace reports
