/*
 * Turns the HTTP correction-letter body into a TPedidoCartaCorrecao and fills CT-e correction
 * events. The helpers read JSON loosely: keys match without regard to case and null counts as
 * missing. Callers add the event with AdicionarEventoCCe and then call AdicionarCorrecao once per
 * correction, which numbers the corrections from 1.
 */
#include "dispatcher/correcao.hpp"

#include "dfe/cte/evento_cte.hpp"
#include "dfe/cte/model/generated/cte_model.hpp"
#include "dfe/xml/gerador.hpp"
#include "dispatcher/json_corpo.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "util/cnpj.hpp"
#include "util/base64.hpp"
#include "util/codepage.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace dispatcher {
namespace {

using json = nlohmann::json;

// The first matching key in the object's iteration order wins.
const json* chave(const json& objeto, std::string_view nome) {
  for (auto it = objeto.begin(); it != objeto.end(); ++it)
    if (util::iequals(it.key(), nome))
      return it->is_null() ? nullptr : &*it;
  return nullptr;
}

std::string texto(const json* v) {
  if (!v)
    return {};
  if (v->is_string())
    return v->get<std::string>();
  // A non-string value becomes its JSON text, so the number 5 gives "5".
  return v->dump();
}

int inteiro(const json* v) {
  if (!v)
    return 0;
  if (v->is_number_integer())
    return v->get<int>();
  // A floating value is truncated: 2.9 gives 2.
  if (v->is_number())
    return static_cast<int>(v->get<double>());
  long long n = 0;
  // A string is trimmed before parsing, so " 3 " gives 3.
  if (v->is_string() && util::parse_int(util::trim(v->get<std::string>()), n))
    return static_cast<int>(n);
  // Booleans, objects, arrays and strings that are not integers end up here.
  throw std::runtime_error(fmt::format(msg::k_inteiro_invalido, v->dump()));
}

} // namespace

dfe::cte::TInfEventoCollectionItem& AdicionarEventoCCe(dfe::cte::TEventoCTe& eventos,
                                                       const dfe::cte::TCTe& cte, int nSeqEvento) {
  dfe::cte::TInfEventoCollectionItem& item = eventos.Add();
  dfe::cte::TInfEvento& e = item.InfEvento;
  e.chCTe = util::caracteres_chave(cte.infCte.Id);
  e.CNPJ = cte.emit.CNPJ.empty() ? cte.emit.CPF : cte.emit.CNPJ;
  e.dhEvento = util::Now();
  e.tpEvento = dfe::TTipoEvento::teCCe;
  e.nSeqEvento = nSeqEvento;
  // The list is emptied so that only AdicionarCorrecao fills it.
  e.detEvento.infCorrecao.clear();
  return item;
}

void AdicionarCorrecao(dfe::cte::TInfEventoCollectionItem& evento, const TCorrecao& correcao) {
  auto& lista = evento.InfEvento.detEvento.infCorrecao;
  // The number is the size before the push: the third correction gets 3.
  lista.push_back({util::remover_acentos(correcao.GrupoAlterado, util::SemAcentos::letras),
                   util::remover_acentos(correcao.CampoAlterado, util::SemAcentos::letras),
                   util::remover_acentos(correcao.ValorAlterado, util::SemAcentos::letras),
                   static_cast<int>(lista.size()) + 1});
}

TPedidoCartaCorrecao LerPedidoCartaCorrecao(const std::string& corpo) {
  const json objeto = LerObjetoJson(corpo);
  TPedidoCartaCorrecao pedido;
  pedido.nSeqEvento = inteiro(chave(objeto, "nSeqEvento"));
  // A missing "cte" key decodes from empty text.
  pedido.Cte = util::base64_decode(texto(chave(objeto, "cte")));
  if (const json* lista = chave(objeto, "correcoes")) {
    if (!lista->is_array())
      throw std::runtime_error(msg::k_correcoes_invalidas);
    for (const json& c : *lista) {
      // Elements after the third are ignored.
      if (!c.is_array() || c.size() < 3 || !c[0].is_string() || !c[1].is_string() ||
          !c[2].is_string())
        throw std::runtime_error(msg::k_correcoes_invalidas);
      pedido.Correcoes.push_back(
          {c[0].get<std::string>(), c[1].get<std::string>(), c[2].get<std::string>()});
    }
  }
  return pedido;
}

} // namespace dispatcher
