/*
 * Keeps loaded NF-e documents and serves them to the situation query. CarregarXml reads the key,
 * numbering, emitter and digest from the XML text without rebuilding it. AtualizarProtocolo
 * records the returned status and, when told to apply it, wraps the NFe with its protocol in an
 * nfeProc. SalvarDocumento and GravarXml write XmlOriginal into the folder the engine derives from
 * the emitter and the model digits of the key.
 */
#include "dfe/nfe/nfe_notas_fiscais.hpp"

#include "dfe/nfe/nfe_engine.hpp"
#include "dfe/ws/leitura.hpp"
#include "dfe/ws/soap.hpp"
#include "dfe/ws/xml_texto.hpp"
#include "util/cnpj.hpp"
#include "util/text.hpp"

namespace dfe::nfe {

namespace {
constexpr std::string_view k_namespace_nfe = "http://www.portalfiscal.inf.br/nfe";
}

void TNotasFiscais::CarregarXml(const std::string& xml) {
  TNotaFiscal n;
  n.XmlOriginal = xml;
  // The key comes from the Id of infNFe inside NFe; loading fails when NFe is absent or the Id
  // yields no key characters.
  const auto nfe = ws::ProcurarElemento(xml, "NFe");
  const auto inf = nfe ? ws::ProcurarElemento(nfe->conteudo, "infNFe") : std::nullopt;
  const std::string id = inf ? ws::AtributoXml(*inf, "Id") : std::string();
  n.Chave = util::caracteres_chave(id);
  if (!nfe || n.Chave.empty())
    throw ENFeException("Não encontrei o atributo: Id");
  n.XmlNFe = std::string(nfe->completo);
  const std::string_view t = inf->conteudo;
  const auto ide = ws::ProcurarElemento(t, "ide");
  // Without ide, nNF, serie and tpAmb are read from empty text.
  const std::string_view ide_texto = ide ? ide->conteudo : std::string_view();
  n.nNF = ws::LerInteiro(ws::ValorXml(ide_texto, "nNF"));
  n.serie = ws::LerInteiro(ws::ValorXml(ide_texto, "serie"));
  n.tpAmb = ws::LerInteiro(ws::ValorXml(ide_texto, "tpAmb"));
  if (const auto emit = ws::ProcurarElemento(t, "emit")) {
    n.CNPJ = ws::ValorXml(emit->conteudo, "CNPJ");
    // An emitter identified by CPF has no CNPJ element, so the CPF fills the same field.
    if (n.CNPJ.empty())
      n.CNPJ = ws::ValorXml(emit->conteudo, "CPF");
    n.IE = ws::ValorXml(emit->conteudo, "IE");
  }
  // Searched in the whole NFe content rather than in infNFe, where the signature is not kept.
  n.DigestValue = ws::ValorXml(nfe->conteudo, "DigestValue");
  // Searched in the whole input, so a loaded nfeProc that already carries protNFe keeps its
  // protocol number and status.
  if (const auto prot = ws::ProcurarElemento(xml, "protNFe")) {
    n.Protocolo.nProt = ws::ValorXml(prot->conteudo, "nProt");
    n.Protocolo.cStat = ws::LerInteiro(ws::ValorXml(prot->conteudo, "cStat"));
  }
  m_notas.push_back(std::move(n));
}

std::string TNotasFiscais::AtualizarProtocolo(std::size_t i,
                                              const ws::TProtocoloDocumento& protocolo,
                                              bool aplicar, const std::string& protocolo_xml,
                                              const std::string& versao) {
  auto& n = m_notas.at(i);
  // The status is recorded even when the protocol is not applied; in that case the caller gets an
  // empty string.
  n.Protocolo.cStat = protocolo.cStat;
  if (!aplicar)
    return {};
  n.Protocolo = protocolo;
  // The NFe as received plus the protocol's XML form the nfeProc body, which is also returned to
  // the caller.
  const std::string conteudo = n.XmlNFe + protocolo_xml;
  n.XmlOriginal = std::string(ws::k_declaracao_utf8) + "<nfeProc versao=\"" + versao +
                  "\" xmlns=\"" + std::string(k_namespace_nfe) + "\">" + conteudo + "</nfeProc>";
  return conteudo;
}

std::string TNotasFiscais::pasta(const TNotaFiscal& nota) {
  // The model is the two key digits at offset 20, e.g. 55 or 65; a key shorter than 20 characters
  // makes substr throw std::out_of_range.
  return m_engine.CaminhoNFe(0, nota.CNPJ, nota.IE, ws::LerInteiro(nota.Chave.substr(20, 2)));
}

void TNotasFiscais::SalvarDocumento(std::size_t i, const std::string& documento_com_eventos,
                                    const std::string& sufixo) {
  const auto& n = m_notas.at(i);
  // A document counts as processed only once it has a protocol number, either loaded from an
  // nfeProc or set by an applied protocol.
  const bool processada = !n.Protocolo.nProt.empty();
  if (m_engine.Configuracoes().Arquivos().SalvarApenasNFeProcessadas() && !processada)
    return;
  const std::string destino = pasta(n);
  if (!documento_com_eventos.empty())
    m_engine.SalvarArquivoXml(n.Chave + sufixo, documento_com_eventos, destino);
  m_engine.SalvarArquivoXml(n.Chave + "-nfe.xml", n.XmlOriginal, destino);
}

std::vector<std::string> TNotasFiscais::GravarXml(const std::string& nome) {
  std::vector<std::string> gravados;
  for (const auto& n : m_notas) {
    const std::string arquivo = util::replace_all(nome, "%s", n.Chave);
    const std::string destino = pasta(n);
    m_engine.SalvarArquivoXml(arquivo, n.XmlOriginal, destino);
    // The returned path is the folder and the file name joined as they are.
    gravados.push_back(destino + arquivo);
  }
  return gravados;
}

} // namespace dfe::nfe
