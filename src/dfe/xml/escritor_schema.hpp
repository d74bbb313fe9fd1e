#pragma once
// A writer driven by a published schema: values given by element name (the
// detail of an event as JSON, for instance) are written with the generator in
// the order the schema declares, so that no layout is written by hand. The
// schema is read with the tolerant reader; only what the order needs is kept.

#include "dfe/xml/gerador.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dfe::xml {

// A value named by the schema's element names: a text, a group of named
// members (in any order; attributes named "@" + the attribute's name), or a
// list of values of a repeated element.
struct TValorXml {
  enum class TTipo { texto, grupo, lista };
  TTipo Tipo = TTipo::texto;
  std::string Texto;
  std::vector<std::pair<std::string, TValorXml>> Membros;
  std::vector<TValorXml> Itens;
};

// One element of a schema as the writer sees it: its name, whether it holds
// elements, whether it may repeat (maxOccurs above 1), its attributes, its
// child elements in schema order (the alternatives of a choice in turn) and,
// for a text, its enumeration.
struct TElementoSchema {
  std::string Nome;
  bool Grupo = false;
  bool Repetido = false;
  std::vector<std::string> Atributos;
  std::vector<TElementoSchema> Filhos;
  std::vector<std::string> Enumeracao;
};

// The global element `elemento` of the schema file `arquivo`. A `type`
// naming a complex type is looked up in that file and in the files it
// includes (xs:include, relative to it); any other type is a text. Throws
// EDFeException when a file cannot be read or the element is not declared.
TElementoSchema LerElementoSchema(const std::string& arquivo, std::string_view elemento);

// Writes `valor` as the element `e` into `g`: members in the schema's order,
// each repeated element once per item of its list, texts through the
// generator's text filter (without length rules: the schema checks them).
// `atributos_raiz` goes into the opening tag of `e` as it is (a namespace).
// When `e` has a child named `preencher` that `valor` lacks, it gets the
// first value of its enumeration made only of ASCII characters (a fixed
// description such as descEvento). Throws EDFeException naming the member
// ("condutor/xNomes") the schema does not have, a list for an element that
// does not repeat, a group for a text or a text for a group.
void GerarPorSchema(TGerador& g, const TElementoSchema& e, const TValorXml& valor,
                    std::string_view atributos_raiz = "", std::string_view preencher = "");

} // namespace dfe::xml
