/*
 * Holds the settings that only the CT-e engine has. The general section adds the document model
 * and the layout version. The files section adds the document and voiding folders and two saving
 * switches. TConfiguracoesCTe returns both sections with their CT-e types.
 */
#pragma once
// The CT-e engine's configuration: model and layout version, document and
// voiding folders.

#include "dfe/dfe_configuracoes.hpp"

namespace dfe::cte {

class TGeralConfCTe : public TGeralConf {
public:
  using TGeralConf::TGeralConf;
  TModeloCTe ModeloDF() const { return m_modeloDF; }
  void SetModeloDF(TModeloCTe v) { m_modeloDF = v; }
  // 57, 67 or 64.
  int ModeloDFCodigo() const;
  TVersaoCTe VersaoDF() const { return m_versaoDF; }
  void SetVersaoDF(TVersaoCTe v) { m_versaoDF = v; }

private:
  // Until they are set, the model is moCTe and the layout is ve300.
  TModeloCTe m_modeloDF = TModeloCTe::moCTe;
  TVersaoCTe m_versaoDF = TVersaoCTe::ve300;
};

class TArquivosConfCTe : public TArquivosConf {
public:
  using TArquivosConf::TArquivosConf;
  // Base folder of documents.
  std::string PathCTe() const { return PathComSeparador(m_pathCTe); }
  void SetPathCTe(const std::string& v) { m_pathCTe = v; }
  // Base folder of number-range voidings.
  std::string PathInu() const { return PathComSeparador(m_pathInu); }
  void SetPathInu(const std::string& v) { m_pathInu = v; }
  // Date the document folder by the emission date instead of today.
  bool EmissaoPathCTe() const { return m_emissaoPathCTe; }
  void SetEmissaoPathCTe(bool v) { m_emissaoPathCTe = v; }
  // Conhecimento::Assinar saves the signed text only while this is off and Arquivos.Salvar is on.
  bool SalvarApenasCTeProcessados() const { return m_salvarApenasCTeProcessados; }
  void SetSalvarApenasCTeProcessados(bool v) { m_salvarApenasCTeProcessados = v; }

private:
  std::string m_pathCTe;
  std::string m_pathInu;
  // When off, the document folder is dated today rather than by the emission date.
  bool m_emissaoPathCTe = false;
  bool m_salvarApenasCTeProcessados = false;
};

class TConfiguracoesCTe : public TConfiguracoes {
public:
  explicit TConfiguracoesCTe(TDFeSSL& ssl);
  // The static_cast is correct only because the TConfiguracoesCTe constructor passed a
  // TGeralConfCTe to Inicializar. Swapping in another general section would make this undefined
  // behaviour.
  TGeralConfCTe& Geral() override { return static_cast<TGeralConfCTe&>(*m_geral); }
  const TGeralConfCTe& Geral() const override {
    return static_cast<const TGeralConfCTe&>(*m_geral);
  }
  // This relies in the same way on the TArquivosConfCTe that the constructor installs.
  TArquivosConfCTe& Arquivos() override { return static_cast<TArquivosConfCTe&>(*m_arquivos); }
  const TArquivosConfCTe& Arquivos() const override {
    return static_cast<const TArquivosConfCTe&>(*m_arquivos);
  }
};

} // namespace dfe::cte
