/*
 * Compiles XML schema files under a root directory the first time each is asked for and keeps them
 * in a map keyed by relative path, so later validations reuse the compiled schema. compiled() is
 * the only way into that cache and runs entirely under the mutex. validate() and
 * validate_element() each create their own validation context on the cached schema and send
 * libxml2's structured errors into the result. A schema that is missing or does not compile gives
 * ok=false with an error naming the file and is not cached, so every later call tries it again.
 */
#include "schemas.hpp"

#include <libxml/xmlerror.h>

namespace sim {

namespace {

// Collects the validator's structured errors as "line N: message" lines.
void collect_error(void* user, const xmlError* error) {
  // user is the std::string registered with the context; messages are joined with newlines, each
  // stripped of trailing newlines and spaces so that it stays on one line.
  auto* out = static_cast<std::string*>(user);
  if (!error || !error->message) return;
  std::string message = error->message;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  if (!out->empty()) out->append("\n");
  out->append(message);
}

void structured_error_adapter(void* user, xmlErrorPtr error) { collect_error(user, error); }

} // namespace

SchemaSet::SchemaSet(std::filesystem::path root) : m_root(std::move(root)) {}

bool SchemaSet::exists(const std::string& relative) const {
  std::error_code ec;
  // The error_code overload keeps a permission or I/O error from throwing; such a path simply
  // reads as not found.
  return std::filesystem::is_regular_file(m_root / relative, ec);
}

xmlSchema* SchemaSet::compiled(const std::string& relative, std::string& error) {
  std::lock_guard lock(m_mutex);
  // The lock is held for the whole compile, so a second thread asking for the same uncached schema
  // waits and then finds it here.
  if (auto it = m_schemas.find(relative); it != m_schemas.end()) return it->second.get();
  const auto path = m_root / relative;
  if (!exists(relative)) {
    error = "schema not found: " + path.string();
    return nullptr;
  }
  dfe::xml::XmlSchemaParserCtxtPtr parser{xmlSchemaNewParserCtxt(path.c_str())};
  if (!parser) {
    error = "xmlSchemaNewParserCtxt failed: " + path.string();
    return nullptr;
  }
  std::string messages;
  xmlSchemaSetParserStructuredErrors(parser.get(), structured_error_adapter, &messages);
  dfe::xml::XmlSchemaPtr schema{xmlSchemaParse(parser.get())};
  if (!schema) {
    error = "schema does not compile: " + path.string() + ": " + messages;
    return nullptr;
  }
  return m_schemas.emplace(relative, std::move(schema)).first->second.get();
}

ValidationResult SchemaSet::validate(xmlDoc* doc, const std::string& relative) {
  ValidationResult result;
  xmlSchema* schema = compiled(relative, result.errors);
  if (!schema) return result;
  dfe::xml::XmlSchemaValidCtxtPtr ctxt{xmlSchemaNewValidCtxt(schema)};
  xmlSchemaSetValidStructuredErrors(ctxt.get(), structured_error_adapter, &result.errors);
  result.ok = xmlSchemaValidateDoc(ctxt.get(), doc) == 0;
  return result;
}

ValidationResult SchemaSet::validate_element(xmlNode* element, const std::string& relative) {
  ValidationResult result;
  xmlSchema* schema = compiled(relative, result.errors);
  if (!schema) return result;
  dfe::xml::XmlSchemaValidCtxtPtr ctxt{xmlSchemaNewValidCtxt(schema)};
  xmlSchemaSetValidStructuredErrors(ctxt.get(), structured_error_adapter, &result.errors);
  result.ok = xmlSchemaValidateOneElement(ctxt.get(), element) == 0;
  return result;
}

} // namespace sim
