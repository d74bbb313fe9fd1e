#include "dfe/cte/conhecimentos.hpp"

#include "dfe/chave_acesso.hpp"
#include "dfe/cte/messages_conhecimentos.hpp"
#include "dfe/xml/leitor.hpp"
#include "util/text.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dfe::cte {
namespace {

int codigo_int(std::string_view codigo) {
  long long v = 0;
  return util::parse_int(codigo, v) ? static_cast<int>(v) : 0;
}

} // namespace

// --- Conhecimento ------------------------------------------------------------

Conhecimento::Conhecimento(TCTeEngine& engine, IDACTE* const& dacte) : m_engine(engine), m_dacte(dacte) {
  const TConfiguracoesCTe& conf = engine.Configuracoes();
  DeCodigo(std::to_string(conf.Geral().ModeloDFCodigo()), CTe.ide.mod);
  CTe.infCte.versao = conf.Geral().VersaoDF() == TVersaoCTe::ve300 ? 3.00 : 2.00;
  CTe.ide.tpCTe = TTipoCTe::tcNormal;
  CTe.ide.verProc = "VarnelCTe";
  CTe.ide.tpAmb = conf.WebServices().Ambiente();
  CTe.ide.tpEmis = conf.Geral().FormaEmissao();
}

void Conhecimento::SetXmlOriginal(std::string_view xml) {
  m_xmlOriginal = xml::ConverterParaUtf8(xml);
  m_xmlAssinado = util::lower_ascii(m_xmlOriginal).find("<signature") != std::string::npos ? m_xmlOriginal : "";
}

bool Conhecimento::LerXml(std::string_view xml) {
  SetXmlOriginal(xml);
  return Reader.LerXml(m_xmlOriginal);
}

std::string Conhecimento::GerarXml() {
  const std::string id_anterior = CTe.infCte.Id;
  const TConfiguracoesCTe& conf = m_engine.Configuracoes();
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
  if (!NomeArquivo.empty() && CTe.infCte.Id != id_anterior)
    NomeArquivo = NomeArquivoCompleto("", std::filesystem::path(NomeArquivo).parent_path().string());
  Alertas.clear();
  for (const auto& a : Writer.Gerador.ListaDeAlertas) Alertas += a + "\r\n";
  return m_xmlOriginal;
}

bool Conhecimento::ValidarRegrasNegocio() {
  const TConfiguracoesCTe& conf = m_engine.Configuracoes();
  const TIde& ide = CTe.ide;
  std::string erros;
  // The key's fields (the check digit aside) must be those of the document;
  // a numeric code of 0 is compared as written, never drawn.
  const std::string campos =
      GerarChaveAcesso(ide.cUF, ide.dhEmi, CTe.emit.CNPJ, ide.serie, ide.nCT, codigo_int(Codigo(ide.tpEmis)), 1,
                       codigo_int(Codigo(ide.mod)))
          .substr(0, 35) +
      util::pad_left(std::to_string(ide.cCT), 8).substr(0, 8);
  if (campos != Chave().substr(0, 43)) erros += std::string(msg::k_regra_502) + "\r\n";
  if (!CodigoNumericoValido(ide.cCT, ide.nCT)) erros += std::string(msg::k_regra_897) + "\r\n";
  if (ide.tpAmb != conf.WebServices().Ambiente()) erros += std::string(msg::k_regra_252) + "\r\n";
  if (ide.serie > 889) erros += std::string(msg::k_regra_503) + "\r\n";
  if (CTe.emit.enderEmit.cMun / 100000 != conf.WebServices().UFCodigo())
    erros += std::string(msg::k_regra_226) + "\r\n";
  ErroRegrasNegocio = erros.empty() ? "" : msg::k_erro_regras + std::to_string(ide.nCT) + "\r\n" + erros;
  return erros.empty();
}

std::string Conhecimento::NomeArquivoCompleto(const std::string& nome, const std::string& pasta) {
  std::string arquivo = nome;
  if (arquivo.empty()) {
    if (Chave().empty()) throw ECTeException(msg::k_id_invalido);
    arquivo = Chave() + "-cte.xml";
  }
  if (std::filesystem::path(arquivo).has_parent_path()) return arquivo;
  std::string folder = pasta;
  if (folder.empty()) {
    const TConfiguracoesCTe& conf = m_engine.Configuracoes();
    const util::TDateTime data = conf.Arquivos().EmissaoPathCTe() ? CTe.ide.dhEmi : 0;
    folder = m_engine.CaminhoCTe(data, CTe.emit.CNPJ, CTe.emit.IE, codigo_int(Codigo(CTe.ide.mod)));
  } else if (folder.back() != '/') {
    folder += '/';
  }
  return folder + arquivo;
}

bool Conhecimento::GravarXml(const std::string& nome, const std::string& pasta) {
  if (m_xmlOriginal.empty()) GerarXml();
  NomeArquivo = NomeArquivoCompleto(nome, pasta);
  return m_engine.SalvarArquivoXml(NomeArquivo, m_xmlOriginal, {}, ConteudoUtf8::sim);
}

std::string Conhecimento::Chave() const { return util::trim(util::digits_of(CTe.infCte.Id)); }

bool Conhecimento::Confirmado() const { return CTe.procCTe.cStat == 100 || CTe.procCTe.cStat == 150; }

bool Conhecimento::Processado() const {
  const int c = CTe.procCTe.cStat;
  return c == 100 || c == 110 || c == 150 || c == 301 || c == 302;
}

void Conhecimento::Imprimir() const {
  if (!m_dacte) throw ECTeException(msg::k_sem_dacte);
  m_dacte->ImprimirDACTE(CTe);
}

// --- TConhecimentos ----------------------------------------------------------

TConhecimentos::TConhecimentos(TCTeEngine& engine) : m_engine(engine) {}

Conhecimento& TConhecimentos::Adicionar() {
  m_itens.push_back(std::make_unique<Conhecimento>(m_engine, DACTE));
  return *m_itens.back();
}

bool TConhecimentos::CarregarXml(std::string_view xml, bool gerar) {
  std::string raiz = "CTe";
  std::vector<std::string> wrappers = {"</cteProc>", "</procCTe>"};
  if (xml.find("</CTeOS>") != std::string_view::npos) {
    raiz = "CTeOS";
    wrappers = {"</cteOSProc>", "</procCTeOS>"};
  } else if (xml.find("</GTVe>") != std::string_view::npos) {
    raiz = "GTVe";
    wrappers = {"</GTVeProc>", "</procGTVe>"};
  }
  for (const std::string& documento : xml::DividirDocumentos(xml, raiz, wrappers)) {
    Conhecimento& item = Adicionar();
    item.LerXml(documento);
    if (gerar) item.GerarXml();
  }
  return !m_itens.empty();
}

bool TConhecimentos::CarregarFluxo(std::istream& fluxo, bool gerar) {
  fluxo.clear();
  fluxo.seekg(0);
  std::ostringstream texto;
  texto << fluxo.rdbuf();
  return CarregarXml(texto.str(), gerar);
}

bool TConhecimentos::CarregarArquivo(const std::string& caminho, bool gerar) {
  std::ifstream in(caminho, std::ios::binary);
  if (!in) throw ECTeException(msg::k_arquivo_nao_encontrado + caminho);
  std::ostringstream texto;
  texto << in.rdbuf();
  const std::size_t antes = m_itens.size();
  CarregarXml(texto.str(), gerar);
  for (std::size_t i = antes; i < m_itens.size(); ++i) m_itens[i]->NomeArquivo = caminho;
  return m_itens.size() > antes;
}

bool TConhecimentos::ValidarRegrasNegocio(std::string& erros) {
  erros.clear();
  for (auto& item : m_itens)
    if (!item->ValidarRegrasNegocio()) erros += item->ErroRegrasNegocio + "\r\n";
  return erros.empty();
}

void TConhecimentos::ImprimirPdf() const {
  if (!DACTE) throw ECTeException(msg::k_sem_dacte);
  DACTE->ImprimirDACTEPDF(*this);
}

} // namespace dfe::cte
