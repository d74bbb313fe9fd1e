#pragma once
// Compiled XML schemas kept per file (path and modification time) and shared
// by every thread, so each schema is compiled once per process.

#include "dfe/xml/signer.hpp"

#include <libxml/tree.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace dfe::xml {

class TSchemaCache {
public:
  static TSchemaCache& instance();

  // Validates `doc` against the schema at `path` (compiled on first use, and
  // again when the file changes). Invalid: the last error as "code - message".
  // `mtime` is the file's modification time as the caller read it.
  TResultadoValidacao Validar(xmlDoc* doc, const std::string& path, std::filesystem::file_time_type mtime);

private:
  struct Entrada;
  std::shared_ptr<const Entrada> compilado(const std::string& path, std::filesystem::file_time_type mtime,
                                           std::string& erro);

  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<const Entrada>> m_schemas;
};

} // namespace dfe::xml
