/*
 * Builds the CT-e number-range voiding request (inutCTe) and reads its answer. GerarXML clears the
 * generator, derives the Id from the request fields and writes infInut in schema order. It raises
 * alerts for a short Id, an invalid UF code and a reversed range without stopping, then adds the
 * signature when its URI is set. TRetInutCTe::LerXml resets itself, takes the request Id when
 * inutCTe is present, locates the answer group, and reads the range and protocol only for status
 * 102.
 */
#include "dfe/cte/inut_cte.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/model/cte_tipos.hpp"
#include "dfe/messages_evento.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <exception>

namespace dfe::cte {
namespace {

using xml::TCampo;
using xml::TTipoCampo;

// clang-format off
constexpr TCampo k_tpAmb{"DP05", "tpAmb", 1, 1, 1, TTipoCampo::tcStr, "Identificação do Ambiente"};
constexpr TCampo k_xServ{"DP06", "xServ", 10, 10, 1, TTipoCampo::tcStr, "Serviço Solicitado"};
constexpr TCampo k_cUF{"DP07", "cUF", 2, 2, 1, TTipoCampo::tcInt, "Código da UF do emitente"};
constexpr TCampo k_ano{"DP08", "ano", 2, 2, 1, TTipoCampo::tcInt, "Ano de inutilização da numeração"};
constexpr TCampo k_CNPJ{"DP09", "CNPJ", 14, 14, 1, TTipoCampo::tcCNPJ, "CNPJ do emitente"};
constexpr TCampo k_mod{"DP10", "mod", 2, 2, 1, TTipoCampo::tcInt, "Modelo do CT-e"};
constexpr TCampo k_serie{"DP11", "serie", 1, 3, 1, TTipoCampo::tcInt, "Série do CT-e"};
constexpr TCampo k_nCTIni{"DP12", "nCTIni", 1, 9, 1, TTipoCampo::tcInt, "Número do CT-e inicial"};
constexpr TCampo k_nCTFin{"DP13", "nCTFin", 1, 9, 1, TTipoCampo::tcInt, "Número do CT-e final"};
constexpr TCampo k_xJust{"DP14", "xJust", 15, 255, 1, TTipoCampo::tcStr, "Justificativa do pedido de inutilização"};
// clang-format on

std::string pad(long long v, std::size_t n) {
  return util::pad_left(std::to_string(v), n);
}

} // namespace

std::string TinutCTe::Id() const {
  // Segment widths 2 + 2 + 2 + 3 + 9 + 9 plus the CNPJ characters; a 14-character CNPJ gives 41
  // characters in all.
  return "ID" + pad(cUF, 2) + util::alfanumericos_maiusculos(CNPJ) + pad(mod, 2) + pad(serie, 3) + pad(nCTIni, 9) +
         pad(nCTFin, 9);
}

bool TinutCTe::GerarXML() {
  xml::TGerador& g = Gerador;
  g.LimparArquivo();
  const std::string id = Id();
  // The short Id only raises an alert; infInut is still written with it.
  if (id.size() < 39)
    g.wAlerta("DP04", "ID", "", msg::k_id_inutilizacao_invalido);
  g.wGrupo("inutCTe xmlns=\"" + std::string(k_namespace_cte) + "\" versao=\"" + Versao + "\"");
  g.wGrupo("infInut Id=\"" + id + "\"");
  g.wCampo(k_tpAmb, Codigo(tpAmb));
  g.wCampo(k_xServ, "INUTILIZAR");
  g.wCampo(k_cUF, cUF);
  if (!CodigoUFValido(cUF))
    g.wAlerta(k_cUF.ID, k_cUF.Tag, k_cUF.Descricao, msg::k_conteudo_invalido_evento);
  // The year goes out as two digits when above 2000: 2024 becomes 24, 24 stays 24, and 2000 itself
  // stays 2000.
  g.wCampo(k_ano, ano > 2000 ? ano - 2000 : ano);
  g.wCampo(k_CNPJ, util::alfanumericos_maiusculos(CNPJ));
  g.wCampo(k_mod, mod);
  g.wCampo(k_serie, serie);
  g.wCampo(k_nCTIni, nCTIni);
  g.wCampo(k_nCTFin, nCTFin);
  // Equal limits pass, voiding a single number; only nCTFin below nCTIni is flagged, after both
  // were already written.
  if (nCTFin < nCTIni)
    g.wAlerta(k_nCTFin.ID, k_nCTFin.Tag, k_nCTFin.Descricao, msg::k_numero_final_menor);
  g.wCampo(k_xJust, xJust);
  g.wGrupo("/infInut");
  if (!signature.URI.empty())
    xml::GerarSignature(g, signature);
  g.wGrupo("/inutCTe");
  return g.ListaDeAlertas.empty();
}

bool TRetInutCTe::LerXml(const std::string& texto) {
  *this = TRetInutCTe{};
  try {
    const xml::TLeitor l(texto);
    const xml::TNo pedido = l.Procurar("inutCTe");
    if (pedido)
      Id = l.Atributo(l.Filho(pedido, "infInut"), "Id");
    xml::TNo ret = l.Procurar("retInutCTe");
    // infInut is taken under retInutCTe when that exists, otherwise anywhere in the text, which
    // may be the request's own infInut.
    xml::TNo inf = ret ? l.Filho(ret, "infInut") : l.Procurar("infInut");
    if (!ret && !inf)
      return false;
    const xml::TNo grupo = inf ? inf : ret;
    // versao comes from retInutCTe when present, else from the group the fields are read from.
    versao = l.Atributo(ret ? ret : grupo, "versao");
    DeCodigo(l.LerStr(grupo, "tpAmb"), tpAmb);
    verAplic = l.LerStr(grupo, "verAplic");
    cStat = l.LerInt(grupo, "cStat");
    xMotivo = l.LerStr(grupo, "xMotivo");
    cUF = l.LerInt(grupo, "cUF");
    xJust = l.LerStr(grupo, "xJust");
    // An answer without xJust falls back to the justification of the request in the same text.
    if (xJust.empty() && pedido)
      xJust = l.LerStr(l.Filho(pedido, "infInut"), "xJust");
    // Range, receipt time and protocol are read only for status 102; any other status leaves them
    // at their reset values.
    if (cStat == 102) {
      ano = l.LerInt(grupo, "ano");
      CNPJ = l.LerStr(grupo, "CNPJ");
      mod = l.LerInt(grupo, "mod");
      serie = l.LerInt(grupo, "serie");
      nCTIni = l.LerInt(grupo, "nCTIni");
      nCTFin = l.LerInt(grupo, "nCTFin");
      dhRecbto = l.LerDataHora(grupo, "dhRecbto");
      nProt = l.LerStr(grupo, "nProt");
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace dfe::cte
