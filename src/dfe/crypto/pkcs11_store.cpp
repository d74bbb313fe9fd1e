/*
 * Implements the process-wide token store over libp11. A lazily built Impl loads the PKCS#11
 * module named by DFE_PKCS11_MODULE, enumerates its slots, and then serves three things:
 * certificate listing, lookup of certificate and key by serial with an optional PIN login, and
 * logout. The listing, loading, logout and PIN-list calls take the store mutex first, and abrir is
 * reached only from inside those locked calls. Serials are matched with the same formatting the
 * certificate record uses. The PIN list is one string of "serial," entries.
 */
#include "dfe/crypto/pkcs11_store.hpp"

#include "dfe/crypto/certificado.hpp"
#include "dfe/crypto/digest.hpp"
#include "dfe/crypto/messages.hpp"
#include "dfe/crypto/openssl_init.hpp"

#include <fmt/printf.h>
#include <libp11.h>
#include <openssl/err.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace dfe::crypto {
namespace {

// PKCS#11 return values for a refused PIN.
constexpr unsigned long k_ckr_pin_incorrect = 0xA0;
constexpr unsigned long k_ckr_pin_locked = 0xA4;
// When the reason is already-logged-in, the login counts as done, so the serial is still added to
// the PIN list.
constexpr unsigned long k_ckr_user_already_logged_in = 0x100;

// Used by find to compare a token certificate with the requested serial; only the NumeroSerie of
// the built record is kept.
std::string serie_de(X509* cert) {
  // The record's formatting rule, so a serial from the listing finds its certificate.
  return ler_dados_certificado(cert).NumeroSerie;
}

} // namespace

// Owns the libp11 context and slot array for the rest of the process. The loaded and failed flags
// make abrir's outcome sticky: after one failure the module is never tried again.
struct TTokenStore::Impl {
  PKCS11_CTX* ctx = nullptr;
  PKCS11_SLOT* slots = nullptr;
  unsigned int nslots = 0;
  bool loaded = false;
  bool failed = false;

  // Only slots whose token is initialized are returned. The returned pointers point into the slots
  // array.
  std::vector<PKCS11_SLOT*> token_slots() {
    std::vector<PKCS11_SLOT*> out;
    for (unsigned int i = 0; i < nslots; ++i)
      if (slots[i].token && slots[i].token->initialized) out.push_back(&slots[i]);
    return out;
  }

  // The certificate with `serial` and its slot, or nulls.
  std::pair<PKCS11_SLOT*, PKCS11_CERT*> find(std::string_view serial) {
    for (PKCS11_SLOT* slot : token_slots()) {
      PKCS11_CERT* certs = nullptr;
      unsigned int ncerts = 0;
      // A token whose certificates cannot be enumerated is skipped rather than ending the search.
      // The first match in slot order wins.
      if (PKCS11_enumerate_certs(slot->token, &certs, &ncerts) != 0) continue;
      for (unsigned int i = 0; i < ncerts; ++i)
        if (certs[i].x509 && serie_de(certs[i].x509) == serial) return {slot, &certs[i]};
    }
    return {nullptr, nullptr};
  }
};

TTokenStore& TTokenStore::instance() {
  static TTokenStore store;
  return store;
}

// The module stays loaded while the process runs: keys handed out keep
// pointers into it, and unloading a PKCS#11 module at exit is not needed.
TTokenStore::~TTokenStore() = default;

bool TTokenStore::abrir() {
  if (!m_impl) m_impl = new Impl;
  // The checks run in order: already loaded, failed before, then a first attempt. With no module
  // variable set, neither flag is set, so the environment is read again on every call.
  if (m_impl->loaded) return true;
  if (m_impl->failed) return false;
  InitializeLibraries();
  const char* module = std::getenv("DFE_PKCS11_MODULE");
  // Returns true with loaded still false. Callers then report aberto as true but take their
  // empty-result path through !m_impl->loaded.
  if (!module || !*module) return true; // an empty store
  m_impl->ctx = PKCS11_CTX_new();
  // Context creation, module load and slot enumeration must all succeed. Any failure marks the
  // store failed, and the drained error queue goes to the log.
  if (m_impl->ctx && PKCS11_CTX_load(m_impl->ctx, module) == 0 &&
      PKCS11_enumerate_slots(m_impl->ctx, &m_impl->slots, &m_impl->nslots) == 0) {
    m_impl->loaded = true;
    return true;
  }
  spdlog::error("PKCS#11: módulo {} não carregado: {}", module, openssl_erros());
  m_impl->failed = true;
  return false;
}

std::vector<X509Ptr> TTokenStore::Certificados(bool& aberto) {
  std::lock_guard lock(m_mutex);
  std::vector<X509Ptr> out;
  aberto = abrir();
  // An unloadable module (aberto false) and an unset module (aberto true) both return an empty
  // list.
  if (!aberto || !m_impl->loaded) return out;
  for (PKCS11_SLOT* slot : m_impl->token_slots()) {
    PKCS11_CERT* certs = nullptr;
    unsigned int ncerts = 0;
    if (PKCS11_enumerate_certs(slot->token, &certs, &ncerts) != 0) continue;
    for (unsigned int i = 0; i < ncerts; ++i)
      if (certs[i].x509) out.push_back(share(certs[i].x509));
  }
  ERR_clear_error();
  return out;
}

TTokenStore::TCertificadoToken TTokenStore::Carregar(std::string_view serial, std::string_view pin, bool& aberto) {
  std::lock_guard lock(m_mutex);
  TCertificadoToken out;
  aberto = abrir();
  if (!aberto || !m_impl->loaded) return out;
  auto [slot, cert] = m_impl->find(serial);
  if (!cert) return out;
  // The trailing comma separates entries. Example: after serials A1 and B2 are logged in, the list
  // reads "A1,B2,".
  std::string marca = std::string(serial) + ",";
  // Login happens only when a PIN is given, and only the first time for a serial. Later calls for
  // that serial go straight to the key, even if they pass a different PIN.
  if (!pin.empty() && m_pins_definidos.find(marca) == std::string::npos) {
    int logged_in = 0;
    // If the logged-in query itself fails, the token is treated as not logged in and a login is
    // attempted.
    if (PKCS11_is_logged_in(slot, 0, &logged_in) != 0 || !logged_in) {
      ERR_clear_error();
      // No login is sent to a token that already flags its user PIN as locked.
      if (slot->token->userPinLocked) throw EFalhaPIN(std::string(msg::k_pin_bloqueado));
      if (PKCS11_login(slot, 0, std::string(pin).c_str()) != 0) {
        // The reason must be read before openssl_erros drains the queue; read afterwards, the
        // queue would be empty.
        unsigned long reason = ERR_GET_REASON(ERR_peek_last_error());
        std::string text = openssl_erros();
        if (reason == k_ckr_pin_incorrect) throw EFalhaPIN(std::string(msg::k_pin_errado));
        if (reason == k_ckr_pin_locked) throw EFalhaPIN(std::string(msg::k_pin_bloqueado));
        if (reason != k_ckr_user_already_logged_in)
          throw EFalhaPIN(fmt::sprintf(std::string(msg::k_falha_pin), text));
      }
    }
    // This line is reached after a successful login, an already-logged-in reason, or a token that
    // was already logged in.
    m_pins_definidos += marca;
  }
  out.cert = share(cert->x509);
  // Without a login the token may show no private key. The result then has cert set and key null,
  // and is returned as is.
  if (PKCS11_KEY* key = PKCS11_find_key(cert)) out.key.reset(PKCS11_get_private_key(key));
  ERR_clear_error();
  return out;
}

void TTokenStore::Liberar(std::string_view serial) {
  std::lock_guard lock(m_mutex);
  std::string marca = std::string(serial) + ",";
  size_t pos = m_pins_definidos.find(marca);
  if (pos == std::string::npos) return;
  // The entry is removed before the logout, so it is dropped even when the certificate is no
  // longer found or the logout fails.
  m_pins_definidos.erase(pos, marca.size());
  if (!m_impl || !m_impl->loaded) return;
  if (auto [slot, cert] = m_impl->find(serial); slot) PKCS11_logout(slot);
  ERR_clear_error();
}

// Returns a copy taken under the lock, because Carregar and Liberar change the string.
std::string TTokenStore::PinsDefinidos() const {
  std::lock_guard lock(m_mutex);
  return m_pins_definidos;
}

} // namespace dfe::crypto
