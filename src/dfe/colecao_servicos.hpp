#pragma once
// A document collection (TConhecimentos, TManifestos) as the batch
// transmission and the situation query see it: keys, environments and
// digests of the loaded documents, and the protocols they receive, with the
// processed documents saved by the engine's rules. `Modelo` names what
// differs between CT-e and MDF-e:
//   static auto& Documento(Item&)                 the model (TCTe / TMDFe)
//   static auto& Protocolo(Documento&)            its protocol record
//   static int Numero(const Documento&)           nCT / nMDF
//   static std::string GerarProc(xml, protocolo, versao)   the processed wrapper
//   static bool SalvarApenasProcessados(Engine&)
//   static void SetChave(Protocolo&, chave)       chCTe / chMDFe
//   static std::string ElementoProc(const Documento&)  "cteProc", "cteOSProc", "mdfeProc"
//   static std::string SchemaProc(const Documento&)    "procCTe", "procCTeOS", "procMDFe"
//   static double Versao(const Documento&)             the layout version

#include "dfe/dfe_engine.hpp"
#include "dfe/dfe_exception.hpp"
#include "dfe/documento_assinado.hpp"
#include "dfe/lote_servicos.hpp"
#include "dfe/messages.hpp"
#include "dfe/tipos.hpp"
#include "dfe/ws/consulta_situacao.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace dfe {

template <class Engine, class Colecao, class Modelo>
class TColecaoServicos : public IDocumentosLote, public ws::IDocumentosSituacao {
public:
  TColecaoServicos(Engine& engine, Colecao& colecao) : m_engine(engine), m_colecao(colecao) {}

  std::size_t Quantidade() const override { return m_colecao.Count(); }
  std::string Chave(std::size_t i) const override { return m_colecao.Item(i).Chave(); }
  std::string DigestValue(std::size_t i) const override {
    return documento(i).signature.DigestValue;
  }
  // The document's current text (after a transmission, the processed one).
  const std::string& XmlOriginal(std::size_t i) const { return m_colecao.Item(i).XmlOriginal(); }

  // --- batch transmission ---

  // Every document is regenerated, signed and validated here, even when
  // the caller did so before.
  void AssinarEValidar() override {
    m_colecao.AssinarTodos();
    m_colecao.ValidarTodos();
  }
  std::string Numero(std::size_t i) const override {
    return std::to_string(Modelo::Numero(documento(i)));
  }
  int tpAmb(std::size_t i) const override { return TpAmb(i); }
  int cUF(std::size_t i) const override { return documento(i).ide.cUF; }
  std::string XmlAssinado(std::size_t i) const override {
    return m_colecao.Item(i).XmlAssinado();
  }

  void AplicarProtocolo(std::size_t i, const TProtDFe& p, bool aplicar,
                        const std::string& versao) override {
    auto& item = m_colecao.Item(i);
    auto& proc = Modelo::Protocolo(Modelo::Documento(item));
    proc.tpAmb = p.tpAmb;
    proc.verAplic = p.verAplic;
    Modelo::SetChave(proc, p.chDFe);
    proc.dhRecbto = p.dhRecbto;
    proc.nProt = p.nProt;
    proc.digVal = p.digVal;
    proc.cStat = p.cStat;
    proc.xMotivo = p.xMotivo;
    if (!aplicar)
      return;
    item.SetXmlOriginal(Modelo::GerarProc(item.XmlAssinado(), p.XMLprotDFe, versao));
    if (!m_engine.Configuracoes().Arquivos().Salvar())
      return;
    // The authority has answered: a failure to save must not lose the other
    // documents' protocols, nor this one's answer. It is kept and reported
    // once every protocol was applied (FalhaGravacao).
    try {
      SalvarProcessado(item);
    } catch (const std::exception& e) {
      AnotarFalhaGravacao(e.what());
    }
  }

  // Failures to save a processed document since the last LimparFalhaGravacao
  // (one per line); empty when every save succeeded.
  const std::string& FalhaGravacao() const { return m_falha_gravacao; }
  void LimparFalhaGravacao() { m_falha_gravacao.clear(); }

  void LimparProtocolo(std::size_t i) override {
    auto& proc = Modelo::Protocolo(Modelo::Documento(m_colecao.Item(i)));
    proc.verAplic.clear();
    Modelo::SetChave(proc, {});
    proc.dhRecbto = 0;
    proc.nProt.clear();
    proc.digVal.clear();
    proc.cStat = 0;
    proc.xMotivo.clear();
  }
  int cStatProtocolo(std::size_t i) const override {
    return Modelo::Protocolo(documento(i)).cStat;
  }
  std::string xMotivoProtocolo(std::size_t i) const override {
    return Modelo::Protocolo(documento(i)).xMotivo;
  }

  // --- situation query ---

  int TpAmb(std::size_t i) const override {
    return documento(i).ide.tpAmb == TTipoAmbiente::taProducao ? 1 : 2;
  }
  double Versao(std::size_t i) const override { return Modelo::Versao(documento(i)); }

  std::string AtualizarProtocolo(std::size_t i, const ws::TProtocoloDocumento& p, bool aplicar,
                                 const std::string& protocolo_xml,
                                 const std::string& versao) override {
    auto& item = m_colecao.Item(i);
    auto& proc = Modelo::Protocolo(Modelo::Documento(item));
    proc.cStat = p.cStat;
    if (!aplicar)
      return {};
    proc.tpAmb = p.tpAmb == 1 ? TTipoAmbiente::taProducao : TTipoAmbiente::taHomologacao;
    proc.verAplic = p.verAplic;
    Modelo::SetChave(proc, p.chDFe);
    proc.dhRecbto = p.dhRecbto;
    proc.nProt = p.nProt;
    proc.digVal = p.digVal;
    proc.xMotivo = p.xMotivo;
    const std::string processado = Modelo::GerarProc(item.XmlOriginal(), protocolo_xml, versao);
    if (processado.empty())
      return {};
    item.SetXmlOriginal(processado);
    // The content of the wrapper: what follows its opening tag, up to its closing tag.
    const auto raiz = processado.find('<', processado.find("?>") + 2);
    const auto inicio = processado.find('>', raiz);
    const auto fim = processado.rfind("</");
    return inicio == std::string::npos || fim == std::string::npos || fim < inicio
               ? std::string()
               : processado.substr(inicio + 1, fim - inicio - 1);
  }

  void SalvarDocumento(std::size_t i, const std::string& documento_com_eventos,
                       const std::string& sufixo) override {
    auto& item = m_colecao.Item(i);
    if (Modelo::SalvarApenasProcessados(m_engine) && !item.Processado())
      return;
    if (!documento_com_eventos.empty()) {
      const auto pasta = std::filesystem::path(item.NomeArquivoCompleto()).parent_path().string();
      m_engine.SalvarArquivoXml(item.Chave() + sufixo, documento_com_eventos, pasta,
                                ConteudoUtf8::sim);
    }
    SalvarProcessado(item);
  }

  std::optional<std::size_t> CarregarArmazenado(const std::string& chave) override {
    if (chave.size() != 44)
      return std::nullopt;
    const std::string caminho = Modelo::ArquivoPadrao(m_engine, chave);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(caminho, ec))
      return std::nullopt;
    const std::size_t i = m_colecao.Count();
    try {
      m_colecao.CarregarArquivo(caminho);
    } catch (const std::exception&) {
      // Not a document we can read: nothing to complete.
    }
    const bool um_documento = m_colecao.Count() == i + 1 && Chave(i) == chave;
    if (!um_documento || m_colecao.Item(i).XmlOriginal().find(
                             "<" + Modelo::ElementoProc(documento(i))) != std::string::npos) {
      while (m_colecao.Count() > i)
        m_colecao.Remover(i);
      return std::nullopt;
    }
    return i;
  }
  void Descartar(std::size_t i) override { m_colecao.Remover(i); }

private:
  // The processed document replaces the file it was loaded from, when that
  // still exists, and is written under its standard name. A stored
  // processed document (the authorization record) is replaced only by a
  // processed document that passes its schema: never by the bare document,
  // never by a broken wrapper. A processed text that fails its schema raises
  // EDFeException and nothing is written.
  template <class Item> void SalvarProcessado(Item& item) {
    if (Modelo::SalvarApenasProcessados(m_engine) && !item.Processado())
      return;
    const auto& doc = Modelo::Documento(item);
    const std::string wrapper = Modelo::ElementoProc(doc);
    const bool processado = item.XmlOriginal().find("<" + wrapper) != std::string::npos;
    if (processado)
      ExigirSchemaProcessado(item.XmlOriginal(), doc);
    const auto pode_gravar = [&](const std::string& destino) {
      return processado || !ArquivoProcessado(destino, wrapper);
    };
    std::error_code ec;
    if (!item.NomeArquivo.empty() && std::filesystem::is_regular_file(item.NomeArquivo, ec) &&
        pode_gravar(item.NomeArquivo))
      m_engine.SalvarArquivoXml(item.NomeArquivo, item.XmlOriginal(), {}, ConteudoUtf8::sim);
    const std::string padrao = item.NomeArquivoCompleto();
    if (item.NomeArquivo != padrao && pode_gravar(padrao))
      item.GravarXml();
  }

  template <class Documento>
  void ExigirSchemaProcessado(const std::string& texto, const Documento& doc) {
    double versao = Modelo::Versao(doc);
    const std::string schema = m_engine.ArquivoSchema(Modelo::SchemaProc(doc), versao);
    if (schema.empty())
      return; // no schema of that layout to check against
    if (const auto r = m_engine.SSL().Validar(texto, schema); !r.ok)
      throw EDFeException(std::string(msg::k_processado_invalido) + r.errors);
  }

  void AnotarFalhaGravacao(const std::string& texto) {
    if (!m_falha_gravacao.empty())
      m_falha_gravacao += "\r\n";
    m_falha_gravacao += texto;
  }

  const auto& documento(std::size_t i) const { return Modelo::Documento(m_colecao.Item(i)); }

  Engine& m_engine;
  Colecao& m_colecao;
  std::string m_falha_gravacao;
};

} // namespace dfe
