#include "dfe/mdfe/manifestos.hpp"

#include "dfe/mdfe/messages_manifestos.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/text.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dfe::mdfe {
// --- Manifesto ------------------------------------------------------------

Manifesto::Manifesto(TMDFeEngine& engine, IDAMDFE* const& damdfe) : m_engine(engine), m_damdfe(damdfe) {
  const TConfiguracoesMDFe& conf = engine.Configuracoes();
  MDFe.ide.mod = "58";
  MDFe.infMDFe.versao = conf.Geral().VersaoDF() == TVersaoMDFe::ve300 ? 3.00 : 1.00;
  MDFe.ide.verProc = "VarnelMDFe";
  MDFe.ide.tpAmb = conf.WebServices().Ambiente();
  MDFe.ide.tpEmis = conf.Geral().FormaEmissao();
}

void Manifesto::SetXmlOriginal(std::string_view xml) {
  m_xmlOriginal = xml::ConverterParaUtf8(xml);
  m_xmlAssinado = util::lower_ascii(m_xmlOriginal).find("<signature") != std::string::npos ? m_xmlOriginal : "";
}

bool Manifesto::LerXml(std::string_view xml) {
  SetXmlOriginal(xml);
  return Reader.LerXml(m_xmlOriginal);
}

std::string Manifesto::GerarXml() {
  const std::string id_anterior = MDFe.infMDFe.Id;
  const TConfiguracoesMDFe& conf = m_engine.Configuracoes();
  auto& opcoes = Writer.Gerador.Opcoes;
  opcoes.FormatoAlerta = conf.Geral().FormatoAlerta();
  opcoes.RetirarAcentos = conf.Geral().RetirarAcentos();
  opcoes.RetirarEspacos = conf.Geral().RetirarEspacos();
  opcoes.IdentarXML = conf.Geral().IdentarXML();
  Writer.TimeZoneConf.ModoDeteccao =
      static_cast<xml::TModoFuso>(static_cast<int>(conf.WebServices().TimeZoneConf().ModoDeteccao));
  Writer.TimeZoneConf.TimeZoneStr = conf.WebServices().TimeZoneConf().TimeZoneStr;
  Writer.IdCSRT = conf.RespTec().IdCSRT;
  Writer.CSRT = conf.RespTec().CSRT;
  Writer.GerarXml();
  SetXmlOriginal(Writer.Xml());
  if (!NomeArquivo.empty() && MDFe.infMDFe.Id != id_anterior)
    NomeArquivo = NomeArquivoCompleto("", std::filesystem::path(NomeArquivo).parent_path().string());
  Alertas.clear();
  for (const auto& a : Writer.Gerador.ListaDeAlertas) Alertas += a + "\r\n";
  return m_xmlOriginal;
}

std::string Manifesto::NomeArquivoCompleto(const std::string& nome, const std::string& pasta) {
  std::string arquivo = nome;
  if (arquivo.empty()) {
    if (Chave().empty()) throw EMDFeException(msg::k_id_invalido);
    arquivo = Chave() + "-mdfe.xml";
  }
  if (std::filesystem::path(arquivo).has_parent_path()) return arquivo;
  std::string folder = pasta;
  if (folder.empty()) {
    const TConfiguracoesMDFe& conf = m_engine.Configuracoes();
    const util::TDateTime data = conf.Arquivos().EmissaoPathMDFe() ? MDFe.ide.dhEmi : 0;
    folder = m_engine.CaminhoMDFe(data, MDFe.emit.CNPJ.empty() ? MDFe.emit.CPF : MDFe.emit.CNPJ, MDFe.emit.IE);
  } else if (folder.back() != '/') {
    folder += '/';
  }
  return folder + arquivo;
}

bool Manifesto::GravarXml(const std::string& nome, const std::string& pasta) {
  if (m_xmlOriginal.empty()) GerarXml();
  NomeArquivo = NomeArquivoCompleto(nome, pasta);
  return m_engine.SalvarArquivoXml(NomeArquivo, m_xmlOriginal, {}, ConteudoUtf8::sim);
}

std::string Manifesto::Chave() const { return util::trim(util::digits_of(MDFe.infMDFe.Id)); }

bool Manifesto::Confirmado() const { return MDFe.procMDFe.cStat == 100 || MDFe.procMDFe.cStat == 150; }

bool Manifesto::Processado() const {
  const int c = MDFe.procMDFe.cStat;
  return c == 100 || c == 110 || c == 150 || c == 301 || c == 302;
}

void Manifesto::Imprimir() const {
  if (!m_damdfe) throw EMDFeException(msg::k_sem_damdfe);
  m_damdfe->ImprimirDAMDFE(MDFe);
}

// --- TManifestos ----------------------------------------------------------

TManifestos::TManifestos(TMDFeEngine& engine) : m_engine(engine) {}

Manifesto& TManifestos::Adicionar() {
  m_itens.push_back(std::make_unique<Manifesto>(m_engine, DAMDFE));
  return *m_itens.back();
}

bool TManifestos::CarregarXml(std::string_view xml, bool gerar) {
  for (const std::string& documento : xml::DividirDocumentos(xml, "MDFe", {"</mdfeProc>", "</procMDFe>"})) {
    Manifesto& item = Adicionar();
    item.LerXml(documento);
    if (gerar) item.GerarXml();
  }
  return !m_itens.empty();
}

bool TManifestos::CarregarFluxo(std::istream& fluxo, bool gerar) {
  fluxo.clear();
  fluxo.seekg(0);
  std::ostringstream texto;
  texto << fluxo.rdbuf();
  return CarregarXml(texto.str(), gerar);
}

bool TManifestos::CarregarArquivo(const std::string& caminho, bool gerar) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) throw EMDFeException(msg::k_arquivo_nao_encontrado + caminho);
  std::ostringstream texto;
  texto << in.rdbuf();
  const std::size_t antes = m_itens.size();
  CarregarXml(texto.str(), gerar);
  for (std::size_t i = antes; i < m_itens.size(); ++i) m_itens[i]->NomeArquivo = caminho;
  return m_itens.size() > antes;
}

void TManifestos::ImprimirPdf() const {
  if (!DAMDFE) throw EMDFeException(msg::k_sem_damdfe);
  DAMDFE->ImprimirDAMDFEPDF(*this);
}

} // namespace dfe::mdfe
