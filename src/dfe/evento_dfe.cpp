/*
 * Maps event types to their codes and descriptions through the single table k_tipos, which
 * per-model lists narrow when answers are read. It also picks cOrgao, writes the shared infEvento
 * head and reads event answers. GerarCabecalhoEvento must run before a detail is written: it opens
 * infEvento and then detEvento, and closes neither. LerRetornoEventos reads the values with the
 * parsed TLeitor. It also cuts the raw text with elementos, so each item keeps the infEvento text
 * as received.
 */
#include "dfe/evento_dfe.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/messages_evento.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace dfe {
namespace {

using xml::TCampo;
using xml::TTipoCampo;

// One row of k_tipos. Row 0 is the fallback for any type the table lacks.
struct TLinhaTipo {
  TTipoEvento tipo;
  std::string_view codigo;
  std::string_view descricao;
};

// clang-format off
constexpr TLinhaTipo k_tipos[] = {
  {TTipoEvento::teNaoMapeado,             "-99999", ""},
  {TTipoEvento::teCCe,                    "110110", "Carta de Correcao"},
  {TTipoEvento::teCancelamento,           "110111", "Cancelamento"},
  {TTipoEvento::teEncerramento,           "110112", "Encerramento"},
  {TTipoEvento::teEPEC,                   "110113", "EPEC"},
  {TTipoEvento::teInclusaoCondutor,       "110114", "Inclusao Condutor"},
  {TTipoEvento::teInclusaoDFe,            "110115", "Inclusao DF-e"},
  {TTipoEvento::tePagamentoOperacao,      "110116", "Pagamento Operacao MDF-e"},
  {TTipoEvento::teConfirmaServMDFe,       "110117", "Confirmacao Servico Transporte"},
  {TTipoEvento::teAlteracaoPagtoServMDFe, "110118", "Alteracao Pagamento Servico MDFe"},
  {TTipoEvento::teRegistroMultimodal,     "110160", "Registro Multimodal"},
  {TTipoEvento::teGTV,                    "110170", "Informacoes da GTV"},
  {TTipoEvento::teComprovanteEntrega,     "110180", "Comprovante de Entrega do CT-e"},
  {TTipoEvento::teCancComprovanteEntrega, "110181", "Cancelamento do Comprovante de Entrega do CT-e"},
  {TTipoEvento::tePrestDesacordo,         "610110", "Prestacao do Servico em Desacordo"},
  {TTipoEvento::teMDFeAutorizado,         "310610", "MDF-e Autorizado"},
  {TTipoEvento::teMDFeCancelado,          "310611", "Cancelamento de MDF-e Autorizado"},
  {TTipoEvento::teInsucessoEntrega,       "110190", "Insucesso na Entrega do CT-e"},
  {TTipoEvento::teCancInsucessoEntrega,   "110191", "Cancelamento do Insucesso de Entrega do CT-e"},
  {TTipoEvento::teCancPrestDesacordo,     "610111", "Cancelamento Prestacao do Servico em Desacordo"},
  {TTipoEvento::teVinculoPagamento,       "110300", "Vinculacao do Pagamento"},
  {TTipoEvento::teCancVinculoPagamento,   "110301", "Cancelamento da vinculacao do pagamento"},
};

// The types a CT-e answer may map to. An MDF-e-only code such as 110112 read from a CT-e answer
// gives teNaoMapeado.
constexpr TTipoEvento k_tipos_cte[] = {
  TTipoEvento::teCCe, TTipoEvento::teCancelamento, TTipoEvento::teEPEC, TTipoEvento::teRegistroMultimodal,
  TTipoEvento::teGTV, TTipoEvento::teComprovanteEntrega, TTipoEvento::teCancComprovanteEntrega,
  TTipoEvento::tePrestDesacordo, TTipoEvento::teMDFeAutorizado, TTipoEvento::teMDFeCancelado,
  TTipoEvento::teInsucessoEntrega, TTipoEvento::teCancInsucessoEntrega, TTipoEvento::teCancPrestDesacordo,
  TTipoEvento::teVinculoPagamento, TTipoEvento::teCancVinculoPagamento,
};

// The MDF-e counterpart. Cancellation appears in both lists because one enum value serves both
// models.
constexpr TTipoEvento k_tipos_mdfe[] = {
  TTipoEvento::teCancelamento, TTipoEvento::teEncerramento, TTipoEvento::teInclusaoCondutor,
  TTipoEvento::teInclusaoDFe, TTipoEvento::tePagamentoOperacao, TTipoEvento::teConfirmaServMDFe,
  TTipoEvento::teAlteracaoPagtoServMDFe,
};

// States whose EPEC goes to SVC-SP (35) and to SVC-RS (43).
constexpr int k_epec_sp[] = {0, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 27, 28, 29, 31, 32, 33, 41, 42, 43, 52, 53};
// This list is checked only after k_epec_sp. So a key of state 35 gives 43 and a key of state 43
// gives 35.
constexpr int k_epec_rs[] = {26, 35, 50, 51};
// clang-format on

const TLinhaTipo& linha(TTipoEvento tipo) {
  // Linear search over the rows. A type absent from the table returns row 0, with code "-99999"
  // and an empty description.
  for (const auto& l : k_tipos)
    if (l.tipo == tipo)
      return l;
  return k_tipos[0];
}

// Compares the trimmed code only with the codes of the allowed types. For example, " 110111 " with
// the CT-e list gives teCancelamento.
template <std::size_t N>
TTipoEvento tipo_de(std::string_view codigo, const TTipoEvento (&conhecidos)[N]) {
  const std::string_view c = util::trim_view(codigo);
  for (TTipoEvento t : conhecidos)
    if (linha(t).codigo == c)
      return t;
  return TTipoEvento::teNaoMapeado;
}

// Parses the first two key characters. For a key starting "35", the result is 35. Fewer than two
// characters, or a non-numeric pair, give 0.
int dois_primeiros(std::string_view chave) {
  const std::string d = util::caracteres_chave(chave);
  long long v = 0;
  return d.size() >= 2 && util::parse_int(d.substr(0, 2), v) ? static_cast<int>(v) : 0;
}

// Complete texts of the elements named `nome` inside `texto` (any prefix), in order.
std::vector<std::string_view> elementos(std::string_view texto, std::string_view nome) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  // Every '<' is examined, including closing tags and declarations; those fail the name comparison
  // and the scan moves on by one character.
  while ((pos = texto.find('<', pos)) != std::string_view::npos) {
    std::size_t fim_nome = texto.find_first_of(" \t\r\n/>", pos + 1);
    if (fim_nome == std::string_view::npos)
      break;
    // A name ends at whitespace, '/' or '>'. Any "prefix:" part is removed before the name is
    // compared.
    std::string_view tag = texto.substr(pos + 1, fim_nome - pos - 1);
    if (const auto dp = tag.find(':'); dp != std::string_view::npos)
      tag.remove_prefix(dp + 1);
    if (tag != nome) {
      ++pos;
      continue;
    }
    // The prefix is taken from the opening tag itself, so the closing tag is searched with that
    // same prefix. For example, "<ns:infEvento ...>" needs "</ns:infEvento>".
    const std::string_view prefixo = texto.substr(pos + 1, fim_nome - pos - 1 - tag.size());
    const std::string fecho = "</" + std::string(prefixo) + std::string(nome) + ">";
    const std::size_t fim = texto.find(fecho, fim_nome);
    // When no closing tag follows, the scan stops, and the elements found so far are returned.
    if (fim == std::string_view::npos)
      break;
    out.push_back(texto.substr(pos, fim + fecho.size() - pos));
    // Scanning resumes after the closing tag. This is why an element nested inside a found one is
    // not listed again.
    pos = fim + fecho.size();
  }
  return out;
}

} // namespace

std::string_view CodigoTipoEvento(TTipoEvento tipo) {
  return linha(tipo).codigo;
}
std::string_view DescricaoTipoEvento(TTipoEvento tipo) {
  return linha(tipo).descricao;
}
TTipoEvento TipoEventoCTe(std::string_view codigo) {
  return tipo_de(codigo, k_tipos_cte);
}
TTipoEvento TipoEventoMDFe(std::string_view codigo) {
  return tipo_de(codigo, k_tipos_mdfe);
}

int COrgaoEvento(int cOrgao, std::string_view chave, TTipoEvento tipo) {
  const int uf = dois_primeiros(chave);
  // For EPEC, the given cOrgao is ignored. Only the key's state decides.
  if (tipo == TTipoEvento::teEPEC) {
    if (std::find(std::begin(k_epec_sp), std::end(k_epec_sp), uf) != std::end(k_epec_sp))
      return 35;
    if (std::find(std::begin(k_epec_rs), std::end(k_epec_rs), uf) != std::end(k_epec_rs))
      return 43;
    return 0;
  }
  // A non-zero cOrgao wins. For example, cOrgao 0 with a key starting "31" gives 31.
  return cOrgao != 0 ? cOrgao : uf;
}

// For a cancellation with a 44-character key and a sequence that fills two places, the result is
// "ID" + "110111" + key + sequence: 2+6+44+2 = 54 characters.
std::string IdEvento(TTipoEvento tipo, std::string_view chave, int nSeqEvento, int digitos) {
  return "ID" + std::string(CodigoTipoEvento(tipo)) + util::caracteres_chave(chave) +
         util::pad_left(std::to_string(nSeqEvento), static_cast<std::size_t>(digitos));
}

std::string VersaoTexto(double versao) {
  char buf[16];
  // "%.2f" gives, for example, 3 → "3.00" and 4 → "4.00". These are the texts the header code
  // compares against.
  std::snprintf(buf, sizeof buf, "%.2f", versao);
  return buf;
}

std::string GerarCabecalhoEvento(xml::TGerador& g, const TCabecalhoEvento& c,
                                 const TModeloEvento& m, std::string_view versao,
                                 const xml::TTimeZoneConf& fuso) {
  // clang-format off
  constexpr TCampo k_cOrgao{"HP08", "cOrgao", 1, 2, 1, TTipoCampo::tcInt, "Código do órgão de recepção do Evento"};
  constexpr TCampo k_tpAmb{"HP09", "tpAmb", 1, 1, 1, TTipoCampo::tcStr, "Ambiente"};
  constexpr TCampo k_dhEvento{"HP12", "dhEvento", 1, 50, 1, TTipoCampo::tcDatHorUTC, "Data e Hora do Evento"};
  constexpr TCampo k_dhEvento_sem_fuso{"HP12", "dhEvento", 1, 50, 1, TTipoCampo::tcDatHor, "Data e Hora do Evento"};
  constexpr TCampo k_tpEvento{"HP13", "tpEvento", 6, 6, 1, TTipoCampo::tcStr, "Tipo do Evento"};
  constexpr TCampo k_nSeqEvento{"HP14", "nSeqEvento", 1, 2, 1, TTipoCampo::tcInt, "Seqüencial do evento"};
  constexpr TCampo k_nSeqEvento_400{"HP14", "nSeqEvento", 1, 3, 1, TTipoCampo::tcInt, "Seqüencial do evento"};
  // clang-format on
  const bool v400 = versao == "4.00";
  // Only versao "4.00" widens the sequence to three places, which makes the Id 55 characters long.
  const std::string id = IdEvento(c.tpEvento, c.chave, c.nSeqEvento, v400 ? 3 : 2);
  // Below 54 characters, the key lacks characters. This is only an alert: the Id is still written.
  if (id.size() < 54)
    g.wAlerta("HP07", "Id", "Identificador", msg::k_id_evento_invalido);
  g.wGrupo("infEvento Id=\"" + id + "\"");

  const int cOrgao = COrgaoEvento(c.cOrgao, c.chave, c.tpEvento);
  g.wCampo(k_cOrgao, cOrgao);
  g.wCampo(k_tpAmb, Codigo(c.tpAmb));

  // The author: 11 characters are a CPF, 14 a CNPJ (numeric or
  // alphanumeric); MDF-e series 910-969 are issued by individuals, whose CPF
  // travels left-padded in a 14-digit field.
  std::string autor = util::alfanumericos_maiusculos(c.CNPJ);
  // Only a 14-character author is considered. For series 920, "000" + an 11-digit CPF keeps its
  // last 11 characters and is written as CPF.
  if (m.CPFPorSerie && autor.size() == 14) {
    const int serie = ExtrairSerieChaveAcesso(c.chave);
    if (serie >= 910 && serie <= 969)
      autor = autor.substr(3);
  }
  // An author of any other length writes neither CNPJ nor CPF.
  if (autor.size() == 14) {
    g.wCampo(TCampo{"HP10", "CNPJ", 14, 14, 1, TTipoCampo::tcCNPJ, "CNPJ do emissor do evento"},
             autor);
  } else if (autor.size() == 11) {
    g.wCampo(TCampo{"HP11", "CPF", 11, 11, 1, TTipoCampo::tcCPF, "CPF do emissor do evento"},
             autor);
  }

  // Held in a std::string so that the c_str() pointer given to TCampo stays valid for the wCampo
  // call.
  const std::string tag_chave(m.TagChave);
  g.wCampo(TCampo{"HP12", tag_chave.c_str(), 44, 44, 1, TTipoCampo::tcEsp, "Chave de Acesso"},
           c.chave);
  // An invalid key raises only an alert, and generation goes on.
  if (!ChaveAcessoValida(c.chave))
    g.wAlerta("HP12", tag_chave, "Chave de Acesso", m.ChaveInvalida);

  // Other versions write dhEvento as given, without a zone offset.
  if (versao == "3.00" || v400) {
    // dhEvento in the legal time of the document's state (its key), the
    // same instant whatever zone the computer is in.
    const int uf = ChaveAcessoValida(c.chave) ? std::stoi(c.chave.substr(0, 2)) : cOrgao;
    g.FusoHorario = xml::FusoHorario(fuso, uf);
    g.wCampo(k_dhEvento, xml::DataHoraGerada(c.dhEvento, fuso, uf));
  } else {
    g.wCampo(k_dhEvento_sem_fuso, c.dhEvento);
  }
  g.wCampo(k_tpEvento, CodigoTipoEvento(c.tpEvento));
  g.wCampo(v400 ? k_nSeqEvento_400 : k_nSeqEvento, c.nSeqEvento);
  // detEvento is left open for the caller's detail element.
  g.wGrupo("detEvento versaoEvento=\"" + std::string(versao) + "\"");
  return id;
}

void GerarDescEvento(xml::TGerador& g, TTipoEvento tipo, int min, int max) {
  g.wCampo(TCampo{"EP02", "descEvento", min, max, 1, TTipoCampo::tcStr, "Descrição do Evento"},
           DescricaoTipoEvento(tipo));
}

TRetornoEventos LerRetornoEventos(const xml::TLeitor& l, std::string_view texto,
                                  std::string_view modelo, std::string_view tag_chave,
                                  TTipoEvento (*tipo_de_codigo)(std::string_view)) {
  TRetornoEventos r;
  const std::string nomes[] = {"retEnvEvento", "retEvento" + std::string(modelo), "retEvento"};
  xml::TNo raiz;
  std::string nome_raiz;
  // The names are tried in order. A retEnvEvento root wins over a bare retEvento<modelo>.
  for (const auto& n : nomes)
    if ((raiz = l.Procurar(n))) {
      nome_raiz = n;
      break;
    }
  // No answer part: Presente stays false and Itens stays empty.
  if (!raiz)
    return r;
  r.Presente = true;
  r.versao = l.Atributo(raiz, "versao");

  // retEvento* holds its infEvento directly; retEnvEvento holds one retEvento* per event.
  std::vector<xml::TNo> infos = l.Filhos(raiz, "infEvento");
  // Model-specific retEvento children are collected before plain retEvento ones, so items keep
  // that grouping order.
  if (infos.empty())
    for (const auto& n : {"retEvento" + std::string(modelo), std::string("retEvento")})
      for (xml::TNo ret : l.Filhos(raiz, n))
        if (xml::TNo inf = l.Filho(ret, "infEvento"))
          infos.push_back(inf);
  // Pairs the i-th parsed infEvento with the i-th textual one inside the first root element. When
  // the text yields fewer, the later items get an empty XML.
  const auto partes = elementos(texto, nome_raiz);
  const auto textos =
      partes.empty() ? std::vector<std::string_view>{} : elementos(partes.front(), "infEvento");

  for (std::size_t i = 0; i < infos.size(); ++i) {
    const xml::TNo inf = infos[i];
    TRetInfEvento it;
    if (i < textos.size())
      it.XML = std::string(textos[i]);
    it.Id = l.Atributo(inf, "Id");
    DeCodigo(l.LerStr(inf, "tpAmb"), it.tpAmb);
    it.verAplic = l.LerStr(inf, "verAplic");
    it.cOrgao = l.LerInt(inf, "cOrgao");
    it.cStat = l.LerInt(inf, "cStat");
    it.xMotivo = l.LerStr(inf, "xMotivo");
    it.chDFe = l.LerStr(inf, tag_chave);
    it.tpEvento = tipo_de_codigo(l.LerStr(inf, "tpEvento"));
    it.xEvento = l.LerStr(inf, "xEvento");
    it.nSeqEvento = l.LerInt(inf, "nSeqEvento");
    it.CNPJDest = l.LerStr(inf, "CNPJDest");
    if (it.CNPJDest.empty())
      it.CNPJDest = l.LerStr(inf, "CPFDest");
    it.emailDest = l.LerStr(inf, "emailDest");
    it.dhRegEvento = l.LerDataHora(inf, "dhRegEvento");
    it.nProt = l.LerStr(inf, "nProt");
    // Overwritten on each item, so the top-level values end up being those of the last item.
    r.tpAmb = it.tpAmb;
    r.cStat = it.cStat;
    r.xMotivo = it.xMotivo;
    r.Itens.push_back(std::move(it));
  }
  // A root without readable items still yields one empty item, so callers can read Itens[0].
  if (r.Itens.empty())
    r.Itens.emplace_back();
  return r;
}

std::vector<std::string_view> ElementosXml(std::string_view texto, std::string_view nome) {
  return elementos(texto, nome);
}

xml::TSignature LerSignature(const xml::TLeitor& l, xml::TNo de) {
  xml::TSignature s;
  // The search starts at `de`. Without a Signature there, every field of the record stays empty.
  const xml::TNo sig = l.Procurar("Signature", de);
  if (!sig)
    return s;
  s.URI = l.Atributo(l.Procurar("Reference", sig), "URI");
  s.DigestValue = l.LerStr(l.Procurar("DigestValue", sig));
  s.SignatureValue = l.LerStr(l.Procurar("SignatureValue", sig));
  s.X509Certificate = l.LerStr(l.Procurar("X509Certificate", sig));
  return s;
}

// Returns the first row whose type matches. Duplicate rows after it are never reached.
const TLinhaEvento* BuscarLinhaEvento(std::span<const TLinhaEvento> linhas, TTipoEvento tipo) {
  for (const auto& l : linhas)
    if (l.Tipo == tipo)
      return &l;
  return nullptr;
}

void GerarDetalheGenerico(xml::TGerador& g, const TDetalheGenerico& d, std::string_view atributos) {
  // "descEvento" is handed to GerarPorSchema as the member that receives the schema's fixed
  // description.
  xml::GerarPorSchema(g, d.Schema, d.Valor, atributos, "descEvento");
}

} // namespace dfe
