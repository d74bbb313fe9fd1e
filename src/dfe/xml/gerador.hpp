#pragma once
// TGerador: writes an XML document one field at a time, applying the layout's
// lengths and occurrences and collecting alerts for values that break them.
// The document writers (CT-e, MDF-e, events, requests) are built on it.

#include "util/datetime.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dfe::xml {

// How a value becomes text (see TGerador::wCampo).
enum class TTipoCampo {
  tcStr,       // text, trimmed
  tcStrOrig,   // text, unchanged
  tcInt,       // integer, zero-padded to the minimum length
  tcInt64,     // 64-bit integer, as tcInt
  tcEsp,       // numeric text, trimmed and zero-padded to the minimum length
  tcNum,       // digits-only text; other characters raise "Conteúdo inválido"
  tcCNPJ,      // CNPJ digits; wrong check digits raise "Conteúdo inválido"
  tcCPF,       // CPF digits; wrong check digits raise "Conteúdo inválido"
  tcDat,       // date, yyyy-mm-dd
  tcDatHor,    // date-time, yyyy-mm-ddThh:nn:ss
  tcDatHorUTC, // date-time followed by TGerador::FusoHorario (when set)
  tcHor,       // time, hh:nn:ss
  tcDatVcto,   // due date, dd/mm/yyyy
  tcBool,      // "true" / "false"
  tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe8, tcDe10, // decimals with n places
};

// One element of a layout: identifier of its row in the manual, tag, minimum
// and maximum length (0 = unchecked maximum), occurrence (1 mandatory,
// 0 optional, below 0 never written), kind and description.
struct TCampo {
  const char* ID;
  const char* Tag;
  int Min;
  int Max;
  int Ocorrencias;
  TTipoCampo Tipo;
  const char* Descricao;
};

struct TGeradorOpcoes {
  bool IdentarXML = false;
  int TamanhoIdentacao = 3;
  std::string FormatoAlerta;          // empty or without placeholders: the default template
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  bool SuprimirDecimais = false;
  bool SomenteValidar = false;
  bool TagVaziaNoFormatoResumido = true;
  char DecimalChar = '.';
  std::string QuebraLinha;            // replaces line breaks inside text values
};

class TGerador {
public:
  TGeradorOpcoes Opcoes;
  std::vector<std::string> ListaDeAlertas;
  std::string Prefixo;               // put before every tag name
  std::string TagsIgnoradasNivel;    // "|a|b|": names left out of %TAGNIVEL%
  std::string FusoHorario;           // UTC offset appended to tcDatHorUTC values ("-03:00")

  // The text generated so far.
  const std::string& ArquivoFormatoXML() const { return m_saida; }
  // Clears the output, the alerts and the nesting chain.
  void LimparArquivo();

  // Writes `<tag>` (or `</tag>` when `tag` starts with "/"); `tag` may carry
  // attributes already formatted. Tracks the nesting chain used by alerts.
  void wGrupo(std::string_view tag, std::string_view id = "", bool identar = true);
  // Opens `tag` with the attributes given (values filtered like text fields);
  // attributes with empty values are left out.
  void AbrirGrupo(std::string_view tag, std::initializer_list<std::pair<std::string_view, std::string_view>> atributos);

  // Writes one field; see TCampo. `parse` false writes the value unfiltered
  // (CDATA); `atributo` goes into the opening tag.
  void wCampo(TTipoCampo tipo, std::string_view id, std::string_view tag, int min, int max, int ocorrencias,
              std::string_view valor, std::string_view descricao, bool parse = true, std::string_view atributo = "");
  void wCampo(const TCampo& c, std::string_view valor) { Campo(c, valor, false); }
  void wCampo(const TCampo& c, const std::string& valor) { Campo(c, valor, false); }
  void wCampo(const TCampo& c, const char* valor) { Campo(c, valor, false); }
  void wCampo(const TCampo& c, int valor) { wCampo(c, static_cast<long long>(valor)); }
  void wCampo(const TCampo& c, long long valor);
  // Decimals, dates, date-times and times (by the field's kind).
  void wCampo(const TCampo& c, double valor);
  // A date-time with the offset it was read with: tcDatHorUTC writes that
  // offset (FusoHorario only when it has none); other kinds as a TDateTime.
  void wCampo(const TCampo& c, const util::TDataHora& valor);
  void wCampo(const TCampo& c, bool valor);

  // Writes `CNPJ` when the letters and digits of `valor` are empty or longer than 11,
  // else `CPF`, each with its check-digit alert.
  void wCampoCNPJCPF(std::string_view idCNPJ, std::string_view idCPF, std::string_view valor, int ocorrencias = 1);

  // Formats an alert with FormatoAlerta and appends it (nothing for an empty message).
  void wAlerta(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view mensagem);
  // Appends `texto` unchanged.
  void wTexto(std::string_view texto);

  // The text filter applied to parsed values: accents, XML escapes, blanks,
  // line breaks, trimming (per the options).
  std::string Filtrar(std::string_view valor) const;

private:
  void Campo(const TCampo& c, std::string_view texto, bool vazioNumerico, bool parse = true);
  void Emitir(std::string_view tag, std::string_view texto, bool vazio, int ocorrencias, bool parse,
              std::string_view atributo);
  void Quebra();
  std::string Nivel() const;

  std::string m_saida;
  std::vector<std::string> m_nivel;
  int m_identacao = 0;
};

// When a document writer emits the Signature element: always, never, only
// when the record holds the three values, only when it holds none.
enum class TTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

// The XMLDSig signature record of a signed document and its element.
struct TSignature {
  std::string URI;
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;

  // True when the three values are all non-blank / all blank.
  bool Completa() const;
  bool Vazia() const;
};

// Writes `Signature` (XMLDSig namespace; Canonical XML 1.0, RSA-SHA1,
// enveloped-signature and C14N transforms, SHA-1) with the stored values; a
// missing value raises the alerts XS17, XS18, XS21.
void GerarSignature(TGerador& g, const TSignature& s);

// Time-zone setting of the writers: the computer's own offset, the legal time
// of the state (the default, whatever zone the computer is in), or a fixed
// text.
enum class TModoFuso { tzSistema, tzPorUF, tzManual };
struct TTimeZoneConf {
  TModoFuso ModoDeteccao = TModoFuso::tzPorUF;
  std::string TimeZoneStr;
};

// The IANA zone of the legal time of state `cUF` (IBGE code), e.g.
// "America/Manaus" for 13; Brasília time ("America/Sao_Paulo") for a code of
// no state.
std::string_view ZonaLegalUF(int cUF);

// UTC offset text ("-03:00") for a document of state `cUF` now: the
// computer's, the state's legal time (system time-zone data) or the text set.
std::string FusoHorario(const TTimeZoneConf& conf, int cUF);

// A date-time the program creates for state `cUF`; `local` is a wall-clock
// value of the computer's own zone (util::Now()). tzPorUF: the same instant
// as the wall clock and offset of the state's legal time; tzSistema: `local`
// with the computer's offset; tzManual: `local` without offset (the writer
// appends the text set), as these modes always did.
util::TDataHora DataHoraGerada(util::TDateTime local, const TTimeZoneConf& conf, int cUF);

} // namespace dfe::xml
