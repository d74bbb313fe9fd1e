#pragma once
// TConhecimentos: the CT-e engine's documents. Each Conhecimento joins a
// model (TCTe) with its writer and reader and with the XML texts that travel
// to SEFAZ and to disk.

#include "dfe/cte/cte_engine.hpp"
#include "dfe/cte/model/cte_r.hpp"
#include "dfe/cte/model/cte_w.hpp"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace dfe::cte {

class TConhecimentos;

// Renders the loaded documents as DACTE PDFs (attached by the report side).
class IDACTE {
public:
  virtual ~IDACTE() = default;
  virtual void ImprimirDACTEPDF(const TConhecimentos& conhecimentos) = 0;
  virtual void ImprimirDACTE(const TCTe& cte) = 0;
};

class Conhecimento {
public:
  explicit Conhecimento(TCTeEngine& engine, IDACTE* const& dacte);
  Conhecimento(const Conhecimento&) = delete;
  Conhecimento& operator=(const Conhecimento&) = delete;

  TCTe CTe;
  TCTeW Writer{CTe};
  TCTeR Reader{CTe};

  std::string Alertas;
  std::string ErroValidacao;
  std::string ErroValidacaoCompleto;
  std::string ErroRegrasNegocio;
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

  // Sets XmlOriginal, then fills the model from `xml`. See TCTeR::LerXml.
  bool LerXml(std::string_view xml);
  // The same, taking the text over (no copy when it is already UTF-8).
  bool LerXml(std::string&& xml);
  // Regenerates the XML from the model with the engine's generator settings;
  // keeps NomeArquivo's folder when the key changed. Returns XmlOriginal.
  std::string GerarXml();
  // Checks the emitter's CNPJ against the certificate, regenerates the XML,
  // signs infCte (in the root of the document's kind: CTe, CTeOS, GTVe,
  // CTeSimp), reads
  // the signature values back into the model, sets the QR-code text and
  // regenerates once more, so that XmlOriginal and XmlAssinado hold the same
  // final text; saves it when Arquivos.Salvar is on and
  // SalvarApenasCTeProcessados off. Throws the certificate's and the signer's
  // errors.
  void Assinar();
  // Validates the signed text (else XmlOriginal): the modal against its
  // schema of the document's layout (normal and substitute CT-e of model 57;
  // in 4.00 also the CT-e Simplificado and, when it has one, the CT-e OS),
  // then the document element against the schema of its kind and layout
  // (cte, cteOS, GTVe, cteSimp _v3.00 / _v4.00). A failure
  // fills ErroValidacao / ErroValidacaoCompleto and throws ECTeException with
  // the complete text when Geral.ExibirErroSchema is on, else the short one.
  void Validar();
  // The five checks SEFAZ applies first (502, 897, 252, 503, 226). False with
  // ErroRegrasNegocio filled when any fails; never throws.
  bool ValidarRegrasNegocio();
  // The rules of layout 4.00 that the document alone decides: QR code (850,
  // 852, 853, 854), homologation names (646 to 649), keys of the transported
  // NF-e, of the complemented and of the substituted CT-e (843, 849, 847),
  // the IBS/CBS totals and vTotDFe. One line per rule broken (code and text of
  // the manual); empty when none is, and for other layouts. Never throws.
  std::string RegrasDocumento400() const;
  // `nome` (or the key + "-cte.xml") in `pasta` (or the engine's document
  // folder); a name with its own folder is kept. ECTeException without a key.
  std::string NomeArquivoCompleto(const std::string& nome = {}, const std::string& pasta = {});
  // Saves XmlOriginal (generating it first when empty) and sets NomeArquivo.
  bool GravarXml(const std::string& nome = {}, const std::string& pasta = {});
  // Digits of infCte/Id.
  std::string Chave() const;
  // Protocol cStat 100 or 150.
  bool Confirmado() const;
  // Protocol cStat 100, 110, 150, 301 or 302.
  bool Processado() const;
  const std::string& Msg() const { return CTe.procCTe.xMotivo; }
  // Prints this document's DACTE; ECTeException "Componente DACTE não associado." without one.
  void Imprimir() const;

private:
  [[noreturn]] void falha_validacao(const char* prefixo, const std::string& mensagem);

  TCTeEngine& m_engine;
  IDACTE* const& m_dacte;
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

class TConhecimentos {
public:
  explicit TConhecimentos(TCTeEngine& engine);

  // The DACTE component; none by default.
  IDACTE* DACTE = nullptr;

  Conhecimento& Adicionar();
  Conhecimento& Item(std::size_t i) { return *m_itens.at(i); }
  const Conhecimento& Item(std::size_t i) const { return *m_itens.at(i); }
  std::size_t Count() const { return m_itens.size(); }
  void Limpar() { m_itens.clear(); }
  // Removes item `i` (out of range: nothing).
  void Remover(std::size_t i) {
    if (i < m_itens.size())
      m_itens.erase(m_itens.begin() + static_cast<std::ptrdiff_t>(i));
  }

  // Splits `xml` into documents (CT-e, CT-e OS or GTV-e by the closing tags
  // found; cteProc/procCTe wrappers count as one document) and appends one
  // item per document; `gerar` regenerates each item's XML from its model.
  // True when the collection holds at least one item afterwards.
  bool CarregarXml(std::string_view xml, bool gerar = false);
  bool CarregarFluxo(std::istream& fluxo, bool gerar = false);
  // As CarregarXml with the file's text; NomeArquivo of the new items is `caminho`.
  bool CarregarArquivo(const std::string& caminho, bool gerar = false);

  // Assinar / Validar on every item in order; the first failure propagates.
  void AssinarTodos();
  void ValidarTodos();

  // Runs the business-rule checks on every item; `erros` collects the
  // failing items' texts, each followed by CRLF.
  bool ValidarRegrasNegocio(std::string& erros);
  // ECTeException "Componente DACTE não associado." without a DACTE component.
  void ImprimirPdf() const;

private:
  TCTeEngine& m_engine;
  std::vector<std::unique_ptr<Conhecimento>> m_itens;
};

} // namespace dfe::cte
