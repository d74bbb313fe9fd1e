#pragma once
// The dispatcher's output over HTTP: the fields as one flat JSON object.

#include "dispatcher/response.hpp"
#include "http/response.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace http {

// One JSON object on one line, every value a string, in field order. Keys are
// the names without accents (util::SemAcentos::ascii), lower-cased, blanks as "_". Escapes:
// \b \t \n \f \r, \" \/ \\, other characters below 32 or above 127 as \u
// with four lower-case hexadecimal digits ("ã" → \u00e3). Pure ASCII.
std::string BuildJson(const std::vector<dispatcher::TFieldResponse::Field>& fields);

class TJsonResponse : public dispatcher::TFieldResponse {
public:
  // Keeps `response` (not owned), which must outlive this object's Send calls.
  explicit TJsonResponse(TResponse& response);
  // As the contract says; besides, the JSON key of a field comes from the
  // name it was set under last ("xMotivo" then "XMOTIVO" gives the key of XMOTIVO).
  void SetValue(const std::string& name, const std::string& value) override;
  // Content type "application/json", status 500 when a field "Error" (any
  // case) exists, and the JSON of every field as the body text; the values
  // of "Error" and "xMotivo" show no absolute path (hide_server_paths).
  void Send() override;

private:
  TResponse& m_response;
  std::map<std::string, std::string> m_last_names; // case-folded name -> name as set last
};

} // namespace http
