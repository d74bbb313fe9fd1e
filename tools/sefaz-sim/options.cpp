/*
 * Turns argv into an Options value. Flags without a value are set directly, every other option
 * consumes the next argument, and numeric values pass through to_int with a ceiling chosen per
 * option. Checks that need the whole command line, such as --help and the required files, run
 * after the loop. Limit, profile and status values are validated by set_usage_limit,
 * profile_from_name and status_reason, and their std::invalid_argument is rethrown as UsageError.
 * The caller therefore handles one error type, which main prints with k_usage.
 */
#include "options.hpp"

#include <cstdlib>
#include <stdexcept>

namespace sim {

// Printed for --help and after any UsageError; the option list it gives is the one parse_options
// recognises.
const char* const k_usage =
    "usage: sefaz-sim --cert FILE --key FILE --ca FILE --state DIR [options]\n"
    "  --port N           port on 127.0.0.1 (0, the default, picks a free one); the port\n"
    "                     is printed alone on the first line of standard output\n"
    "  --cert FILE        server certificate chain (PEM)\n"
    "  --key FILE         server private key (PEM)\n"
    "  --ca FILE          CA certificates whose client certificates are accepted (PEM)\n"
    "  --state DIR        folder where authorised documents, events, receipts and voided\n"
    "                     ranges are kept across restarts\n"
    "  --schemas DIR      official schemas (folders CTe, MDFe, NFe); default ../shared/schemas\n"
    "  --profile NAME     normal (default), slow, http500, garbage, drop, reject,\n"
    "                     processing, protocol-reject, lost-answer, receipt-http500,\n"
    "                     receipt-drop\n"
    "  --delay-ms N       wait of the slow profile (default 5000)\n"
    "  --pending K        receipt queries answered 105 by the processing profile (default 2)\n"
    "  --lose N           state-changing requests whose answer the lost-answer profile\n"
    "                     drops after registering them (default 1)\n"
    "  --status-cstat N   cStat of the service-status answers: 107 (default), 108, 109,\n"
    "                     113 or 114\n"
    "  --reject-cstat N   cStat of the reject profile's answers, 3 or 4 digits (default 999)\n"
    "  --check-cnpj       refuse (213) documents, events, voidings and open-manifest\n"
    "                     queries of an emitter whose CNPJ base differs from the client\n"
    "                     certificate's\n"
    "  --nested-protocol  situation answers carry the protocol element inside the\n"
    "                     protCTe / protMDFe wrapper (<protCTe><protCTe><infProt>)\n"
    "  --mdfe-batch-disabled  the MDF-e batch reception answers every request 996 (batch\n"
    "                     reception switched off: only MDFeRecepcaoSinc authorises)\n"
    "  --gather N         the first N synchronous receptions are each held until all N\n"
    "                     have arrived, then answered (N transmissions in flight at once;\n"
    "                     the request log notes \"gathered N\")\n"
    "  --ledger FILE      append one JSON line per request that reached a service: time_us,\n"
    "                     service, section, kind, keys, event, client_cnpj, cStat,\n"
    "                     protocol_cStat, dropped\n"
    "  --latency-ms A[-B] every answer waits a time drawn between A and B ms first\n"
    "  --limits           refuse misuse with 678 (Consumo Indevido) for --block-s seconds\n"
    "                     on that service, per client certificate CNPJ: more than 30\n"
    "                     identical rejections of one key, 20 of one event, a key queried\n"
    "                     more than 10 times an hour, more than 1 situation query a\n"
    "                     second, 12 status queries a minute, 6 rejected cancellations a\n"
    "                     minute, 60 identical requests in 5 minutes on other services\n"
    "  --limit NAME=N     one of those thresholds (implies --limits): identical-rejections,\n"
    "                     event-identical-rejections, key-queries-per-hour,\n"
    "                     situation-per-second, status-per-minute,\n"
    "                     cancellation-errors-per-minute, repeated-per-5-minutes\n"
    "  --block-s N        how long a client stays refused once blocked (default 3600;\n"
    "                     implies --limits)\n"
    "  --pause N          the first N submissions and events are answered 108 (service\n"
    "                     paused for a short time)\n"
    "  --seed FILE        register a cteProc, mdfeProc, nfeProc, procEventoCTe or\n"
    "                     procEventoMDFe as authorised (repeatable)\n"
    "Paths: /cte/CTeStatusServico /cte/CTeConsultaProtocolo /cte/CTeRecepcao /cte/CTeRecepcaoOS\n"
    "       /cte/CTeRetRecepcao /cte/CTeRecepcaoEvento /cte/CTeInutilizacao\n"
    "       /cte/CTeRecepcaoSincV4 /cte/CTeRecepcaoOSV4 /cte/CTeRecepcaoGTVeV4\n"
    "       /cte/CTeRecepcaoSimpV4 (CT-e 4.00: GZip + Base64, no header)\n"
    "       /cte/CTeStatusServicoV4 /cte/CTeConsultaV4 /cte/CTeRecepcaoEventoV4\n"
    "       /mdfe/MDFeStatusServico /mdfe/MDFeConsultaProtocolo /mdfe/MDFeRecepcao\n"
    "       /mdfe/MDFeRecepcaoSinc /mdfe/MDFeRetRecepcao /mdfe/MDFeRecepcaoEvento\n"
    "       /mdfe/MDFeConsNaoEnc\n"
    "       /nfe/NFeStatusServico4 /nfe/NFeConsultaProtocolo4 /nfe/CadConsultaCadastro4\n"
    "       each may end in ?secao=PLACE, the address-table section it stands for: the\n"
    "       SOAP header cUF must then be a state that section serves (410 / 513)\n";

namespace {

// Accepts only a whole decimal number from 0 to max. "12" gives 12, while "12ms", "-1" and, for
// --port, "70000" throw a UsageError that names the option.
int to_int(const std::string& option, const std::string& value, int max) {
  char* end = nullptr;
  // A number too large for long saturates in strtol and is then refused by the max check.
  const long n = std::strtol(value.c_str(), &end, 10);
  // The empty test is needed because strtol on "" returns 0 with end already at the terminator, so
  // "" would otherwise pass as 0.
  if (value.empty() || *end != '\0' || n < 0 || n > max) throw UsageError("invalid value for " + option + ": " + value);
  return static_cast<int>(n);
}

} // namespace

Options parse_options(int argc, char** argv, const std::filesystem::path& default_schemas) {
  Options o;
  o.simulator.schemas = default_schemas;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // --help is only recorded and parsing goes on, so a bad option after it still throws
    // UsageError before main can print the help.
    if (option == "--help" || option == "-h") {
      o.help = true;
      continue;
    }
    if (option == "--check-cnpj") {
      o.simulator.check_cnpj = true;
      continue;
    }
    if (option == "--nested-protocol") {
      o.simulator.nested_protocol = true;
      continue;
    }
    if (option == "--mdfe-batch-disabled") {
      o.simulator.mdfe_batch_disabled = true;
      continue;
    }
    if (option == "--limits") {
      o.simulator.limits.enabled = true;
      continue;
    }
    // Every option not matched above takes a value, so a last option with nothing after it is
    // refused here; even an unknown "--bogus" at the end reports a missing value, not an unknown
    // option.
    if (i + 1 >= argc) throw UsageError("missing value for " + option);
    // The pre-increment consumes the value, so the loop does not read it again as an option.
    const std::string value = argv[++i];
    // The ceiling of 65535 makes the narrowing cast lossless; 0 leaves the choice of a free port
    // to the server.
    if (option == "--port") o.port = static_cast<unsigned short>(to_int(option, value, 65535));
    else if (option == "--cert") o.tls.cert = value;
    else if (option == "--key") o.tls.key = value;
    else if (option == "--ca") o.tls.ca = value;
    else if (option == "--state") o.simulator.state = value;
    else if (option == "--schemas") o.simulator.schemas = value;
    else if (option == "--delay-ms") o.simulator.delay_ms = to_int(option, value, 600000);
    else if (option == "--pending") o.simulator.pending = to_int(option, value, 1000);
    else if (option == "--lose") o.simulator.lose = to_int(option, value, 1000);
    else if (option == "--gather")
      o.simulator.gather = to_int(option, value, 1000);
    else if (option == "--seed") o.seeds.emplace_back(value);
    else if (option == "--ledger") o.simulator.ledger = value;
    else if (option == "--pause") o.simulator.pause = to_int(option, value, 1000000);
    else if (option == "--latency-ms") {
      // "5-20" gives dash 1, min 5 and max 20. "5" has no dash, so substr takes the whole string
      // and max equals min. "-5" leaves an empty minimum, which to_int refuses.
      const auto dash = value.find('-');
      o.simulator.latency_min_ms = to_int(option, value.substr(0, dash), 600000);
      o.simulator.latency_max_ms =
          dash == std::string::npos ? o.simulator.latency_min_ms : to_int(option, value.substr(dash + 1), 600000);
      // A reversed range such as "20-5" is refused.
      if (o.simulator.latency_max_ms < o.simulator.latency_min_ms)
        throw UsageError("invalid value for " + option + ": " + value);
    } else if (option == "--block-s" || option == "--limit") {
      try {
        // --block-s N is rewritten as "block-s=N", so it goes through the same NAME=N parser as
        // --limit.
        set_usage_limit(o.simulator.limits, option == "--block-s" ? "block-s=" + value : value);
      } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
      }
    }
    else if (option == "--reject-cstat") {
      // to_int caps the value at 9999 and this check raises the floor to 100, so only three- or
      // four-digit codes pass.
      o.simulator.reject_cstat = to_int(option, value, 9999);
      if (o.simulator.reject_cstat < 100) throw UsageError("invalid value for " + option + ": " + value);
    }
    else if (option == "--status-cstat") {
      // Only codes with a status reason pass: 107, 108, 109, 113 and 114.
      o.simulator.status_cstat = to_int(option, value, 999);
      if (status_reason(o.simulator.status_cstat).empty()) throw UsageError("invalid value for " + option + ": " + value);
    }
    else if (option == "--profile") {
      try {
        o.simulator.profile = profile_from_name(value);
      } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
      }
    } else
      throw UsageError("unknown option: " + option);
  }
  // With --help, the required options are not demanded, so "--help" alone succeeds.
  if (o.help) return o;
  // The required options are checked after the loop, so options may come in any order.
  if (o.tls.cert.empty() || o.tls.key.empty() || o.tls.ca.empty()) throw UsageError("--cert, --key and --ca are required");
  if (o.simulator.state.empty()) throw UsageError("--state is required");
  return o;
}

} // namespace sim
