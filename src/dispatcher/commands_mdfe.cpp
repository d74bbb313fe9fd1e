// MDF-e commands that change a manifest's state: "consulta-mdfe-nao-encerrado",
// "encerra-mdfe-por-chave", "encerra-mdfe", and "cancela-mdfe" with a JSON
// body or a file.

#include "dfe/chave_acesso.hpp"
#include "dfe/mdfe/mdfe_engine.hpp"
#include "dfe/mdfe/mdfe_transmissao.hpp"
#include "dfe/mdfe/model/mdfe_r.hpp"
#include "dispatcher/documento_fiscal.hpp"
#include "dispatcher/messages.hpp"
#include "dfe/xml/gerador.hpp"
#include "dfe/xml/leitor.hpp"
#include "dispatcher/commands.hpp"
#include "dispatcher/json_corpo.hpp"
#include "dispatcher/messages_transmissao.hpp"
#include "util/cnpj.hpp"
#include "util/base64.hpp"
#include "util/codepage.hpp"
#include "util/text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace dispatcher {

namespace {

using json = nlohmann::json;

// Today's date in the legal time of the MDF-e's state (its key), as the
// event's dhEvento is written: the closing date whatever the computer's zone.
util::TDateTime data_encerramento(const dfe::mdfe::TTransmissaoMDFe& t, const std::string& chave) {
  // The state code is the key's first two digits, e.g. "35..." gives 35; a key shorter than two
  // characters, or non-digits, gives 0.
  const int uf = chave.size() >= 2 ? std::atoi(chave.substr(0, 2).c_str()) : 0;
  // floor drops the fractional part, keeping only the whole-day date of the generated value.
  return std::floor(dfe::xml::DataHoraGerada(util::Now(), t.Eventos.TimeZoneConf, uf).valor);
}

// Finds a member by name, ignoring case; the first match wins and a null member counts as absent.
const json* chave_json(const json& objeto, std::string_view nome) {
  for (auto it = objeto.begin(); it != objeto.end(); ++it)
    if (util::iequals(it.key(), nome)) return it->is_null() ? nullptr : &*it;
  return nullptr;
}

std::string texto_json(const json& o, std::string_view nome) {
  const json* v = chave_json(o, nome);
  if (!v) return {};
  // Values that are not strings are returned as their JSON text, e.g. 123 gives "123".
  return v->is_string() ? v->get<std::string>() : v->dump();
}

long long inteiro_json(const json& o, std::string_view nome) {
  const json* v = chave_json(o, nome);
  if (!v) return 0;
  if (v->is_number_integer()) return v->get<long long>();
  // Fractional numbers are truncated toward zero, so 2.9 gives 2.
  if (v->is_number()) return static_cast<long long>(v->get<double>());
  long long n = 0;
  if (v->is_string() && util::parse_int(util::trim(v->get<std::string>()), n)) return n;
  // Anything else, including text that is not a whole number, throws with the member's JSON text.
  throw std::runtime_error(fmt::format(msg::k_inteiro_invalido, v->dump()));
}

// The answer text, for the log: UTF-8 as received, else read as Windows-1252.
std::string texto_log(const std::string& s) { return util::to_utf8(s); }

// The first unloading municipality of the manifest saved under `chave` in
// the emitter's folder; 0 when there is none.
int municipio_descarga_salvo(TDispatcher& d, const std::string& chave) {
  const std::string digitos = util::caracteres_chave(chave);
  // Only a key with exactly 44 key characters is looked up.
  if (digitos.size() != 44) return 0;
  // The file is sought in PastaBase, named after the key digits followed by -mdfe.xml.
  const std::filesystem::path arquivo = std::filesystem::path(d.PastaBase()) / (digitos + "-mdfe.xml");
  std::ifstream in(arquivo, std::ios::binary);
  if (!in) return 0;
  std::ostringstream texto;
  texto << in.rdbuf();
  try {
    const dfe::xml::TLeitor l(texto.str());
    return l.LerInt(l.Procurar("cMunDescarga"));
  } catch (const std::exception&) {
    return 0;
  }
}

} // namespace

void ConsultaMDFeNaoEncerrado(TDispatcher& d, const TEntradaComando& e) {
  const std::string cnpj = CNPJouCPFDoArgumento(e.Argumento(1));
  spdlog::info(msg::k_consultando_nao_encerrados + cnpj);
  auto& t = d.MDFe().Transmissao();
  t.ConsultarNaoEncerrados(cnpj);
  const auto& lista = t.ConsultaNaoEnc().InfMDFe;
  // Each open manifest becomes one value named by its index, counting from 0.
  for (std::size_t n = 0; n < lista.size(); ++n)
    d.Response().SetValue(msg::k_campo_mdfe + std::to_string(n),
                          fmt::format(msg::k_chave_protocolo, lista[n].chMDFe, lista[n].nProt));
}

void EncerraMDFePorChave(TDispatcher& d, const TEntradaComando& e) {
  const std::string chave = ArgumentoMaiusculo(e.Argumento(1));
  if (!dfe::ChaveAcessoValida(chave))
    throw std::runtime_error(fmt::format(msg::k_chave_evento_invalida, "MDF-e", chave));
  const std::string& protocolo = e.Argumento(2);
  // The emitter's CNPJ is the 14 characters starting at offset 6 of the key.
  const std::string cnpj = chave.substr(6, 14);
  // The closing municipality: argument 3, else the saved manifest's first
  // unloading municipality; never a made-up one.
  long long cMun = 0;
  if (e.Argumentos().size() > 3 && !util::trim(e.Argumento(3)).empty()) {
    // An argument that is present but does not parse leaves cMun at 0, which the range check below
    // refuses.
    if (!util::parse_int(util::trim(e.Argumento(3)), cMun)) cMun = 0;
  } else {
    cMun = municipio_descarga_salvo(d, chave);
  }
  // Only seven-digit codes pass, from 1000000 to 9999999.
  if (cMun < 1000000 || cMun > 9999999) throw std::runtime_error(msg::k_municipio_encerramento_desconhecido);

  spdlog::info(fmt::format(msg::k_encerrando_mdfe_chave, chave, cnpj, protocolo));
  auto& t = d.MDFe().Transmissao();
  auto& ev = t.Eventos.Add().InfEvento;
  ev.chMDFe = chave;
  ev.CNPJ = cnpj;
  ev.dhEvento = util::Now();
  ev.tpEvento = dfe::TTipoEvento::teEncerramento;
  ev.nSeqEvento = 1;
  ev.detEvento.nProt = protocolo;
  ev.detEvento.dtEnc = data_encerramento(t, ev.chMDFe);
  ev.detEvento.cMun = static_cast<int>(cMun);
  // The state code is the municipality code's first two digits: 3550308 / 100000 gives 35.
  ev.detEvento.cUF = static_cast<int>(cMun / 100000);
  // Nothing is caught here, so a refusal or any other failure leaves the command.
  t.EnviarEvento(1);
  d.Response().SetInteger(msg::k_campo_cstat, t.EnvEvento().cStat);
  d.Response().SetValue(msg::k_campo_xmotivo, t.EnvEvento().xMotivo);
  MarcarRecuperado(d.Response(), t.EnvEvento());
}

void CancelaMDFeJson(TDispatcher& d, const TEntradaComando& e) {
  const json pedido = LerObjetoJson(e.Corpo());
  const std::string chave = ArgumentoMaiusculo(texto_json(pedido, "chave"));
  const std::string cnpj_cpf = texto_json(pedido, "cnpj_cpf");
  // Wrong check digits in the key or the author: nothing is sent.
  if (!dfe::ChaveAcessoValida(chave))
    throw std::runtime_error(fmt::format(msg::k_chave_evento_invalida, "MDF-e", chave));
  // An empty cnpj_cpf leaves the author empty; otherwise its check digits are verified before
  // anything is queued.
  const std::string autor =
      util::trim(cnpj_cpf).empty() ? std::string() : CNPJouCPFDoArgumento(cnpj_cpf);
  spdlog::info(msg::k_cancelando_mdfe + chave);
  auto& t = d.MDFe().Transmissao();
  auto& ev = t.Eventos.Add().InfEvento;
  ev.dhEvento = util::Now();
  ev.tpEvento = dfe::TTipoEvento::teCancelamento;
  ev.chMDFe = chave;
  ev.CNPJ = autor;
  // Absent members give 0 for the sequence and batch numbers and empty text for the protocol and
  // justification.
  ev.nSeqEvento = static_cast<int>(inteiro_json(pedido, "num_seq_evento"));
  ev.detEvento.nProt = texto_json(pedido, "num_protocolo");
  ev.detEvento.xJust = texto_json(pedido, "justificativa");

  auto& r = d.Response();
  auto& servico = t.EnvEvento();
  try {
    // The batch number is taken from num_lote.
    t.EnviarEvento(inteiro_json(pedido, "num_lote"));
    const auto& item = servico.EventoRetorno.Itens.front();
    r.SetInteger(msg::k_campo_cstat, item.cStat);
    r.SetValue(msg::k_campo_xmotivo, item.xMotivo);
    r.SetValue(msg::k_campo_nprot, item.nProt);
    r.SetValue(msg::k_campo_retws, util::base64_encode(servico.RespostaServico));
    MarcarRecuperado(r, servico);
  } catch (const std::exception& falha) {
    // On any failure, the service's own status and reason are answered beside the error text.
    r.SetInteger(msg::k_campo_cstat, servico.cStat);
    r.SetValue(msg::k_campo_xmotivo, servico.xMotivo);
    r.SetValue(msg::k_campo_error, TextoDaFalha(falha));
  }
  // The raw answer is logged whether the send succeeded or failed.
  spdlog::info(texto_log(servico.RespostaServico));
}

} // namespace dispatcher

namespace dispatcher {

namespace {

// The manifest of `xml` as the model reads it.
dfe::mdfe::TMDFe ler_mdfe(const std::string& xml) {
  dfe::mdfe::TMDFe mdfe;
  dfe::mdfe::TMDFeR(mdfe).LerXml(xml);
  return mdfe;
}

// Drops the first four characters of the Id and keeps up to 44 after them; an Id of four
// characters or fewer gives an empty key.
std::string chave_de_id(const std::string& id) { return id.size() > 4 ? id.substr(4, 44) : std::string(); }

} // namespace

std::string ExtrairProtocolo(const std::string& xml) {
  // Takes the first nProt element that holds only digits; with no match the result is empty text.
  // The pattern is built once and reused.
  static const std::regex k_nprot("<nProt>(\\d+)</nProt>");
  std::smatch m;
  return std::regex_search(xml, m, k_nprot) ? m[1].str() : std::string();
}

void EncerraMDFe(TDispatcher& d, const TEntradaComando& e) {
  // The request body itself is the document; no file is loaded.
  const TDocumentoFiscal documento(e.Corpo());
  const dfe::mdfe::TMDFe mdfe = ler_mdfe(documento.GetXml());
  const std::string protocolo = ExtrairProtocolo(documento.GetXml());
  spdlog::info(fmt::format(msg::k_encerrando_mdfe, mdfe.ide.nMDF, mdfe.emit.CNPJ, protocolo));

  auto& t = d.MDFe().Transmissao();
  auto& ev = t.Eventos.Add().InfEvento;
  ev.chMDFe = chave_de_id(mdfe.infMDFe.Id);
  ev.CNPJ = mdfe.emit.CNPJ;
  ev.dhEvento = util::Now();
  ev.tpEvento = dfe::TTipoEvento::teEncerramento;
  ev.nSeqEvento = 1;
  ev.detEvento.nProt = protocolo;
  ev.detEvento.dtEnc = data_encerramento(t, ev.chMDFe);
  const auto& descargas = mdfe.infDoc.infMunDescarga;
  // The first unloading municipality is used as the closing one; with none, both cMun and cUF
  // become 0.
  ev.detEvento.cMun = descargas.empty() ? 0 : descargas.front().cMunDescarga;
  ev.detEvento.cUF = ev.detEvento.cMun / 100000;

  // A refusal reaches the caller as its status and reason.
  t.EnviarEvento(1);
  const auto& servico = t.EnvEvento();
  d.Response().SetInteger(msg::k_campo_cstat, servico.cStat);
  d.Response().SetValue(msg::k_campo_xmotivo, servico.xMotivo);
  MarcarRecuperado(d.Response(), servico);
}

void CancelaMDFe(TDispatcher& d, const TEntradaComando& e) {
  const std::string& arquivo = e.Argumento(1);
  const auto documento = CarregarDocumento(e, 1);
  const dfe::mdfe::TMDFe mdfe = ler_mdfe(documento->GetXml());
  auto& t = d.MDFe().Transmissao();
  auto& ev = t.Eventos.Add().InfEvento;
  ev.chMDFe = chave_de_id(mdfe.infMDFe.Id);
  ev.CNPJ = mdfe.emit.CNPJ;
  ev.dhEvento = util::Now();
  ev.tpEvento = dfe::TTipoEvento::teCancelamento;
  ev.nSeqEvento = 1;
  // The protocol comes from the file's own processed part, not from an argument.
  ev.detEvento.nProt = mdfe.procMDFe.nProt;
  ev.detEvento.xJust = util::trim(e.Argumento(2));
  spdlog::info(fmt::format(msg::k_cancelando_mdfe_arquivo, arquivo));
  auto& servico = t.EnvEvento();
  try {
    // A refusal is swallowed; other exceptions still reach the caller.
    t.EnviarEvento(1);
  } catch (const dfe::ERejeicaoSefaz&) {
    // The outcome is the saved answer and the log; only a call that got no
    // answer it could read is a failure of the command.
  }
  // The raw answer is converted to UTF-8 before it is logged.
  spdlog::info(util::to_utf8(servico.RespostaServico));
}

} // namespace dispatcher
