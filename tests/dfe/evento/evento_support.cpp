/*
 * Helpers for the event tests. ErrosSchema writes the document into a temporary folder and runs
 * xmllint with --schema, returning its stderr when the exit code is nonzero. Detalhe cuts a detail
 * element out of an envelope and re-roots it in a namespace. AmostraCompacta strips a shared
 * sample down to the compact form the generators write.
 */
#include "evento_support.hpp"

#include "support/test_support.hpp"

#include <regex>

namespace test::evento {

std::string ErrosSchema(const std::string& xml, const std::string& pasta,
                        const std::string& schema) {
  const TempDir dir;
  const auto arquivo = dir.write("doc.xml", xml);
  const auto xsd = shared_dir() / "schemas" / pasta / schema;
  const ProcessResult r =
      run_process("/usr/bin/xmllint", {"--noout", "--schema", xsd.string(), arquivo.string()});
  return r.exit_code == 0 ? std::string() : r.err;
}

std::string Detalhe(const std::string& xml, const std::string& nome, const std::string& ns) {
  const std::string abre = "<" + nome + ">", fecha = "</" + nome + ">";
  // Only the first opening tag without attributes and the first closing tag are matched. If either
  // is missing the result is empty.
  const auto i = xml.find(abre), f = xml.find(fecha);
  if (i == std::string::npos || f == std::string::npos)
    return {};
  return "<" + nome + " xmlns=\"" + ns + "\">" + xml.substr(i + abre.size(), f - i - abre.size()) +
         fecha;
}

std::string AmostraCompacta(const std::string& nome) {
  std::string s = read_file(shared_dir() / "samples" / nome);
  // Drops a UTF-8 byte order mark.
  if (s.rfind("\xEF\xBB\xBF", 0) == 0)
    s.erase(0, 3);
  if (s.rfind("<?xml", 0) == 0)
    s.erase(0, s.find("?>") + 2);
  // Only whitespace between a ">" and the next "<" is removed, so text inside elements is kept.
  s = std::regex_replace(s, std::regex(">\\s+<"), "><");
  return std::regex_replace(s, std::regex("^\\s+|\\s+$"), "");
}

dfe::xml::TSignature AssinaturaFicticia(const std::string& uri) {
  return {uri, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=", "QUJD", "QUJD"};
}

} // namespace test::evento
