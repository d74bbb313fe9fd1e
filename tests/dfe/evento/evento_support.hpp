#pragma once
// Helpers of the event document tests: schema checks with xmllint, text
// normalisation of the shared samples.

#include "dfe/xml/gerador.hpp"

#include <string>

namespace test::evento {

// xmllint's verdict on `xml` against schemas/<pasta>/<schema>: empty when
// valid, else its messages.
std::string ErrosSchema(const std::string& xml, const std::string& pasta,
                        const std::string& schema);

// The content of the first element `nome` of `xml`, wrapped again in it with
// `ns` as default namespace (how a detail is checked against its own schema).
std::string Detalhe(const std::string& xml, const std::string& nome, const std::string& ns);

// A sample of the shared folder without BOM, declaration and the blanks
// between elements.
std::string AmostraCompacta(const std::string& nome);

// A signature record with placeholder values, so that the generated
// document carries the Signature element its schema requires.
dfe::xml::TSignature AssinaturaFicticia(const std::string& uri);

} // namespace test::evento
