#pragma once
// Tolerant look-ups in XML text received from SEFAZ: elements are found by
// local name without regard to letter case or namespace prefix, a missing
// element reads as empty, and entity references in values are decoded.
// Positions refer to the text given, so an element can be kept exactly as
// received (a protocol attached to a document is the authority's own text).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dfe::ws {

struct TElementoXml {
  std::string_view abertura; // the opening tag, "<" to ">"
  std::string_view conteudo; // between the opening and the closing tag
  std::string_view completo; // opening tag through closing tag
};

// The first element named `nome` at or after `inicio`; nullopt when absent.
std::optional<TElementoXml> ProcurarElemento(std::string_view texto, std::string_view nome,
                                             std::size_t inicio = 0);
// Every element named `nome`, in document order (nested ones not repeated).
std::vector<TElementoXml> ProcurarTodos(std::string_view texto, std::string_view nome);
// Trimmed, entity-decoded content of the first element `nome`; empty when absent.
std::string ValorXml(std::string_view texto, std::string_view nome);
// Value of attribute `nome` in `elemento`'s opening tag; empty when absent.
std::string AtributoXml(const TElementoXml& elemento, std::string_view nome);
// Replaces the predefined entities and character references by their text.
std::string DecodificarEntidades(std::string_view texto);
// The content of the first element among `nomes`: decoded when it came as
// escaped text, without a leading XML declaration. Empty when none is found.
std::string ExtrairResultado(std::string_view retorno, const std::vector<std::string_view>& nomes);

} // namespace dfe::ws
