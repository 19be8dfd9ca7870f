/*
 * Runs decodeBase64 over two tables, one that pairs texts with their decoded bytes or a refusal,
 * and one that pins the exact error wording for refused texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/base64.h"

namespace zov {
namespace {

TEST(Base64, StrictStandardAlphabet) {
  struct Case {
    const char* text;
    // nullopt stands for a refusal and is distinct from the empty string, which is the valid
    // result for empty text.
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

TEST(Base64, SaysWhatIsWrong) {
  // Positions count from 0 in the raw text: the line break behind the eight characters of eyJhIjox
  // is reported at 8, and as a hex code.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"{\"a\":1}=", "Illegal base64 character '{' at 0"},  // JSON given where Base64 was expected
      {"*Q=", "Illegal base64 character '*' at 0"},
      {"eyJhIjox\nfQ==", "Illegal base64 character 0x0a at 8"},
      {"eyJhIjoxfQ=", "Input byte array has an incorrect ending"},
      {"Q", "Last unit does not have enough valid bits"},
  };
  for (const auto& c : cases) {
    const auto got = decodeBase64(c.text);
    ASSERT_FALSE(got.ok()) << c.text;
    EXPECT_EQ(got.error().text, c.error) << c.text;
  }
}

}  // namespace
}  // namespace zov
