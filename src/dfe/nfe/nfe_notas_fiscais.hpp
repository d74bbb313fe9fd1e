#pragma once
// The NF-e collection of this system: NF-e documents (layout 4.00, alone or
// inside nfeProc) loaded as they are, for the situation query, and saved
// with the protocol it returns in an nfeProc.

#include "dfe/ws/consulta_situacao.hpp"

#include <string>
#include <vector>

namespace dfe::nfe {

class TNFeEngine;

struct TNotaFiscal {
  std::string XmlOriginal; // the document as loaded, later the nfeProc
  std::string XmlNFe;      // the NFe element as received
  std::string Chave;       // digits of infNFe Id after "NFe"
  int nNF = 0;
  int serie = 0;
  int tpAmb = 0;
  std::string CNPJ, IE; // emitter
  std::string DigestValue;
  ws::TProtocoloDocumento Protocolo;
};

class TNotasFiscais : public ws::IDocumentosSituacao {
public:
  explicit TNotasFiscais(TNFeEngine& engine) : m_engine(engine) {}

  void Clear() { m_notas.clear(); }
  std::size_t Count() const { return m_notas.size(); }
  const TNotaFiscal& operator[](std::size_t i) const { return m_notas.at(i); }

  // Adds the NF-e in `xml` without regenerating it. Throws ENFeException
  // "Não encontrei o atributo: Id" when there is no infNFe with a key.
  void CarregarXml(const std::string& xml);
  // Writes every document (its current XmlOriginal) as `nome` — with "%s"
  // replaced by its key — into the NF-e folder. Returns the paths written.
  std::vector<std::string> GravarXml(const std::string& nome);

  std::size_t Quantidade() const override { return m_notas.size(); }
  std::string Chave(std::size_t i) const override { return m_notas.at(i).Chave; }
  int TpAmb(std::size_t i) const override { return m_notas.at(i).tpAmb; }
  std::string DigestValue(std::size_t i) const override { return m_notas.at(i).DigestValue; }
  std::string AtualizarProtocolo(std::size_t i, const ws::TProtocoloDocumento& protocolo,
                                 bool aplicar, const std::string& protocolo_xml,
                                 const std::string& versao) override;
  void SalvarDocumento(std::size_t i, const std::string& documento_com_eventos,
                       const std::string& sufixo) override;

private:
  std::string pasta(const TNotaFiscal& nota);

  TNFeEngine& m_engine;
  std::vector<TNotaFiscal> m_notas;
};

} // namespace dfe::nfe
