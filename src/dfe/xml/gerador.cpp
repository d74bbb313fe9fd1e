/*
 * Builds XML text in an internal buffer one element at a time, while collecting alerts for values
 * that break a layout's rules. wGrupo opens and closes groups, and it keeps the nesting chain that
 * alerts quote and the indentation depth; so opening and closing calls must pair. Each wCampo
 * overload turns its value into text by the field's kind, and then Campo checks occurrence, length
 * and content, raises at most one alert through wAlerta and hands the text to Emitir. With
 * SomenteValidar set, nothing is written but the chain and the alerts are still kept. The rest
 * covers the signature element, time-zone offsets and cutting a value to its maximum length.
 */
#include "dfe/xml/gerador.hpp"
#include "dfe/xml/limitar.hpp"

#include "dfe/xml/messages_gerador.hpp"
#include "util/cnpj.hpp"
#include "util/codepage.hpp"
#include "util/text.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace dfe::xml {
namespace {

// If FormatoAlerta holds none of these, wAlerta falls back to the default template.
constexpr std::string_view k_placeholders[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%DESCRICAO%", "%MSG%"};

// Zero-padded to at least two digits, e.g. 7 gives "07"; used for date and time parts.
std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string four(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04d", v);
  return buf;
}

// Decimal places of the tcDeN kinds, and -1 for every other kind. wCampo(double) uses -1 to route
// a value to the date and time formats, and Campo to decide whether the maximum length allows a
// decimal point.
int casas(TTipoCampo t) {
  switch (t) {
  case TTipoCampo::tcDe2: return 2;
  case TTipoCampo::tcDe3: return 3;
  case TTipoCampo::tcDe4: return 4;
  case TTipoCampo::tcDe5: return 5;
  case TTipoCampo::tcDe6: return 6;
  case TTipoCampo::tcDe8: return 8;
  case TTipoCampo::tcDe10: return 10;
  default: return -1;
  }
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "ação" counts 4 although
// it takes 6 bytes; layout lengths are in characters.
std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool documento_valido(std::string_view valor, bool cpf) {
  return cpf ? util::cpf_valido(valor) : util::cnpj_valido(valor);
}

} // namespace

// Options, Prefixo, TagsIgnoradasNivel and FusoHorario are kept; only the state of one document is
// reset.
void TGerador::LimparArquivo() {
  m_saida.clear();
  ListaDeAlertas.clear();
  m_nivel.clear();
  m_identacao = 0;
}

// Does nothing without IdentarXML. Otherwise it starts a CRLF line, except at the very start of
// the output, indented by depth times TamanhoIdentacao (depth 2, size 3: 6 spaces); a negative
// product gives no spaces.
void TGerador::Quebra() {
  if (!Opcoes.IdentarXML) return;
  if (!m_saida.empty()) m_saida += "\r\n";
  m_saida.append(static_cast<std::size_t>(std::max(0, m_identacao * Opcoes.TamanhoIdentacao)), ' ');
}

// A closing tag pops the last chain entry whatever its name, so unbalanced calls shift every later
// alert's path. The depth drops before a closing tag is written and rises after an opening one, so
// both tags of a group line up.
void TGerador::wGrupo(std::string_view tag, std::string_view /*id*/, bool identar) {
  tag = util::trim_view(tag);
  const bool fecha = !tag.empty() && tag.front() == '/';
  const std::string_view nome = fecha ? tag.substr(1) : tag.substr(0, tag.find(' '));
  if (fecha) {
    if (identar && m_identacao > 0) --m_identacao;
    if (!m_nivel.empty()) m_nivel.pop_back();
  } else {
    // Bars around the name make it match whole entries of "|a|b|" only; an ignored name still
    // pushes an empty entry, so depth stays in step with the document.
    const std::string marcado = "|" + std::string(nome) + "|";
    m_nivel.push_back(TagsIgnoradasNivel.find(marcado) == std::string::npos ? std::string(nome) : std::string{});
  }
  // The chain is updated even when only validating, so alerts still carry their path.
  if (!Opcoes.SomenteValidar) {
    Quebra();
    m_saida += fecha ? "</" : "<";
    m_saida += Prefixo;
    m_saida += fecha ? tag.substr(1) : tag;
    m_saida += '>';
  }
  if (!fecha && identar) ++m_identacao;
}

// Blank values are skipped and the others are filtered, which escapes quotes:
// {"versao","4.00"},{"Id",""} gives `<tag versao="4.00">`.
void TGerador::AbrirGrupo(std::string_view tag,
                          std::initializer_list<std::pair<std::string_view, std::string_view>> atributos) {
  std::string text(tag);
  for (const auto& [nome, valor] : atributos) {
    if (util::trim_view(valor).empty()) continue;
    text.append(" ").append(nome).append("=\"").append(Filtrar(valor)).append("\"");
  }
  wGrupo(text);
}

// The chain {"CTe", "", "ide"} gives "<CTe><ide>", because ignored names leave empty entries.
std::string TGerador::Nivel() const {
  std::string out;
  for (const auto& n : m_nivel)
    if (!n.empty()) out.append("<").append(n).append(">");
  return out;
}

// An empty message adds nothing, so Campo can pass its alert text whether or not it found a fault.
void TGerador::wAlerta(std::string_view id, std::string_view tag, std::string_view descricao,
                       std::string_view mensagem) {
  if (mensagem.empty()) return;
  std::string texto = Opcoes.FormatoAlerta;
  bool has = false;
  for (auto p : k_placeholders) has = has || texto.find(p) != std::string::npos;
  if (!has) texto = msg::k_formato_alerta_padrao;
  texto = util::replace_all(texto, "%TAGNIVEL%", Nivel());
  texto = util::replace_all(texto, "%TAG%", util::trim(tag));
  texto = util::replace_all(texto, "%ID%", util::trim(id));
  texto = util::replace_all(texto, "%DESCRICAO%", util::trim(descricao));
  texto = util::replace_all(texto, "%MSG%", mensagem);
  ListaDeAlertas.push_back(std::move(texto));
}

void TGerador::wTexto(std::string_view texto) {
  if (!Opcoes.SomenteValidar) m_saida += texto;
}

// Removes accents first, then works char by char: a CRLF pair or a lone CR or LF becomes one
// QuebraLinha, runs of spaces shrink to one when RetirarEspacos is set, and the five XML special
// characters are escaped. The result is trimmed.
std::string TGerador::Filtrar(std::string_view valor) const {
  std::string s = Opcoes.RetirarAcentos ? util::remover_acentos(valor, util::SemAcentos::letras)
                                        : std::string(valor);
  std::string out;
  out.reserve(s.size() + 16);
  bool blank = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r' || c == '\n') {
      // Skips the LF of a CRLF pair, so the pair makes one break rather than two.
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += Opcoes.QuebraLinha;
      blank = false;
      continue;
    }
    if (c == ' ' && Opcoes.RetirarEspacos) {
      if (blank) continue;
      blank = true;
      out += ' ';
      continue;
    }
    blank = false;
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
    }
  }
  return util::trim(out);
}

// An empty element is written only when mandatory (occurrence 1), as `<tag/>` or as an open and
// close pair, with its attribute kept; an empty optional element is left out completely.
void TGerador::Emitir(std::string_view tag, std::string_view texto, bool vazio, int ocorrencias, bool parse,
                      std::string_view atributo) {
  if (Opcoes.SomenteValidar) return;
  if (vazio) {
    if (ocorrencias != 1) return;
    Quebra();
    std::string abre = Prefixo + std::string(tag);
    if (!atributo.empty()) abre.append(" ").append(atributo);
    if (Opcoes.TagVaziaNoFormatoResumido)
      m_saida.append("<").append(abre).append("/>");
    else
      m_saida.append("<").append(abre).append("></").append(Prefixo).append(tag).append(">");
    return;
  }
  Quebra();
  m_saida.append("<").append(Prefixo).append(tag);
  if (!atributo.empty()) m_saida.append(" ").append(atributo);
  m_saida += '>';
  if (parse)
    m_saida += Filtrar(texto);
  else
    m_saida += texto;
  m_saida.append("</").append(Prefixo).append(tag).append(">");
}

// A negative occurrence writes nothing and raises no alert. The text is first normalized by kind,
// then one alert is chosen: a missing mandatory value if Min > 0, otherwise a length fault
// (checked only for a non-empty or mandatory value), and only then invalid content. The element is
// written in every case.
void TGerador::Campo(const TCampo& c, std::string_view texto, bool vazioNumerico, bool parse) {
  if (c.Ocorrencias < 0) return;
  std::string valor;
  bool invalido = false;
  switch (c.Tipo) {
  case TTipoCampo::tcStrOrig: valor = std::string(texto); break;
  case TTipoCampo::tcEsp: {
    valor = util::trim(texto);
    // Blank stays blank; "7" with Min 3 is padded to 3 characters.
    if (!valor.empty()) valor = util::pad_left(valor, static_cast<std::size_t>(std::max(0, c.Min)));
    break;
  }
  case TTipoCampo::tcNum:
    valor = util::trim(texto);
    invalido = !valor.empty() && !util::only_digits(valor);
    break;
  case TTipoCampo::tcCNPJ:
  case TTipoCampo::tcCPF:
    valor = util::trim(texto);
    invalido = !valor.empty() && !documento_valido(valor, c.Tipo == TTipoCampo::tcCPF);
    break;
  default: valor = parse ? util::trim(texto) : std::string(texto); break;
  }
  // vazioNumerico lets numeric callers treat an optional zero as absent, so Emitir drops it.
  const bool vazio = vazioNumerico || valor.empty();
  // A mandatory element left empty, or a value outside the layout's lengths.
  const std::size_t len = code_points(valor);
  std::string alerta;
  if (c.Ocorrencias == 1 && valor.empty() && c.Min > 0) {
    alerta = msg::k_nenhum_valor;
  } else if (!vazio || c.Ocorrencias == 1) {
    // Decimal kinds get one more character for the point: tcDe2 with Max 15 takes
    // "1234567890123.45", 16 characters.
    int extra = casas(c.Tipo) > 0 ? 1 : 0;
    if (c.Max > 0 && len > static_cast<std::size_t>(c.Max + extra))
      alerta = std::string(msg::k_tamanho_maior) + " [" + valor + "]";
    else if (!valor.empty() && len < static_cast<std::size_t>(c.Min))
      alerta = std::string(msg::k_tamanho_menor) + " [" + valor + "]";
  }
  if (alerta.empty() && invalido) alerta = std::string(msg::k_conteudo_invalido) + " [" + valor + "]";
  wAlerta(c.ID, c.Tag, c.Descricao, alerta);
  Emitir(c.Tag, valor, vazio, c.Ocorrencias, parse, "");
}

void TGerador::wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
                      std::string_view valor, std::string_view descricao, bool parse, std::string_view atributo) {
  if (ocorrencias < 0) return;
  const std::string sid(util::trim(id)), stag = Prefixo.empty() ? util::trim(tag) : util::trim(tag);
  const std::string sdesc(descricao);
  // TCampo only points at these strings, so c is valid only while sid, stag and sdesc live, which
  // is until the end of this call.
  const TCampo c{sid.c_str(), stag.c_str(), min, max, ocorrencias, tipo, sdesc.c_str()};
  if (atributo.empty()) {
    Campo(c, valor, false, parse);
    return;
  }
  // Fields with an attribute: the same rules, the attribute in the opening tag.
  std::string texto = parse ? util::trim(valor) : std::string(valor);
  if (ocorrencias == 1 && texto.empty() && min > 0) wAlerta(sid, stag, sdesc, msg::k_nenhum_valor);
  Emitir(stag, texto, texto.empty(), ocorrencias, parse, util::trim(atributo));
}

// Padded to Min (5 with Min 2 gives "05"); an optional zero counts as empty and is dropped.
void TGerador::wCampo(const TCampo& c, long long valor) {
  std::string texto = std::to_string(valor);
  if (c.Min > 0) texto = util::pad_left(texto, static_cast<std::size_t>(c.Min));
  Campo(c, texto, valor == 0 && c.Ocorrencias == 0);
}

void TGerador::wCampo(const TCampo& c, bool valor) { Campo(c, valor ? "true" : "false", false); }

// Decimal kinds: non-finite values become 0. SuprimirDecimais writes whole numbers without places
// (12.0 gives "12").
void TGerador::wCampo(const TCampo& c, double valor) {
  const int n = casas(c.Tipo);
  if (n >= 0) {
    if (!std::isfinite(valor)) valor = 0;
    char buf[64];
    if (Opcoes.SuprimirDecimais && std::floor(valor) == valor)
      std::snprintf(buf, sizeof buf, "%.0f", valor);
    else
      std::snprintf(buf, sizeof buf, "%.*f", n, valor);
    std::string texto = buf;
    // A value that rounds to zero loses its sign: -0.001 with 2 places prints "-0.00" and is
    // written "0.00".
    if (texto == "-0" || texto.find_first_not_of("-0.") == std::string::npos) {
      if (texto.front() == '-') texto.erase(0, 1);
    }
    if (Opcoes.DecimalChar != '.') {
      const auto dot = texto.find('.');
      if (dot != std::string::npos) texto[dot] = Opcoes.DecimalChar;
    }
    // Zero means below half a unit of the last place: with 2 places, 0.004 is zero and, if
    // optional, left out.
    const bool zero = std::fabs(valor) < 0.5 * std::pow(10.0, -n);
    Campo(c, texto, zero && c.Ocorrencias == 0);
    return;
  }
  // Any other kind treats the value as a TDateTime. An integral part of 0 means no date, midnight
  // means no time, and only a whole value of 0 means no date-time.
  const util::DateTimeParts d = util::DecodeDateTime(valor);
  const std::string data = four(d.year) + "-" + two(d.month) + "-" + two(d.day);
  const std::string hora = two(d.hour) + ":" + two(d.minute) + ":" + two(d.second);
  const bool data_zero = std::floor(valor) == 0;
  switch (c.Tipo) {
  case TTipoCampo::tcDat: Campo(c, data_zero ? "" : data, data_zero); break;
  case TTipoCampo::tcDatVcto:
    Campo(c, data_zero ? "" : two(d.day) + "/" + two(d.month) + "/" + four(d.year), data_zero);
    break;
  case TTipoCampo::tcHor: {
    const bool zero = d.hour == 0 && d.minute == 0 && d.second == 0;
    Campo(c, zero ? "" : hora, zero);
    break;
  }
  case TTipoCampo::tcDatHor:
  case TTipoCampo::tcDatHorUTC: {
    const bool zero = valor == 0;
    std::string texto = data + "T" + hora;
    // FusoHorario here is the member, appended as it stands, even if empty.
    if (c.Tipo == TTipoCampo::tcDatHorUTC) texto += FusoHorario;
    Campo(c, zero ? "" : texto, zero);
    break;
  }
  default: {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", valor);
    // Kinds with no special handling get up to ten significant digits.
    Campo(c, buf, valor == 0 && c.Ocorrencias == 0);
  }
  }
}

void TGerador::wCampo(const TCampo& c, const util::TDataHora& valor) {
  // Only a non-zero tcDatHorUTC value that carries an offset writes its own offset; every other
  // case goes through the double overload and its FusoHorario.
  if (c.Tipo != TTipoCampo::tcDatHorUTC || !valor.fuso || valor.valor == 0) {
    wCampo(c, valor.valor);
    return;
  }
  const util::DateTimeParts d = util::DecodeDateTime(valor.valor);
  Campo(c,
        four(d.year) + "-" + two(d.month) + "-" + two(d.day) + "T" + two(d.hour) + ":" + two(d.minute) + ":" +
            two(d.second) + util::FormatarFuso(*valor.fuso),
        false);
}

void TGerador::wCampoCNPJCPF(std::string_view idCNPJ, std::string_view idCPF, std::string_view valor,
                             int ocorrencias) {
  // Letters stay as given: an alphanumeric CNPJ is written, a lower-case one
  // fails the CNPJ check like any wrong value.
  const std::string d = util::alfanumericos(valor);
  const std::string sCNPJ(idCNPJ), sCPF(idCPF);
  if (d.empty() || d.size() > 11) {
    const TCampo c{sCNPJ.c_str(), "CNPJ", 14, 14, ocorrencias, TTipoCampo::tcCNPJ, "CNPJ"};
    Campo(c, d.empty() ? "" : util::pad_left(d, 14), false);
  } else {
    const TCampo c{sCPF.c_str(), "CPF", 11, 11, ocorrencias, TTipoCampo::tcCPF, "CPF"};
    Campo(c, util::pad_left(d, 11), false);
  }
}

// --- Signature ---------------------------------------------------------------

bool TSignature::Completa() const {
  // Completa and Vazia are both false when only some of the three values are set.
  return !util::trim_view(DigestValue).empty() && !util::trim_view(SignatureValue).empty() &&
         !util::trim_view(X509Certificate).empty();
}

bool TSignature::Vazia() const {
  return util::trim_view(DigestValue).empty() && util::trim_view(SignatureValue).empty() &&
         util::trim_view(X509Certificate).empty();
}

namespace {
// Base64 values may come wrapped in lines; the element holds them without blanks.
std::string sem_brancos(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') out += c;
  return out;
}
} // namespace

// Element order and algorithm URIs are fixed; wTexto writes them as given. Empty values still
// produce their mandatory tags together with the missing-value alerts.
void GerarSignature(TGerador& g, const TSignature& s) {
  // clang-format off
  constexpr TCampo k_digest{"XS17", "DigestValue", 1, 999, 1, TTipoCampo::tcStr, "Digest Value (Hash SHA-1 - Base64)"};
  constexpr TCampo k_valor{"XS18", "SignatureValue", 1, 999, 1, TTipoCampo::tcStr, "Signature Value"};
  // A 2048-bit ICP-Brasil certificate alone takes some 2,000 Base64 characters.
  constexpr TCampo k_cert{"XS21", "X509Certificate", 1, 99999, 1, TTipoCampo::tcStr, "X509 Certificate"};
  // clang-format on
  g.wGrupo(R"(Signature xmlns="http://www.w3.org/2000/09/xmldsig#")", "XS01");
  g.wGrupo("SignedInfo", "XS02");
  g.wTexto(R"(<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>)");
  g.wTexto(R"(<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/>)");
  g.wGrupo("Reference URI=\"" + g.Filtrar(s.URI) + "\"", "XS06");
  g.wGrupo("Transforms", "XS07");
  g.wTexto(R"(<Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>)");
  g.wTexto(R"(<Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>)");
  g.wGrupo("/Transforms");
  g.wTexto(R"(<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/>)");
  g.wCampo(k_digest, sem_brancos(s.DigestValue));
  g.wGrupo("/Reference");
  g.wGrupo("/SignedInfo");
  g.wCampo(k_valor, sem_brancos(s.SignatureValue));
  g.wGrupo("KeyInfo", "XS19");
  g.wGrupo("X509Data", "XS20");
  g.wCampo(k_cert, sem_brancos(s.X509Certificate));
  g.wGrupo("/X509Data");
  g.wGrupo("/KeyInfo");
  g.wGrupo("/Signature");
}

// --- Time zone ---------------------------------------------------------------

std::string_view ZonaLegalUF(int cUF) {
  // From the Brazilian rows of the IANA zone.tab (the zone of the state's
  // capital where a state spans two).
  // clang-format off
  static constexpr std::pair<int, std::string_view> k_zonas[] = {
    {11, "America/Porto_Velho"}, {12, "America/Rio_Branco"}, {13, "America/Manaus"},
    {14, "America/Boa_Vista"},   {15, "America/Belem"},      {16, "America/Belem"},
    {17, "America/Araguaina"},   {21, "America/Fortaleza"},  {22, "America/Fortaleza"},
    {23, "America/Fortaleza"},   {24, "America/Fortaleza"},  {25, "America/Fortaleza"},
    {26, "America/Recife"},      {27, "America/Maceio"},     {28, "America/Maceio"},
    {29, "America/Bahia"},       {50, "America/Campo_Grande"}, {51, "America/Cuiaba"},
  };
  // clang-format on
  for (const auto& [uf, zona] : k_zonas)
    if (uf == cUF) return zona;
  return "America/Sao_Paulo"; // MG ES RJ SP PR SC RS GO DF, and the national bodies
}

namespace {
// tm_gmtoff is in seconds east of UTC, so -10800 gives -180 minutes; it is the offset in force at
// instant t, daylight saving included.
int fuso_do_computador(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<int>(local.tm_gmtoff / 60);
}
} // namespace

// Manual text is trimmed but not checked; the other modes give the offset in force now.
std::string FusoHorario(const TTimeZoneConf& conf, int cUF) {
  if (conf.ModoDeteccao == TModoFuso::tzManual) return util::trim(conf.TimeZoneStr);
  if (conf.ModoDeteccao == TModoFuso::tzPorUF) return util::FormatarFuso(*util::AgoraNaZona(ZonaLegalUF(cUF)).fuso);
  return util::FormatarFuso(fuso_do_computador(std::time(nullptr)));
}

// A zero value gives an empty TDataHora. tzSistema takes the computer's offset at the value's own
// instant, not at the present time.
util::TDataHora DataHoraGerada(util::TDateTime local, const TTimeZoneConf& conf, int cUF) {
  if (local == 0) return {};
  switch (conf.ModoDeteccao) {
  case TModoFuso::tzPorUF: return util::NaZona(util::InstanteLocal(local), ZonaLegalUF(cUF));
  case TModoFuso::tzManual: return local; // the caller's wall clock, followed by the text set
  case TModoFuso::tzSistema: break;
  }
  return util::TDataHora(local, fuso_do_computador(std::chrono::system_clock::to_time_t(util::InstanteLocal(local))));
}

// Cuts to Max characters and never splits a multibyte one. The byte test returns early because
// bytes are never fewer than characters: with Max 3, "ação!" cuts at "o", giving "açã".
void Limitar(std::string& valor, const TCampo& campo) {
  if (campo.Max <= 0 || valor.size() <= static_cast<std::size_t>(campo.Max)) return;
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < valor.size(); ++i) {
    if ((static_cast<unsigned char>(valor[i]) & 0xC0) == 0x80) continue; // continuation byte
    if (caracteres++ == static_cast<std::size_t>(campo.Max)) {
      valor.resize(i);
      valor.shrink_to_fit();
      return;
    }
  }
}

} // namespace dfe::xml
