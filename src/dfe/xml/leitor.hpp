#pragma once
// TLeitor: the tolerant reader of the document readers. Parses the text
// without network access or external entities and finds elements by local
// name without regard to letter case or namespace; a missing element reads
// as empty text, 0 or the zero date. Date-times keep the local time written
// (LerDataHoraFuso keeps its UTC offset too).

#include "util/datetime.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dfe::xml {

// A borrowed element of the reader's document; false when not found.
struct TNo {
  const void* p = nullptr;
  explicit operator bool() const { return p != nullptr; }
};

class TLeitor {
public:
  // Parses `xml`; throws std::runtime_error when no element can be read.
  explicit TLeitor(std::string_view xml);
  ~TLeitor();
  TLeitor(const TLeitor&) = delete;
  TLeitor& operator=(const TLeitor&) = delete;

  TNo Raiz() const;
  // First child element of `pai` named `nome`.
  TNo Filho(TNo pai, std::string_view nome) const;
  // Every child element of `pai` named `nome`, in order.
  std::vector<TNo> Filhos(TNo pai, std::string_view nome) const;
  // Every child element of `pai`, whatever its name, in order.
  std::vector<TNo> Filhos(TNo pai) const;
  // First element named `nome` in document order at or below `de` (the root when empty).
  TNo Procurar(std::string_view nome, TNo de = {}) const;
  std::string Nome(TNo no) const;
  // Text content, trimmed (entities decoded, CDATA included).
  std::string Texto(TNo no) const;
  std::string Atributo(TNo no, std::string_view nome) const;

  // Field readers: the child `tag` of `pai`, or the element itself.
  std::string LerStr(TNo pai, std::string_view tag) const { return Texto(Filho(pai, tag)); }
  int LerInt(TNo pai, std::string_view tag) const { return LerInt(Filho(pai, tag)); }
  double LerDec(TNo pai, std::string_view tag) const { return LerDec(Filho(pai, tag)); }
  util::TDateTime LerData(TNo pai, std::string_view tag) const { return LerData(Filho(pai, tag)); }
  util::TDateTime LerDataHora(TNo pai, std::string_view tag) const { return LerDataHora(Filho(pai, tag)); }
  util::TDateTime LerHora(TNo pai, std::string_view tag) const { return LerHora(Filho(pai, tag)); }
  util::TDataHora LerDataHoraFuso(TNo pai, std::string_view tag) const { return LerDataHoraFuso(Filho(pai, tag)); }
  std::string LerStr(TNo no) const { return Texto(no); }
  int LerInt(TNo no) const { return ParaInt(Texto(no)); }
  double LerDec(TNo no) const { return ParaDec(Texto(no)); }
  util::TDateTime LerData(TNo no) const { return ParaDataHora(Texto(no)); }
  util::TDateTime LerDataHora(TNo no) const { return ParaDataHora(Texto(no)); }
  util::TDateTime LerHora(TNo no) const { return ParaHora(Texto(no)); }
  util::TDataHora LerDataHoraFuso(TNo no) const { return ParaDataHoraFuso(Texto(no)); }

  // Conversions of the reader: digits only (empty -> 0); "." decimals;
  // "yyyy-mm-dd[Thh:nn:ss[offset]]" or "dd/mm/yyyy[ hh:nn:ss]"; "hh:nn:ss".
  static int ParaInt(std::string_view texto);
  static double ParaDec(std::string_view texto);
  static util::TDateTime ParaDataHora(std::string_view texto);
  static util::TDateTime ParaHora(std::string_view texto);
  // As ParaDataHora, with the UTC offset written after the time ("Z",
  // "+hh:mm", "-hh:mm"); no offset when the text has none.
  static util::TDataHora ParaDataHoraFuso(std::string_view texto);

private:
  struct Doc;
  std::unique_ptr<Doc> m_doc;
};

// Raises EDFeException "Valor inválido para <tag>: "<valor>" ..." for a
// coded element whose value is not in its enumeration.
[[noreturn]] void CodigoInvalido(std::string_view tag, std::string_view valor);
// Raises EDFeException "Campo obrigatório <tag> não informado ..." for a coded
// element the schema requires and the document lacks.
[[noreturn]] void CodigoAusente(std::string_view tag);

// Reads the coded element `no` into `out` through the enumeration's
// DeCodigo. A value outside the enumeration is an error (CodigoInvalido), never
// another value: the document is not loaded.
template <class E>
void LerCodigo(const TLeitor& l, TNo no, E& out) {
  const std::string texto = l.Texto(no);
  if (!DeCodigo(texto, out)) CodigoInvalido(l.Nome(no), texto);
}

// The text as UTF-8 beginning with an XML declaration: a text whose first 50
// characters declare UTF-8 ("encoding" followed by "utf-8", any case) is kept;
// any other is converted (Windows-1252 when not valid UTF-8) and prefixed with
// <?xml version="1.0" encoding="UTF-8"?>.
std::string ConverterParaUtf8(std::string_view xml);
// The same, reusing the text's own storage when it is already UTF-8.
std::string ConverterParaUtf8(std::string&& xml);
bool DeclaraUtf8Xml(std::string_view xml);

// Splits a text holding one or more documents whose root element is `raiz`:
// the UTF-8 declaration is dropped; while "</raiz>" remains, a document runs
// to the end of the first of `wrappers` found (their closing tags, looked for
// in order), else to the end of "</raiz>"; the rest, trimmed, continues.
std::vector<std::string> DividirDocumentos(std::string_view texto, std::string_view raiz,
                                           const std::vector<std::string>& wrappers);

// Parses a whole decimal number ("3.00"); false for anything else.
bool ParaNumero(std::string_view texto, double& out);

} // namespace dfe::xml
