// Effect descriptions: an emitter number that does not fit its field (a byte of -1 or 1e30, a
// count past 32 bits) is refused with its line instead of wrapping into the file.
#include <gtest/gtest.h>

#include <string>

#include "tools/effect_writer.h"

namespace {

TEST(effect_desc, emitter_numbers_outside_their_fields_are_refused_with_the_line) {
  for (const char* value : {"-1", "1e30", "256"}) {
    SCOPED_TRACE(value);
    const std::string text = std::string("<effect><emitter><name>spark</name>\n<lifetime_variance_enabled>") + value +
                             "</lifetime_variance_enabled></emitter></effect>";
    effect_desc desc;
    std::string error;
    EXPECT_FALSE(effect_desc_read_text(text.c_str(), "", &desc, &error));
    EXPECT_NE(error.find("lifetime_variance_enabled"), std::string::npos) << error;
    EXPECT_NE(error.find("out of the field's range"), std::string::npos) << error;
  }
  effect_desc desc;
  std::string error;
  EXPECT_TRUE(effect_desc_read_text(
      "<effect><emitter><name>spark</name><lifetime_variance_enabled>1</lifetime_variance_enabled></emitter></effect>",
      "", &desc, &error))
      << error;
}

}  // namespace
