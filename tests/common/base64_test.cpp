#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/base64.h"

namespace zov {
namespace {

TEST(Base64, StrictStandardAlphabet) {
  struct Case {
    const char* text;
    std::optional<std::string> decoded;
  } cases[] = {
      {"eyJhIjoxfQ==", std::string(R"({"a":1})")},
      {"eyJhIjoxfQ", std::string(R"({"a":1})")},
      {"QUJD", std::string("ABC")},
      {"", std::string()},
      {"eyJhIjoxfQ=", std::nullopt},     // incomplete fill
      {"eyJhIjox\nfQ==", std::nullopt},  // line break
      {"eyJh-Ijox", std::nullopt},       // URL alphabet
      {"QQ=A", std::nullopt},
      {"Q", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = decodeBase64(c.text);
    ASSERT_EQ(got.ok(), c.decoded.has_value()) << c.text;
    if (c.decoded) {
      EXPECT_EQ(*got, *c.decoded) << c.text;
    }
  }
}

}  // namespace
}  // namespace zov
