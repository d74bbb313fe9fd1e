/*
 * Builds the per-model rows that the status, situation and register query services read. Each
 * function returns a reference to a function-local static that is built on the first call and kept
 * for the life of the program. The three TModeloWS constants give each model's SOAP header and
 * body element names and two flags. The CT-e 4.00 situation row is derived from the CT-e row
 * instead of being written out.
 */
#include "dfe/ws/descricoes.hpp"

#include "dfe/ws/messages.hpp"

namespace dfe::ws {

// clang-format off
const TModeloWS k_modelo_cte  {"cteCabecMsg",  "cteDadosMsg",  false, false};
// MDF-e shares the CT-e flags, both false: by their uses in TDFeWebService, Servico and SoapAction
// must then come from the subclass, and the SOAP header is kept whatever the engine's version.
const TModeloWS k_modelo_mdfe {"mdfeCabecMsg", "mdfeDadosMsg", false, false};
// NF-e sets both flags, so its Servico and SoapAction come from the address-table lookup, and from
// engine version 4.00 on the envelope goes without a SOAP header.
const TModeloWS k_modelo_nfe  {"nfeCabecMsg",  "nfeDadosMsg",  true,  true};
// clang-format on

const TDescricaoStatus& DescricaoStatusCTe() {
  static const TDescricaoStatus d{"TCTeStatusServico",
                                  "CTeStatusServico",
                                  "consStatServCte",
                                  "retConsStatServCte",
                                  false,
                                  "CteStatusServico",
                                  "/cteStatusServicoCT",
                                  {"cteStatusServicoCTResult"},
                                  {107, 113},
                                  false};
  return d;
}

// This row differs from the CT-e row above only in class name, the spelling of the request and
// answer elements, the boolean after them and the service suffix.
const TDescricaoStatus& DescricaoStatusCTe400() {
  static const TDescricaoStatus d{"TCTeStatusServicoV4",
                                  "CTeStatusServico",
                                  "consStatServCTe",
                                  "retConsStatServCTe",
                                  true,
                                  "CTeStatusServicoV4",
                                  "/cteStatusServicoCT",
                                  {"cteStatusServicoCTResult"},
                                  {107, 113},
                                  false};
  return d;
}

const TDescricaoStatus& DescricaoStatusMDFe() {
  static const TDescricaoStatus d{"TMDFeStatusServico",
                                  "MDFeStatusServico",
                                  "consStatServMDFe",
                                  "retConsStatServMDFe",
                                  false,
                                  "MDFeStatusServico",
                                  "/mdfeStatusServicoMDF",
                                  {"mdfeStatusServicoMDFResult"},
                                  {107},
                                  false};
  return d;
}

// NF-e lists three result element names where CT-e and MDF-e list one, and it is the only status
// row whose last flag is true.
const TDescricaoStatus& DescricaoStatusNFe() {
  static const TDescricaoStatus d{
      "TNFeStatusServico",
      "NfeStatusServico",
      "consStatServ",
      "retConsStatServ",
      true,
      "NFeStatusServico4",
      "/nfeStatusServicoNF",
      {"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"},
      {107},
      true};
  return d;
}

// Modelos maps the key's model digits to a section model name, so a key of model 67 reads the
// CTeOS section. The MDF-e row leaves this list empty, which means the engine's own model name.
const TDescricaoSituacao& DescricaoSituacaoCTe() {
  static const TDescricaoSituacao d{"TCTeConsulta",
                                    "CTeConsultaProtocolo",
                                    "consSitCTe",
                                    "chCTe",
                                    "CteConsulta",
                                    "/cteConsultaCT",
                                    {"cteConsultaCTResult"},
                                    "retConsSitCTe",
                                    "protCTe",
                                    "procEventoCTe",
                                    "CTeDFe",
                                    "procCTe",
                                    "cteProc",
                                    false,
                                    "-CTeDFe.xml",
                                    "-procEventoCTe.xml",
                                    {{"57", "CTe"}, {"67", "CTeOS"}, {"64", "GTVe"}}};
  return d;
}

const TDescricaoSituacao& DescricaoSituacaoCTe400() {
  // The lambda runs once. It copies the CT-e row, so every element and file name stays that of
  // CT-e, and only the service suffix, version, header flag and missing-address message change.
  static const TDescricaoSituacao d = [] {
    TDescricaoSituacao v = DescricaoSituacaoCTe();
    v.SufixoServico = "CTeConsultaV4";
    // A nonzero Versao makes the address lookup ask for 4.00 services. When the table gives them,
    // its namespace and SOAP action replace SufixoServico and SufixoAcao.
    v.Versao = 4.0;
    v.SemCabecalho = true;
    v.MensagemSemVersao = msg::k_sem_endereco_versao;
    return v;
  }();
  return d;
}

const TDescricaoSituacao& DescricaoSituacaoMDFe() {
  static const TDescricaoSituacao d{"TMDFeConsulta",
                                    "MDFeConsultaProtocolo",
                                    "consSitMDFe",
                                    "chMDFe",
                                    "MDFeConsulta",
                                    "/mdfeConsultaMDF",
                                    {"mdfeConsultaMDFResult"},
                                    "retConsSitMDFe",
                                    "protMDFe",
                                    "procEventoMDFe",
                                    "MDFeDFe",
                                    "procMDFe",
                                    "mdfeProc",
                                    false,
                                    "-MDFeDFe.xml",
                                    "-procEventoMDFe.xml",
                                    {}};
  return d;
}

// NF-e is the only situation row with DeclaracaoNoCombinado set, so its combined text starts with
// an XML declaration.
const TDescricaoSituacao& DescricaoSituacaoNFe() {
  static const TDescricaoSituacao d{"TNFeConsulta",
                                    "NfeConsultaProtocolo",
                                    "consSitNFe",
                                    "chNFe",
                                    "NFeConsultaProtocolo4",
                                    "/nfeConsultaNF",
                                    {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"},
                                    "retConsSitNFe",
                                    "protNFe",
                                    "procEventoNFe",
                                    "NFeDFe",
                                    "procNFe",
                                    "nfeProc",
                                    true,
                                    "-NFeDFe.xml",
                                    "-procEventoNFe.xml",
                                    {{"55", "NFe"}, {"65", "NFCe"}}};
  return d;
}

const TDescricaoCadastro& DescricaoCadastroCTe() {
  static const TDescricaoCadastro d{"TCTeConsultaCadastro", "CTeConsultaCadastro", "", true, 3.0};
  return d;
}

const TDescricaoCadastro& DescricaoCadastroNFe() {
  static const TDescricaoCadastro d{"TNFeConsultaCadastro", "NfeConsultaCadastro", "2.00", false,
                                    4.0};
  return d;
}

} // namespace dfe::ws
