#pragma once
// The official XML schemas, compiled once on first use and shared by every
// connection thread (a compiled schema is read-only; each validation gets its
// own context).

#include "xml_util.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sim {

struct ValidationResult {
  bool ok = false;
  std::string errors; // the validator's messages, one line each
};

class SchemaSet {
public:
  explicit SchemaSet(std::filesystem::path root);

  // Validates the whole document against `relative` (for example
  // "CTe/consStatServCTe_v3.00.xsd"). A schema file that is missing or does
  // not compile gives a failed result naming it.
  ValidationResult validate(xmlDoc* doc, const std::string& relative);
  // Validates the subtree of `element` (inside its document) against `relative`.
  ValidationResult validate_element(xmlNode* element, const std::string& relative);
  // Whether `relative` names an existing schema file.
  bool exists(const std::string& relative) const;

  const std::filesystem::path& root() const { return m_root; }

private:
  xmlSchema* compiled(const std::string& relative, std::string& error);

  std::filesystem::path m_root;
  std::mutex m_mutex;
  std::map<std::string, dfe::xml::XmlSchemaPtr> m_schemas;
};

} // namespace sim
