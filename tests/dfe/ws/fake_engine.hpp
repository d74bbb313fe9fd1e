#pragma once
// An engine for web-service tests: the embedded address tables, a recorded
// exchange with a canned answer, files kept in memory.

#include "dfe/dfe_exception.hpp"
#include "dfe/services/tabelas_servicos.hpp"
#include "dfe/ws/dfe_web_service.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace test {

// Each setting is a public field that a test may change between calls, and the overrides read
// these fields at call time. Only the address table is private.
class FakeEngine : public dfe::ws::IEngineWebService {
public:
  // The one resource name is used twice: it names the table and it selects the embedded text
  // loaded into it. The default builds a CT-e engine on the CT-e table.
  explicit FakeEngine(std::string modelo = "CTe", std::string recurso = "CTeServicos")
      : Modelo(std::move(modelo)), m_tabela(recurso) {
    m_tabela.CarregarTexto(dfe::services::TabelaEmbutida(recurso));
  }

  std::string Modelo;
  std::string Namespace = "http://www.portalfiscal.inf.br/cte";
  std::string Uf = "SP";
  int UfCodigo = 35;
  dfe::ws::AmbienteTabela Amb = dfe::ws::AmbienteTabela::homologacao;
  double Versao = 3.0;
  // An empty string is returned as is from UFContingencia.
  std::string Contingencia;
  bool VerificarValidade = false;
  util::TDateTime Vencimento = 0;
  bool Digest = true;
  // The answer body, or a failure to raise when not empty.
  std::string Resposta;
  std::string FalhaTransporte;
  std::string FalhaCertificado; // raised on opening the certificate when not empty
  // Passed through to every table lookup; left empty unless a test sets it.
  std::function<double(double)> Refinar;

  // What was sent.
  std::string EnvelopeEnviado, UrlEnviada, AcaoEnviada;
  // Incremented before the transport failure is checked, so a call that throws is counted too.
  int Envios = 0;
  std::map<std::string, std::string> Arquivos; // folder + name -> text

  std::string NomeModeloDFe() const override { return Modelo; }
  std::string NamespaceDFe() const override { return Namespace; }
  std::string UF() const override { return Uf; }
  int UFCodigo() const override { return UfCodigo; }
  dfe::ws::AmbienteTabela Ambiente() const override { return Amb; }
  double VersaoDF() const override { return Versao; }
  std::string UFContingencia() const override { return Contingencia; }
  // The lookup runs on the table built in the constructor. The engine's own UF and environment are
  // not used here; only the arguments are.
  dfe::ws::TServicoEncontrado BuscarServico(std::string_view modelo, std::string_view uf,
                                            dfe::ws::AmbienteTabela ambiente,
                                            std::string_view servico, double versao) override {
    try {
      return m_tabela.BuscarServico(modelo, uf, ambiente, servico, versao, Refinar);
    } catch (const dfe::ws::ETabelaServicos& e) {
      // A table error is turned into an EDFeException carrying the table's message. Because
      // GerarErro in this class always throws, callers see EDFeException and not ETabelaServicos.
      GerarErro(e.what(), {});
      throw;
    }
  }
  bool VerificarValidadeCertificado() const override { return VerificarValidade; }
  void AbrirCertificado() override {
    // An empty FalhaCertificado lets the certificate open without effect; any text makes the call
    // throw with that text.
    if (!FalhaCertificado.empty()) throw dfe::EDFeException(FalhaCertificado);
  }
  util::TDateTime VencimentoCertificado() override { return Vencimento; }
  std::string EnviarRequisicao(const std::string& envelope, const std::string& url,
                               const std::string&, const std::string& soap_action) override {
    // The envelope, URL and action are recorded before the failure check, so a test can inspect a
    // request whose transport failed.
    ++Envios;
    EnvelopeEnviado = envelope;
    UrlEnviada = url;
    AcaoEnviada = soap_action;
    if (!FalhaTransporte.empty())
      throw dfe::EDFeException(FalhaTransporte);
    return Resposta;
  }
  // These flags turn request saving and file saving on and envelope saving off, so the saving
  // paths run and write into Arquivos.
  bool SalvarRequisicoes() const override { return true; }
  bool SalvarEnvelopes() const override { return false; }
  void SalvarArquivoXml(const std::string& nome, const std::string& texto, const std::string& pasta,
                        bool) override {
    // The key is the folder followed by the name with nothing between them, and a second save
    // under the same key replaces the text. The last flag is ignored.
    Arquivos[pasta + nome] = texto;
  }
  int SalvarArquivoTroca(const std::string& nome, const std::string& texto, bool, int primeiro) override {
    // Searches for the first free name, starting at primeiro (or 1). For example, if "env.xml" is
    // taken and primeiro is 1, n=1 collides and n=2 stores "env-2.xml" and returns 2. The name
    // must end in a four-character extension, since those characters are cut off before "-n.xml"
    // is added. These keys carry no folder.
    for (int n = std::max(primeiro, 1);; ++n) {
      const std::string nome_n = n == 1 ? nome : nome.substr(0, nome.size() - 4) + "-" + std::to_string(n) + ".xml";
      if (Arquivos.emplace(nome_n, texto).second) return n;
    }
  }
  bool SalvarArquivos() const override { return true; }
  bool ValidarDigest() const override { return Digest; }
  // The folder is made from the event type and then the CNPJ, each followed by a slash, with a
  // relative "eventos/" in front.
  std::string CaminhoEvento(const std::string& tpEvento, const std::string& cnpj) override {
    return "eventos/" + tpEvento + "/" + cnpj + "/";
  }
  // Only the length is checked here; the digits are not.
  bool ChaveAcessoValida(std::string_view chave) const override { return chave.size() == 44; }
  bool EmitirLog(const std::string&) override { return false; }
  void GerarErro(const std::string& mensagem, const std::string& causa) override {
    // The cause, when present, follows the message after a CR LF.
    throw dfe::EDFeException(causa.empty() ? mensagem : mensagem + "\r\n" + causa);
  }
  void ErroDoModelo(const std::string& mensagem) override { throw dfe::EDFeException(mensagem); }

  // The names of the saved files whose name ends with `sufixo`.
  int ArquivosTerminadosEm(const std::string& sufixo) const {
    // Counts every key in Arquivos that ends with the suffix. Keys from SalvarArquivoXml include
    // their folder, so a suffix taken from the end of a name matches either kind of key.
    int n = 0;
    for (const auto& [nome, texto] : Arquivos) {
      if (nome.size() >= sufixo.size() &&
          nome.compare(nome.size() - sufixo.size(), sufixo.size(), sufixo) == 0)
        ++n;
    }
    return n;
  }

private:
  dfe::ws::TTabelaServicos m_tabela;
};

// A SOAP 1.2 answer whose body holds `resultado` inside `elemento`.
inline std::string RespostaSoap(const std::string& elemento, const std::string& resultado) {
  // The body namespace is fixed to the CT-e status-service one, whatever element is given.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
         "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
         "<soap:Body><" +
         elemento + " xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CteStatusServico\">" +
         resultado + "</" + elemento + "></soap:Body></soap:Envelope>";
}

} // namespace test
