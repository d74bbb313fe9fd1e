#pragma once
// The certificate password a queued request carried (X-Senha-Certificado)
// is needed again when the job is sent, after a restart too; it is kept in
// the store encrypted (AES-256-GCM) under a key of its own file beside the
// store, readable by the service's user alone, so that a copy of the store
// does not give the password away.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jobs {

class TCofreSenhas {
public:
  // Reads the 32-byte key of `arquivo_chave`, creating it (random, mode 0600)
  // when it does not exist. Throws EArmazemJobs when it cannot be read or
  // created, or holds anything but 32 bytes.
  explicit TCofreSenhas(const std::filesystem::path& arquivo_chave);

  // "aes256gcm:" + Base64(nonce, ciphertext, tag), a new nonce each time.
  std::string Cifrar(std::string_view senha) const;
  // The password of a text Cifrar wrote with this key; empty for anything
  // else (another key, a changed text).
  std::optional<std::string> Decifrar(std::string_view texto) const;

private:
  std::array<unsigned char, 32> m_chave{};
};

} // namespace jobs
