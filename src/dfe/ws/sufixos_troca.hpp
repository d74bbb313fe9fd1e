#pragma once
// The suffixes under which each web service saves its request and its answer
// in the emitter's folder ("<prefix>-<suffix>[-soap].xml"): the services
// take theirs from here, and the retention of the exchange files knows them
// all by this list.

#include <array>
#include <string_view>

namespace dfe::ws::troca {

struct TSufixos {
  std::string_view envio;
  std::string_view resposta;
};

inline constexpr TSufixos k_status{"ped-sta", "sta"};
inline constexpr TSufixos k_situacao{"ped-sit", "sit"};
inline constexpr TSufixos k_cadastro{"ped-cad", "cad"};
inline constexpr TSufixos k_lote{"env-lot", "rec"};
inline constexpr TSufixos k_recibo{"ped-rec", "pro-rec"};
inline constexpr TSufixos k_evento{"ped-eve", "eve"};
inline constexpr TSufixos k_nao_encerrados{"ped-cons", "cons"};
inline constexpr TSufixos k_inutilizacao{"ped-inu", "inu"};

inline constexpr std::array<TSufixos, 8> k_todos = {
    k_status, k_situacao, k_cadastro, k_lote, k_recibo, k_evento, k_nao_encerrados, k_inutilizacao,
};

} // namespace dfe::ws::troca
