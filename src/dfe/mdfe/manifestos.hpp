#pragma once
// TManifestos: the MDF-e engine's documents. Each Manifesto joins a
// model (TMDFe) with its writer and reader and with the XML texts that travel
// to SEFAZ and to disk.

#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "dfe/mdfe/model/mdfe_w.hpp"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace dfe::mdfe {

class TManifestos;

// Renders the loaded documents as DAMDFE PDFs (attached by the report side).
class IDAMDFE {
public:
  virtual ~IDAMDFE() = default;
  virtual void ImprimirDAMDFEPDF(const TManifestos& conhecimentos) = 0;
  virtual void ImprimirDAMDFE(const TMDFe& mdfe) = 0;
};

class Manifesto {
public:
  explicit Manifesto(TMDFeEngine& engine, IDAMDFE* const& damdfe);
  Manifesto(const Manifesto&) = delete;
  Manifesto& operator=(const Manifesto&) = delete;

  TMDFe MDFe;
  TMDFeW Writer{MDFe};
  TMDFeR Reader{MDFe};

  std::string Alertas;
  std::string ErroValidacao;
  std::string ErroValidacaoCompleto;
  std::string NomeArquivo;

  // The current XML, UTF-8 with a declaration. Setting it also sets the
  // signed text: the same text when it holds a signature, else empty.
  const std::string& XmlOriginal() const { return m_xmlOriginal; }
  void SetXmlOriginal(std::string_view xml);
  // The same for a text already in UTF-8, taken over without a copy.
  void SetXmlOriginal(std::string&& utf8);
  // The signed text; signs the document first (Assinar) while it is unsigned.
  const std::string& XmlAssinado();
  // The signed text as held (empty while unsigned).
  const std::string& XmlAssinadoAtual() const;

  // Sets XmlOriginal, then fills the model from `xml`. See TMDFeR::LerXml.
  bool LerXml(std::string_view xml);
  // The same, taking the text over (no copy when it is already UTF-8).
  bool LerXml(std::string&& xml);
  // Regenerates the XML from the model with the engine's generator settings;
  // keeps NomeArquivo's folder when the key changed. Returns XmlOriginal.
  std::string GerarXml();
  // Checks the emitter's CNPJ against the certificate, regenerates the XML,
  // signs infMDFe, reads the signature values back into the model, sets the
  // QR-code text and regenerates once more, so that XmlOriginal and
  // XmlAssinado hold the same final text; saves it when Arquivos.Salvar is on
  // and SalvarApenasMDFeProcessados off. Throws the certificate's and the
  // signer's errors.
  void Assinar();
  // Validates the signed text (else XmlOriginal): the modal against its
  // schema, then the MDFe element against the reception schema of its
  // version. A failure fills ErroValidacao / ErroValidacaoCompleto and throws
  // EMDFeException with the complete text when Geral.ExibirErroSchema is on,
  // else the short one.
  void Validar();
  // `nome` (or the key + "-mdfe.xml") in `pasta` (or the engine's document
  // folder); a name with its own folder is kept. EMDFeException without a key.
  std::string NomeArquivoCompleto(const std::string& nome = {}, const std::string& pasta = {});
  // Saves XmlOriginal (generating it first when empty) and sets NomeArquivo.
  bool GravarXml(const std::string& nome = {}, const std::string& pasta = {});
  // Digits of infMDFe/Id.
  std::string Chave() const;
  // Protocol cStat 100 or 150.
  bool Confirmado() const;
  // Protocol cStat 100, 110, 150, 301 or 302.
  bool Processado() const;
  const std::string& Msg() const { return MDFe.procMDFe.xMotivo; }
  // Prints this document's DAMDFE; EMDFeException "Componente DAMDFE não associado." without one.
  void Imprimir() const;

private:
  [[noreturn]] void falha_validacao(const char* prefixo, const std::string& mensagem);

  TMDFeEngine& m_engine;
  IDAMDFE* const& m_damdfe;
  std::string m_xmlOriginal;
  bool m_assinado = false; // XmlOriginal holds a signature
  // Signing the unchanged model again (a transmission signs and validates
  // what its command already did) gives the text XmlOriginal holds: it is
  // then neither signed, validated nor saved again. Set by Assinar (the
  // certificate and digest it signed with) and by a Validar that passed;
  // any other change of XmlOriginal clears both.
  std::string m_assinado_com;
  bool m_validado = false;
};

class TManifestos {
public:
  explicit TManifestos(TMDFeEngine& engine);

  // The DAMDFE component; none by default.
  IDAMDFE* DAMDFE = nullptr;

  Manifesto& Adicionar();
  Manifesto& Item(std::size_t i) { return *m_itens.at(i); }
  const Manifesto& Item(std::size_t i) const { return *m_itens.at(i); }
  std::size_t Count() const { return m_itens.size(); }
  void Limpar() { m_itens.clear(); }
  // Removes item `i` (out of range: nothing).
  void Remover(std::size_t i) {
    if (i < m_itens.size())
      m_itens.erase(m_itens.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Splits `xml` into documents (an mdfeProc/procMDFe wrapper counts as one
  // document) and appends one
  // item per document; `gerar` regenerates each item's XML from its model.
  // True when the collection holds at least one item afterwards.
  bool CarregarXml(std::string_view xml, bool gerar = false);
  bool CarregarFluxo(std::istream& fluxo, bool gerar = false);
  // As CarregarXml with the file's text; NomeArquivo of the new items is
  // `caminho`. False when nothing was added; EMDFeException when the file
  // cannot be opened.
  bool CarregarArquivo(const std::string& caminho, bool gerar = false);

  // Assinar / Validar on every item in order; the first failure propagates.
  void AssinarTodos();
  void ValidarTodos();

  // EMDFeException "Componente DAMDFE não associado." without a DAMDFE component.
  void ImprimirPdf() const;

private:
  TMDFeEngine& m_engine;
  std::vector<std::unique_ptr<Manifesto>> m_itens;
};

} // namespace dfe::mdfe
