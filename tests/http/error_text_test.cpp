/*
 * Checks hide_server_paths, which rewrites the absolute filesystem paths in an error text given
 * the working folder. Paths under that folder become relative and other paths keep only their last
 * name, while URLs, route paths, dates and slash-separated words stay as written.
 */
#include "http/error_text.hpp"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(ErrorText, AbsolutePathsAreShortened) {
  const struct {
    const char* why;
    const char* text;
    const char* shown;
  } k_cases[] = {
      {"inside the working folder: relative", "Arquivo /srv/app/xml/0001/a.xml não encontrado",
       "Arquivo xml/0001/a.xml não encontrado"},
      {"quoted, with a trailing colon", "filesystem error: \"/srv/app/xml/AAAA\": File name too long",
       "filesystem error: \"xml/AAAA\": File name too long"},
      {"elsewhere: the last name", "falha ao ler /etc/ssl/certs/ca.pem.", "falha ao ler ca.pem."},
      {"a folder", "[/opt/sefaz/bin/pdf/]", "[pdf]"},
      {"addresses stay", "https://sefaz.example/ws/CTeStatus falhou",
       "https://sefaz.example/ws/CTeStatus falhou"},
      {"route paths and dates stay", "GET /stop 12/05/2024 CNPJ/CPF",
       "GET /stop 12/05/2024 CNPJ/CPF"},
      {"the working folder itself: its last name", "/srv/app", "app"},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    // The second argument is the working folder. A surrounding quote or bracket stays around the
    // shortened name, and a trailing slash is dropped: "[/opt/sefaz/bin/pdf/]" becomes "[pdf]".
    EXPECT_EQ(hide_server_paths(c.text, "/srv/app"), c.shown);
  }
}

} // namespace
} // namespace http
