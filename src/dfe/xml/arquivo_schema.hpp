#pragma once
// Choice of the schema file for a base name and layout version.

#include <string>
#include <vector>

namespace dfe::xml {

// The sorted names of the .xsd files directly inside a folder, read once and
// read again only when the folder changes.
class TListaSchemas {
public:
  // Full path (`path_schemas`, a "/" and the file name) of the schema for `nome` and
  // `versao`, or empty. With a positive version: nome_vX.XX.xsd when present
  // (without regard to case), else the highest nome_vY.xsd (exact case) with
  // 0 < Y <= versao, and `versao` becomes Y; nothing found makes it 0. With
  // version 0: nome.xsd. Throws EDFeException "Nenhum arquivo de Schema
  // encontrado na pasta: ..." when the folder holds no .xsd file.
  std::string ArquivoSchema(const std::string& path_schemas, const std::string& nome, double& versao);

private:
  std::string m_pasta;
  std::vector<std::string> m_arquivos;
};

} // namespace dfe::xml
