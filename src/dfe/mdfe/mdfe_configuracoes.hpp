#pragma once
// The MDF-e engine's configuration: layout version and document folder.

#include "dfe/dfe_configuracoes.hpp"

namespace dfe::mdfe {

// Which reception takes the manifests: MDFeRecepcaoSinc (one manifest per
// call, answered at once) or the batch MDFeRecepcao + MDFeRetRecepcao.
enum class TModoEnvioMDFe { meSincrono, meLote };

class TGeralConfMDFe : public TGeralConf {
public:
  using TGeralConf::TGeralConf;
  TVersaoMDFe VersaoDF() const { return m_versaoDF; }
  void SetVersaoDF(TVersaoMDFe v) { m_versaoDF = v; }
  TModoEnvioMDFe ModoEnvio() const { return m_modoEnvio; }
  void SetModoEnvio(TModoEnvioMDFe v) { m_modoEnvio = v; }

private:
  TVersaoMDFe m_versaoDF = TVersaoMDFe::ve300;
  TModoEnvioMDFe m_modoEnvio = TModoEnvioMDFe::meSincrono;
};

class TArquivosConfMDFe : public TArquivosConf {
public:
  using TArquivosConf::TArquivosConf;
  // Base folder of documents.
  std::string PathMDFe() const { return PathComSeparador(m_pathMDFe); }
  void SetPathMDFe(const std::string& v) { m_pathMDFe = v; }
  // Date the document folder by the emission date instead of today.
  bool EmissaoPathMDFe() const { return m_emissaoPathMDFe; }
  void SetEmissaoPathMDFe(bool v) { m_emissaoPathMDFe = v; }
  bool SalvarApenasMDFeProcessados() const { return m_salvarApenasMDFeProcessados; }
  void SetSalvarApenasMDFeProcessados(bool v) { m_salvarApenasMDFeProcessados = v; }

private:
  std::string m_pathMDFe;
  bool m_emissaoPathMDFe = false;
  bool m_salvarApenasMDFeProcessados = false;
};

class TConfiguracoesMDFe : public TConfiguracoes {
public:
  explicit TConfiguracoesMDFe(TDFeSSL& ssl);
  TGeralConfMDFe& Geral() override { return static_cast<TGeralConfMDFe&>(*m_geral); }
  const TGeralConfMDFe& Geral() const override {
    return static_cast<const TGeralConfMDFe&>(*m_geral);
  }
  TArquivosConfMDFe& Arquivos() override { return static_cast<TArquivosConfMDFe&>(*m_arquivos); }
  const TArquivosConfMDFe& Arquivos() const override {
    return static_cast<const TArquivosConfMDFe&>(*m_arquivos);
  }
};

} // namespace dfe::mdfe
