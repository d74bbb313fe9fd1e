/*
 * Tests the CT-e correction-letter helpers. AdicionarEventoCCe and AdicionarCorrecao build an
 * event from a CT-e and a list of corrections, and LerPedidoCartaCorrecao reads the JSON request
 * that drives them.
 */
#include "dfe/cte/evento_cte.hpp"
#include "dfe/cte/model/generated/cte_model.hpp"
#include "dispatcher/correcao.hpp"

#include <gtest/gtest.h>

namespace {

using dispatcher::TCorrecao;

// The event takes its key from the CT-e Id without the "CTe" prefix, copies the issuer's CNPJ and
// the sequence number given, and stamps the event time.
TEST(CartaCorrecao, EventoNumeraCorrecoesNaOrdemSemAcentos) {
  dfe::cte::TCTe cte;
  cte.infCte.Id = "CTe35131075892067000187570040000001081211931320";
  cte.emit.CNPJ = "75892067000187";
  dfe::cte::TEventoCTe eventos;
  // The returned reference is the event just added, which AdicionarCorrecao then fills.
  auto& ev = dispatcher::AdicionarEventoCCe(eventos, cte, 3);
  for (const TCorrecao& c : {TCorrecao{"rem", "xNome", "Razão"}, TCorrecao{"ide", "xObs", "Ação"},
                             TCorrecao{"dest", "xNome", ""}})
    dispatcher::AdicionarCorrecao(ev, c);

  ASSERT_EQ(eventos.Evento.size(), 1u);
  const auto& e = eventos.Evento[0].InfEvento;
  EXPECT_EQ(e.chCTe, "35131075892067000187570040000001081211931320");
  EXPECT_EQ(e.CNPJ, "75892067000187");
  EXPECT_EQ(e.tpEvento, dfe::TTipoEvento::teCCe);
  EXPECT_EQ(e.nSeqEvento, 3);
  EXPECT_GT(e.dhEvento, 0);
  ASSERT_EQ(e.detEvento.infCorrecao.size(), 3u);
  // Accents are removed from the changed values: "Razão" becomes "Razao" and "Ação" becomes
  // "Acao".
  EXPECT_EQ(e.detEvento.infCorrecao[0].valorAlterado, "Razao");
  EXPECT_EQ(e.detEvento.infCorrecao[1].valorAlterado, "Acao");
  // Items are numbered from 1 in the order added; the empty value still counts as item 3.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(e.detEvento.infCorrecao[i].nroItemAlterado, i + 1);
}

TEST(CartaCorrecao, LePedidoJson) {
  const auto p = dispatcher::LerPedidoCartaCorrecao(
      R"({"NSEQEVENTO": "2", "cte": "PENUZS8+", "correcoes": [["rem","xNome","Jos\u00e9"],["a","b","c"]]})");
  // Keys match regardless of case, and a number written as a string is accepted.
  EXPECT_EQ(p.nSeqEvento, 2) << "keys without regard to case, an integer inside a string";
  EXPECT_EQ(p.Cte, "<CTe/>");
  ASSERT_EQ(p.Correcoes.size(), 2u);
  EXPECT_EQ(p.Correcoes[0].ValorAlterado, "José");
  EXPECT_EQ(p.Correcoes[1].GrupoAlterado, "a");

  // An empty object gives sequence 0 and no corrections.
  const auto vazio = dispatcher::LerPedidoCartaCorrecao("{}");
  EXPECT_EQ(vazio.nSeqEvento, 0);
  EXPECT_TRUE(vazio.Correcoes.empty());

  // Refused inputs: a top-level array, text that is not JSON, a correction with only two items, a
  // correction that is not an array, and a sequence that is not a number.
  const char* invalidos[] = {"[1]", "nao e json", R"({"correcoes": [["a","b"]]})",
                             R"({"correcoes": ["abc"]})", R"({"nSeqEvento": "x"})"};
  for (const char* corpo : invalidos)
    EXPECT_ANY_THROW(dispatcher::LerPedidoCartaCorrecao(corpo)) << corpo;
}

} // namespace
