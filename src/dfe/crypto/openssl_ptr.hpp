#pragma once
// Owning aliases for OpenSSL (and libp11) handles. Nobody calls an OpenSSL
// free function outside this header.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace dfe::crypto {

template <auto Free>
struct FreeWith {
  template <class T> void operator()(T* p) const noexcept { Free(p); }
};
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

// OPENSSL_free is a macro; stacks are freed together with their elements.
struct OpenSslFree {
  void operator()(void* p) const noexcept { OPENSSL_free(p); }
};
struct X509StackFree {
  void operator()(STACK_OF(X509) * s) const noexcept { sk_X509_pop_free(s, X509_free); }
};
struct GeneralNamesFree {
  void operator()(GENERAL_NAMES* s) const noexcept { GENERAL_NAMES_free(s); }
};

using X509Ptr = Owned<X509, X509_free>;
using PKeyPtr = Owned<EVP_PKEY, EVP_PKEY_free>;
using PKcs12Ptr = Owned<PKCS12, PKCS12_free>;
using BioPtr = Owned<BIO, BIO_free_all>;
using MdCtxPtr = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using PKeyCtxPtr = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdPtr = Owned<EVP_MD, EVP_MD_free>;
using MacPtr = Owned<EVP_MAC, EVP_MAC_free>;
using MacCtxPtr = Owned<EVP_MAC_CTX, EVP_MAC_CTX_free>;
using ProviderPtr = Owned<OSSL_PROVIDER, OSSL_PROVIDER_unload>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), X509StackFree>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, GeneralNamesFree>;
using OpenSslBytesPtr = std::unique_ptr<unsigned char, OpenSslFree>;
using OpenSslCharPtr = std::unique_ptr<char, OpenSslFree>;

// Takes one more reference to `p` and owns it.
inline X509Ptr share(X509* p) {
  if (p) X509_up_ref(p);
  return X509Ptr{p};
}
inline PKeyPtr share(EVP_PKEY* p) {
  if (p) EVP_PKEY_up_ref(p);
  return PKeyPtr{p};
}

} // namespace dfe::crypto
