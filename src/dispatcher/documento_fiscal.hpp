#pragma once
// One fiscal XML document carried through the transmission steps, with the
// model detected from its text.

#include "dispatcher/entrada_comando.hpp"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace dispatcher {

enum class TModeloDFe { mNFe, mCTe, mMDFe };

class IDocumentoFiscal {
public:
  virtual ~IDocumentoFiscal() = default;
  virtual std::string GetXml() const = 0;
  // Number shown in the steps' log lines; 0 unless set.
  virtual std::int32_t GetId() const = 0;
  virtual void SetId(std::int32_t id) = 0;
  // Receipt number of the transmission batch.
  virtual std::string GetRecibo() const = 0;
  virtual void SetRecibo(const std::string& recibo) = 0;
  // Authorisation protocol number.
  virtual std::string GetProtocolo() const = 0;
  virtual void SetProtocolo(const std::string& protocolo) = 0;
  virtual std::string GetXmlAssinado() const = 0;
  virtual void SetXmlAssinado(const std::string& xml) = 0;
  virtual TModeloDFe GetModelo() const = 0;
  virtual void SetModelo(TModeloDFe modelo) = 0;
  // "mNFe", "mCTe" or "mMDFe".
  virtual std::string GetNomeModelo() const = 0;
  // The engine's document after transmission (with its authorisation, if any).
  virtual std::string GetXmlFinal() const = 0;
  virtual void SetXmlFinal(const std::string& xml) = 0;
};

using IDocumentoFiscalPtr = std::shared_ptr<IDocumentoFiscal>;

class TDocumentoFiscal : public IDocumentoFiscal {
public:
  // `xml` kept exactly as given.
  explicit TDocumentoFiscal(std::string xml);
  // The stream's text from its current position, split into lines at CR, LF
  // or CR LF and joined with CR LF after every line.
  explicit TDocumentoFiscal(std::istream& stream);

  std::string GetXml() const override { return m_xml; }
  std::int32_t GetId() const override { return m_id; }
  void SetId(std::int32_t id) override { m_id = id; }
  std::string GetRecibo() const override { return m_recibo; }
  void SetRecibo(const std::string& recibo) override { m_recibo = recibo; }
  std::string GetProtocolo() const override { return m_protocolo; }
  void SetProtocolo(const std::string& protocolo) override { m_protocolo = protocolo; }
  std::string GetXmlAssinado() const override { return m_xmlAssinado; }
  void SetXmlAssinado(const std::string& xml) override { m_xmlAssinado = xml; }
  TModeloDFe GetModelo() const override { return m_modelo; }
  void SetModelo(TModeloDFe modelo) override { m_modelo = modelo; }
  std::string GetNomeModelo() const override;
  std::string GetXmlFinal() const override { return m_xmlFinal; }
  void SetXmlFinal(const std::string& xml) override { m_xmlFinal = xml; }

private:
  std::int32_t m_id = 0;
  std::string m_xml;
  std::string m_xmlAssinado;
  std::string m_xmlFinal;
  std::string m_protocolo;
  std::string m_recibo;
  TModeloDFe m_modelo = TModeloDFe::mNFe;
};

// mMDFe when the text holds Id="MDFe<digits>", else mCTe when it holds
// Id="CTe<digits>", else mNFe (compared without regard to case). Never throws.
TModeloDFe DetectarModelo(std::string_view xml);
// "mNFe", "mCTe" or "mMDFe".
std::string NomeModelo(TModeloDFe modelo);
// True when `texto` without surrounding blanks is an access key in shape: 44
// characters, digits but in the CNPJ positions 7-20, which may hold letters
// (either case).
bool IsChaveAcesso(std::string_view texto);
// A key or CNPJ/CPF as a command argument, query value or JSON member gives
// it: without surrounding blanks, letters in upper case.
std::string ArgumentoMaiusculo(std::string_view texto);
// The CNPJ (14 characters, numeric or alphanumeric) or CPF (11 digits, or 14
// with 3 leading zeros as keys carry it) of a command argument or JSON member:
// its letters and digits, letters in upper case ("12.abc.345/01de-35" gives
// "12ABC34501DE35"). Throws
// dfe::EDFeException (msg::k_cnpj_cpf_invalido) when it is neither or its
// check digits are wrong, so nothing is sent.
std::string CNPJouCPFDoArgumento(std::string_view texto);
// The document of a request body, read as a stream (lines joined by CR LF).
TDocumentoFiscal DocumentoDoCorpo(const std::string& corpo);
// A document holding the bytes of file `arquivo` unchanged. Throws
// std::system_error when the file cannot be opened or read.
IDocumentoFiscalPtr CarregarDocumento(const std::string& arquivo);
// The document of file argument `i` of `entrada`, read as its access allows:
// any path (console), or over HTTP a regular file inside the emitter's folder
// named from it, from the working folder or absolutely, reached without
// symbolic links and no larger than the limit. A refused file throws
// std::runtime_error naming the argument; a missing one std::system_error.
IDocumentoFiscalPtr CarregarDocumento(const TEntradaComando& entrada, std::size_t i);

} // namespace dispatcher
