/*
 * Keeps certificate passwords encrypted with AES-256-GCM under a 32-byte key that is read from its
 * own file, or written to it first when the file is missing. The constructor loads or creates the
 * key once; after that, Cifrar and Decifrar only read it. Cifrar writes the prefix plus Base64 of
 * nonce, ciphertext and tag, and Decifrar takes apart exactly that layout. A key that cannot be
 * read or created throws EArmazemJobs, while text that does not decrypt only returns nothing.
 */
#include "jobs/cofre_senhas.hpp"

#include "jobs/armazem_jobs.hpp"
#include "util/arquivo.hpp"
#include "util/base64.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace jobs {

namespace {

// Marks the text as this format; Decifrar refuses any text without it before decoding.
constexpr std::string_view k_prefixo = "aes256gcm:";
// Nonce and tag sizes in bytes: a 5-byte password gives 12 + 5 + 16 = 33 bytes, which is 44 Base64
// characters after the prefix.
constexpr std::size_t k_nonce = 12;
constexpr std::size_t k_tag = 16;

using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Every key-file error goes through here, naming only the file's last path component.
[[noreturn]] void falha(const std::filesystem::path& arquivo, const std::string& motivo) {
  throw EArmazemJobs(fmt::format("Chave das senhas da fila ({}): {}", arquivo.filename().string(), motivo));
}

// Writes a new random key to `arquivo` (which must not exist), flushed.
void criar_chave(const std::filesystem::path& arquivo, std::array<unsigned char, 32>& chave) {
  // The key is generated before the file is opened, so a failing generator creates no file.
  if (RAND_bytes(chave.data(), static_cast<int>(chave.size())) != 1)
    falha(arquivo, "gerador aleatório indisponível");
  // O_EXCL makes creation fail if the file has appeared meanwhile, so an existing key is never
  // overwritten; mode 0600 applies only as the file is created.
  const util::Descriptor fd(::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0)
    falha(arquivo, std::strerror(errno));
  // A short write or a failed fsync throws, so a key is kept in memory only once it is on disk.
  if (::write(fd.get(), chave.data(), chave.size()) != static_cast<ssize_t>(chave.size()) || ::fsync(fd.get()) != 0)
    falha(arquivo, std::strerror(errno));
}

} // namespace

TCofreSenhas::TCofreSenhas(const std::filesystem::path& arquivo_chave) {
  // With O_NOFOLLOW a symbolic link at the key's path fails to open; that error throws below
  // instead of leading to creation.
  util::Descriptor fd(::open(arquivo_chave.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  // Only a missing file leads to a new key; any other open error throws.
  if (fd.get() < 0 && errno == ENOENT) {
    criar_chave(arquivo_chave, m_chave);
    return;
  }
  if (fd.get() < 0)
    falha(arquivo_chave, std::strerror(errno));
  struct stat st {};
  // The file must be a regular file of exactly 32 bytes, read in one call; a larger or smaller
  // file is refused, never truncated or padded.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(m_chave.size()) ||
      ::read(fd.get(), m_chave.data(), m_chave.size()) != static_cast<ssize_t>(m_chave.size()))
    falha(arquivo_chave, "o arquivo deve ter 32 bytes");
}

std::string TCofreSenhas::Cifrar(std::string_view senha) const {
  // Sized for nonce + ciphertext + tag; GCM ciphertext is as long as the password, and the final
  // step adds no bytes.
  std::string saida(k_nonce + senha.size() + k_tag, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(saida.data());
  const CtxPtr ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int n = 0, fim = 0;
  // The nonce goes straight into the first 12 bytes, the ciphertext after it and the tag at offset
  // 12 + password length; any failing step throws.
  if (!ctx || RAND_bytes(bytes, k_nonce) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, m_chave.data(), bytes) != 1 ||
      EVP_EncryptUpdate(ctx.get(), bytes + k_nonce, &n, reinterpret_cast<const unsigned char*>(senha.data()),
                        static_cast<int>(senha.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), bytes + k_nonce + n, &fim) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, k_tag, bytes + k_nonce + senha.size()) != 1)
    throw EArmazemJobs("Não foi possível cifrar a senha do certificado");
  return std::string(k_prefixo) + util::base64_encode(saida);
}

std::optional<std::string> TCofreSenhas::Decifrar(std::string_view texto) const {
  // Each malformed input (wrong prefix, bad Base64, fewer than 28 bytes) yields nullopt instead of
  // throwing.
  if (texto.substr(0, k_prefixo.size()) != k_prefixo)
    return std::nullopt;
  std::string bytes;
  try {
    bytes = util::base64_decode(texto.substr(k_prefixo.size()));
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  if (bytes.size() < k_nonce + k_tag)
    return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // An input of exactly 28 bytes decrypts to an empty password.
  const std::size_t tamanho = bytes.size() - k_nonce - k_tag;
  std::string senha(tamanho, '\0');
  std::array<unsigned char, k_tag> tag{};
  std::memcpy(tag.data(), b + k_nonce + tamanho, k_tag);
  const CtxPtr ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int n = 0, fim = 0;
  // Setting the expected tag before the final step makes that step fail when key, nonce,
  // ciphertext or tag do not match, so altered text or text sealed under another key returns
  // nullopt.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, m_chave.data(), b) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(senha.data()), &n, b + k_nonce,
                        static_cast<int>(tamanho)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, k_tag, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(senha.data()) + n, &fim) != 1)
    return std::nullopt;
  return senha;
}

} // namespace jobs
