/*
 * Keeps one compiled schema per path, shared by all threads through a mutex-guarded map, and
 * validates documents against it. Validar asks compilado for the entry, which is recompiled when
 * the caller's modification time differs from the stored one. Each call then runs its own
 * validation context and reports the last error seen.
 */
#include "dfe/xml/schema_cache.hpp"

#include "dfe/xml/libxml_init.hpp"
#include "dfe/xml/signer_messages.hpp"
#include "dfe/xml/xml_ptr.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <libxml/xmlerror.h>

#include <system_error>

namespace dfe::xml {

// Immutable once stored, and handed out as a shared_ptr, so a replaced entry lives on until the
// validations using it finish.
struct TSchemaCache::Entrada {
  std::filesystem::file_time_type mtime;
  XmlSchemaPtr schema;
};

namespace {

// Compile errors are discarded; the caller gets only a fixed message.
void ignorar_erro(void*, xmlErrorPtr) {}

// The validator's last error.
struct UltimoErro {
  int code = 0;
  std::string message;
};

// Called for each error; overwriting keeps only the last one, which Validar reports.
void guardar_erro(void* user_data, xmlErrorPtr error) {
  auto* last = static_cast<UltimoErro*>(user_data);
  if (!error) return;
  last->code = error->code;
  last->message = util::trim(error->message ? error->message : "");
}

} // namespace

TSchemaCache& TSchemaCache::instance() {
  static TSchemaCache cache;
  return cache;
}

std::shared_ptr<const TSchemaCache::Entrada> TSchemaCache::compilado(const std::string& path,
                                                                    std::filesystem::file_time_type mtime,
                                                                    std::string& erro) {
  std::lock_guard lock(m_mutex);
  auto it = m_schemas.find(path);
  // Any differing mtime, earlier or later, triggers recompilation and replaces the entry.
  if (it != m_schemas.end() && it->second->mtime == mtime) return it->second;
  // Compiled under the lock: two threads asking for one schema compile it once.
  InitializeLibrary();
  // Lets the schema's includes and imports read local files until this scope ends.
  PermitirArquivosLocais includes;
  XmlSchemaParserCtxtPtr parser{xmlSchemaNewParserCtxt(path.c_str())};
  if (!parser) {
    erro = msg::k_schema_contexto;
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(parser.get(), ignorar_erro, nullptr);
  auto entrada = std::make_shared<Entrada>();
  entrada->mtime = mtime;
  entrada->schema.reset(xmlSchemaParse(parser.get()));
  if (!entrada->schema) {
    erro = msg::k_schema_invalido;
    return nullptr;
  }
  m_schemas[path] = entrada;
  return entrada;
}

TResultadoValidacao TSchemaCache::Validar(xmlDoc* doc, const std::string& path,
                                          std::filesystem::file_time_type mtime) {
  std::string erro;
  auto entrada = compilado(path, mtime, erro);
  if (!entrada) return {false, erro};
  // A compiled schema is read-only; each validation has its own context.
  XmlSchemaValidCtxtPtr ctxt{xmlSchemaNewValidCtxt(entrada->schema.get())};
  if (!ctxt) return {false, std::string(msg::k_schema_contexto_validacao)};
  UltimoErro last;
  xmlSchemaSetValidStructuredErrors(ctxt.get(), guardar_erro, &last);
  int rc = xmlSchemaValidateDoc(ctxt.get(), doc);
  if (rc == 0) return {true, {}};
  // Validation failed without any reported error, so there is no code to show.
  if (last.code == 0) return {false, std::string(msg::k_erro_indefinido)};
  return {false, fmt::format("{} - {}", last.code, last.message)};
}

} // namespace dfe::xml
