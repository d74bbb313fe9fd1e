/*
 * Installs, once per process, an external-entity loader that refuses every load unless a
 * PermitirArquivosLocais object is alive on the calling thread. Even then it refuses http, https
 * and ftp addresses and hands the rest to libxml2's previous loader.
 */
#include "dfe/xml/libxml_init.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <mutex>

namespace dfe::xml {
namespace {

// Kept per thread as a count, so nested allowances work and other threads are unaffected.
thread_local int t_arquivos_locais = 0;
xmlExternalEntityLoader g_loader_padrao = nullptr;

bool endereco_de_rede(const char* url) {
  return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0 ||
                 std::strncmp(url, "ftp://", 6) == 0);
}

xmlParserInputPtr carregar_externo(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  if (t_arquivos_locais == 0 || endereco_de_rede(url)) return nullptr;
  return g_loader_padrao(url, id, ctxt);
}

} // namespace

void InitializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    g_loader_padrao = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(carregar_externo);
  });
}

PermitirArquivosLocais::PermitirArquivosLocais() { ++t_arquivos_locais; }
PermitirArquivosLocais::~PermitirArquivosLocais() { --t_arquivos_locais; }

} // namespace dfe::xml
