/*
 * Holds the NF-e specific settings: the model (NF-e or NFC-e) with its numeric code, the layout
 * version, and the folders and save rules for documents and voidings. TConfiguracoesNFe downcasts
 * the base class's general and files sections to these types.
 */
#pragma once
// The NF-e engine's configuration: model (NF-e or NFC-e), layout version,
// document and voiding folders.

#include "dfe/dfe_configuracoes.hpp"

namespace dfe::nfe {

class TGeralConfNFe : public TGeralConf {
public:
  using TGeralConf::TGeralConf;
  TModeloNFe ModeloDF() const { return m_modeloDF; }
  void SetModeloDF(TModeloNFe v) { m_modeloDF = v; }
  // 55 or 65.
  int ModeloDFCodigo() const { return m_modeloDF == TModeloNFe::moNFe ? 55 : 65; }
  TVersaoNFe VersaoDF() const { return m_versaoDF; }
  void SetVersaoDF(TVersaoNFe v) { m_versaoDF = v; }

private:
  TModeloNFe m_modeloDF = TModeloNFe::moNFe;
  // New configurations default to NF-e, layout 4.00.
  TVersaoNFe m_versaoDF = TVersaoNFe::ve400;
};

class TArquivosConfNFe : public TArquivosConf {
public:
  using TArquivosConf::TArquivosConf;
  // Base folder of documents.
  std::string PathNFe() const { return PathComSeparador(m_pathNFe); }
  // Stored as given; PathNFe adds the separator when read.
  void SetPathNFe(const std::string& v) { m_pathNFe = v; }
  // Base folder of number-range voidings.
  std::string PathInu() const { return PathComSeparador(m_pathInu); }
  void SetPathInu(const std::string& v) { m_pathInu = v; }
  // Date the document folder by the emission date instead of today.
  bool EmissaoPathNFe() const { return m_emissaoPathNFe; }
  void SetEmissaoPathNFe(bool v) { m_emissaoPathNFe = v; }
  bool SalvarApenasNFeProcessadas() const { return m_salvarApenasNFeProcessadas; }
  // Exposes the processed-only save flag for NF-e.
  void SetSalvarApenasNFeProcessadas(bool v) { m_salvarApenasNFeProcessadas = v; }

private:
  std::string m_pathNFe;
  std::string m_pathInu;
  bool m_emissaoPathNFe = false;
  bool m_salvarApenasNFeProcessadas = false;
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
  explicit TConfiguracoesNFe(TDFeSSL& ssl);
  // The static_cast relies on m_geral holding a TGeralConfNFe, which the constructor installs.
  TGeralConfNFe& Geral() override { return static_cast<TGeralConfNFe&>(*m_geral); }
  const TGeralConfNFe& Geral() const override {
    return static_cast<const TGeralConfNFe&>(*m_geral);
  }
  // The same holds for m_arquivos, which holds a TArquivosConfNFe.
  TArquivosConfNFe& Arquivos() override { return static_cast<TArquivosConfNFe&>(*m_arquivos); }
  const TArquivosConfNFe& Arquivos() const override {
    return static_cast<const TArquivosConfNFe&>(*m_arquivos);
  }
};

} // namespace dfe::nfe
