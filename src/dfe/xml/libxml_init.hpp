#pragma once
// Process-wide set-up of libxml2 for documents from outside the program.

namespace dfe::xml {

// Initialises the parser and installs an external-resource loader that reads
// nothing while a document is parsed (no external entities, DTDs or network)
// and only local files while a schema is compiled (its includes and
// imports). Runs once; the signer and validator call it on first use.
void InitializeLibrary();

// While alive on a thread, the loader may read local files (schema compilation).
class PermitirArquivosLocais {
public:
  PermitirArquivosLocais();
  ~PermitirArquivosLocais();
  PermitirArquivosLocais(const PermitirArquivosLocais&) = delete;
  PermitirArquivosLocais& operator=(const PermitirArquivosLocais&) = delete;
};

} // namespace dfe::xml
