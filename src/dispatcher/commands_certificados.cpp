/*
 * Answers the two certificate commands from the CT-e engine's SSL object. One lists the
 * certificate store, keyed by serial number. The other reports the current certificate's fields
 * and whether its private key could be opened. Both write only to the dispatcher's response.
 */
#include "dfe/cte/cte_engine.hpp"
#include "dfe/dfe_ssl.hpp"
#include "dispatcher/certificados_messages.hpp"
#include "dispatcher/commands.hpp"
#include "util/datetime.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace dispatcher {
namespace {

// Pads day and month to two digits and the year to four, so day 5 and month 3 give 05/03/ followed
// by the year.
std::string data_br(util::TDateTime value) {
  auto p = util::DecodeDateTime(value);
  return fmt::format("{:02d}/{:02d}/{:04d}", p.day, p.month, p.year);
}

} // namespace

void ListaCertificados(TDispatcher& dispatcher, const TEntradaComando&) {
  dfe::TDFeSSL& ssl = dispatcher.CTe().SSL();
  // The store is read before the list is taken from it.
  ssl.LerCertificadosStore();
  for (const auto& c : ssl.ListaDeCertificados()) {
    // Entries without a CNPJ are left out of the answer.
    if (c.CNPJ.empty()) continue;
    std::string value = std::string(msg_cert::k_rotulo_razao) + c.Razao + msg_cert::k_separador +
                        msg_cert::k_rotulo_cnpj + c.CNPJ + msg_cert::k_separador + msg_cert::k_rotulo_vencimento +
                        data_br(c.Vencimento) + msg_cert::k_separador + msg_cert::k_rotulo_certificadora +
                        c.Certificadora + msg_cert::k_separador + msg_cert::k_rotulo_tipo +
                        std::to_string(static_cast<int>(c.Tipo));
    // Each certificate becomes one response value keyed by its serial number, joining company
    // name, CNPJ, expiry, issuer and the numeric type.
    dispatcher.Response().SetValue(c.NumeroSerie, value);
  }
}

void StatusCertificado(TDispatcher& dispatcher, const TEntradaComando&) {
  spdlog::info(msg_cert::k_lendo_certificado);
  dfe::TDFeSSL& ssl = dispatcher.CTe().SSL();
  // Stays absent unless every step in the try succeeds; any provider other than the OpenSSL one
  // always reports absent.
  std::string status = msg_cert::k_ausente;
  // The OpenSSL provider acquires the key as the operating-system one did.
  if (ssl.NomeProvedor() == "TDFeOpenSSL") {
    try {
      ssl.AbrirCertificado();
      // Its return value is not read; only whether it throws decides the status.
      ssl.ChavePrivadaAcessivel();
      status = msg_cert::k_presente;
    } catch (const std::exception&) {
      // Not reported: the status says it.
    }
  }
  IResponse& r = dispatcher.Response();
  // These fields are read even when opening failed, so they describe whatever the SSL object
  // currently holds.
  r.SetValue(msg_cert::k_campo_numero_serie, ssl.CertNumeroSerie());
  r.SetValue(msg_cert::k_campo_tipo, std::string(dfe::crypto::nome_tipo_certificado(ssl.CertTipo())));
  r.SetDateTime(msg_cert::k_campo_vencimento, ssl.CertVencimento());
  r.SetValue(msg_cert::k_campo_emissor, ssl.CertIssuerName());
  r.SetValue(msg_cert::k_campo_certificadora, ssl.CertCertificadora());
  r.SetValue(msg_cert::k_campo_sujeito, ssl.CertSubjectName());
  r.SetValue(msg_cert::k_campo_razao, ssl.CertRazao());
  r.SetValue(msg_cert::k_campo_cnpj, ssl.CertCNPJ());
  r.SetValue(msg_cert::k_campo_status, status);
  r.SetValue(msg_cert::k_campo_ssl_lib, ssl.NomeProvedor());
}

} // namespace dispatcher
