#pragma once
// The output contract of every command, and the ordered field list that both
// front ends (console lines, JSON object) build on.

#include "util/datetime.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dispatcher {

class IResponse {
public:
  virtual ~IResponse() = default;
  // Sets field `name` to `value`. A new name goes to the end; an existing one
  // (compared without regard to case) keeps its place and takes the value; an
  // empty value removes the field.
  virtual void SetValue(const std::string& name, const std::string& value) = 0;
  // SetValue with the decimal text of `value`.
  virtual void SetInteger(const std::string& name, std::int32_t value) = 0;
  // SetValue with "dd/mm/yyyy hh:nn:ss", the date alone at midnight.
  virtual void SetDateTime(const std::string& name, util::TDateTime value) = 0;
  // Emits every field, in order, in the front end's format.
  virtual void Send() = 0;
};

using IResponsePtr = std::shared_ptr<IResponse>;

// IResponse with the field semantics built in; front ends implement Send.
class TFieldResponse : public IResponse {
public:
  using Field = std::pair<std::string, std::string>;

  void SetValue(const std::string& name, const std::string& value) override;
  void SetInteger(const std::string& name, std::int32_t value) override;
  void SetDateTime(const std::string& name, util::TDateTime value) override;

  const std::vector<Field>& Fields() const { return m_fields; }
  // The value of `name`, empty when absent.
  std::string GetValue(const std::string& name) const;
  bool Has(const std::string& name) const;

private:
  std::vector<Field> m_fields;
};

} // namespace dispatcher
