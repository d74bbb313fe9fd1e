#pragma once
// PKCS#12 data decrypted once per process. Opening a PKCS#12 costs two key
// derivations and a decryption; a server signing for the same emitters
// request after request keeps the key and certificate of each (content,
// password) pair it opened, shared by reference. The pair is known by a
// keyed digest (a secret drawn per process): neither the password nor the
// file's bytes are kept. Other content, or another password, opens again; an
// entry is dropped after k_validade, and the least recently used one when
// k_max_entradas are held.

#include "dfe/crypto/openssl_ptr.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string_view>

namespace dfe::crypto {

class TCachePFX {
public:
  struct TPar {
    X509Ptr cert;
    PKeyPtr key;
  };

  static constexpr std::size_t k_max_entradas = 64;
  static constexpr std::chrono::minutes k_validade{30};

  static TCachePFX& Instancia();

  // The key and certificate of `dados` opened with `senha`. Failures: "Erro
  // ao ler informações do Certificado.\r\nProvavelmente a senha está errada"
  // (not PKCS#12, or wrong password; never remembered); a file without a key,
  // "...Falha ao localizar o Certificado com a Chave Privada.".
  TPar Abrir(std::string_view dados, std::string_view senha);

  // How many times PKCS#12 data was really opened (not found here), failures
  // included.
  std::size_t Decifrados() const;
  void Limpar();

private:
  using Chave = std::array<unsigned char, 32>;
  using Relogio = std::chrono::steady_clock;
  struct Entrada {
    Chave chave;
    X509Ptr cert;
    PKeyPtr key;
    Relogio::time_point guardado;
  };

  TCachePFX();
  Chave chave_de(std::string_view dados, std::string_view senha) const;

  std::array<unsigned char, 32> m_segredo{};
  mutable std::mutex m_mutex;
  std::list<Entrada> m_entradas; // most recently used first
  std::size_t m_decifrados = 0;
};

} // namespace dfe::crypto
