// The simulator's key and CNPJ checks, numeric and alphanumeric.

#include "access_key.hpp"

#include <gtest/gtest.h>

namespace {

// Lower-case letters and a letter in the last two places are refused here, as is the valid
// alphanumeric CNPJ with its last digit changed.
TEST(SimAccessKey, AlphanumericEmitters) {
  EXPECT_TRUE(sim::is_valid_cnpj("12ABC34501DE35"));
  EXPECT_TRUE(sim::is_valid_cnpj("11222333000181"));
  EXPECT_FALSE(sim::is_valid_cnpj("12ABC34501DE36"));
  EXPECT_FALSE(sim::is_valid_cnpj("12abc34501de35"));
  EXPECT_FALSE(sim::is_valid_cnpj("12ABC34501DEA5"));
  // Each row differs from the first key only where its reason says, so each isolates one check; a
  // lower-case key and a letter past the emitter are reported as check-digit faults, not as
  // emitter faults.
  const struct {
    const char* why;
    const char* key;
    sim::KeyFault fault;
  } k_cases[] = {
      {"alphanumeric emitter", "43261212ABC34501DE35570010000012341123456784", sim::KeyFault::none},
      {"wrong key digit", "43261212ABC34501DE35570010000012341123456785", sim::KeyFault::check_digit},
      {"wrong CNPJ digits", "43261212ABC34501DE36570010000012341123456786", sim::KeyFault::emitter},
      {"letter outside the emitter", "43261212ABC34501DE355A0010000012341123456780", sim::KeyFault::check_digit},
      {"lower case", "43261212abc34501de35570010000012341123456784", sim::KeyFault::check_digit},
  };
  // SCOPED_TRACE tags any failure with the row's reason, and every row is checked against the same
  // "57,67" argument.
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(sim::check_access_key(c.key, "57,67"), c.fault);
  }
}

} // namespace
