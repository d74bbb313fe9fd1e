#include "app/process_libraries.hpp"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <openssl/ssl.h>

#include <stdexcept>
#include <string>

namespace app {

ProcessLibraries::ProcessLibraries() {
  xmlInitParser();
  // Loads the system's OpenSSL configuration; the legacy provider for older
  // PKCS#12 files is loaded where certificates are opened.
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_CONFIG, nullptr);
  if (CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    throw std::runtime_error(std::string("curl_global_init: ") + curl_easy_strerror(rc));
}

ProcessLibraries::~ProcessLibraries() {
  curl_global_cleanup();
  xmlCleanupParser();
}

} // namespace app
