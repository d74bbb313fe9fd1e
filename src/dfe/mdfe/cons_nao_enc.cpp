/*
 * Builds the request asking which manifests an emitter has not closed yet and reads the
 * authority's answer. The answer comes back as flat status fields plus one chMDFe/nProt pair for
 * each infMDFe element.
 */
#include "dfe/mdfe/cons_nao_enc.hpp"

#include "dfe/mdfe/model/mdfe_tipos.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <exception>

namespace dfe::mdfe {

bool TConsMDFeNaoEnc::GerarXML() {
  using xml::TCampo;
  using xml::TTipoCampo;
  // clang-format off
  constexpr TCampo k_tpAmb{"CP03", "tpAmb", 1, 1, 1, TTipoCampo::tcStr, "Identificação do Ambiente"};
  constexpr TCampo k_xServ{"CP04", "xServ", 24, 24, 1, TTipoCampo::tcStr, "Serviço Solicitado"};
  constexpr TCampo k_CNPJ{"CP05", "CNPJ", 14, 14, 1, TTipoCampo::tcCNPJ, "CNPJ do emitente"};
  constexpr TCampo k_CPF{"CP06", "CPF", 11, 11, 1, TTipoCampo::tcCPF, "CPF do emitente"};
  // clang-format on
  xml::TGerador& g = Gerador;
  g.LimparArquivo();
  // Accents are kept so the fixed xServ text goes out exactly as written, accented letter
  // included.
  g.Opcoes.RetirarAcentos = false;
  g.wGrupo("consMDFeNaoEnc xmlns=\"" + std::string(k_namespace_mdfe) + "\" versao=\"" + Versao +
           "\"");
  g.wCampo(k_tpAmb, Codigo(tpAmb));
  g.wCampo(k_xServ, "CONSULTAR NÃO ENCERRADOS");
  // Only letters and digits are kept, and the length picks the document. For example
  // "12.345.678/0001-90" leaves 14 characters and is written as CNPJ, while "123.456.789-01"
  // leaves 11 and is written as CPF, each left-padded to its field width.
  const std::string d = util::alfanumericos_maiusculos(CNPJCPF);
  if (d.size() > 11)
    g.wCampo(k_CNPJ, util::pad_left(d, 14));
  else
    g.wCampo(k_CPF, util::pad_left(d, 11));
  g.wGrupo("/consMDFeNaoEnc");
  // The XML is built either way; the result only reports whether the generator raised an alert
  // while writing a field.
  return g.ListaDeAlertas.empty();
}

bool TRetConsMDFeNaoEnc::LerXml(const std::string& texto) {
  *this = TRetConsMDFeNaoEnc{};
  try {
    const xml::TLeitor l(texto);
    xml::TNo r = l.Procurar("retConsMDFeNaoEnc");
    // A text without the answer element returns false with all fields at their defaults.
    if (!r)
      return false;
    versao = l.Atributo(r, "versao");
    DeCodigo(l.LerStr(r, "tpAmb"), tpAmb);
    verAplic = l.LerStr(r, "verAplic");
    cStat = l.LerInt(r, "cStat");
    xMotivo = l.LerStr(r, "xMotivo");
    cUF = l.LerInt(r, "cUF");
    for (xml::TNo i : l.Filhos(r, "infMDFe"))
      InfMDFe.push_back({l.LerStr(i, "chMDFe"), l.LerStr(i, "nProt")});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

} // namespace dfe::mdfe
