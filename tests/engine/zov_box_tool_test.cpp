/*
 * Checks the wrapping of a configuration file into a single box: four bytes of big-endian size,
 * four bytes of type and then the payload unchanged. The tests read back the written file, the
 * returned path and the log line, for a good input and for a missing one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/zov_box_tool.h"
#include "support/log_recorder.h"
#include "support/test_support.h"

namespace zov {
namespace {

TEST(ZovBoxTool, WrapsTheConfigurationIntoOneBox) {
  const std::string dir = test::makeScratchDir("box");
  for (std::size_t length : {std::size_t(100), std::size_t(20000)}) {
    std::string payload;
    for (std::size_t i = 0; i < length; ++i) payload.push_back(char('a' + i % 26));
    test::writeFile(dir + "/zuxc.json", payload);
    test::LogRecorder::instance().clear();
    // The output folder is created when needed, and the second, longer payload replaces the box of
    // the first round.
    auto box = ZovBoxTool::writeBoxFile(dir + "/zuxc.json", dir + "/out/new/");
    EXPECT_EQ(test::LogRecorder::instance().lines(), std::vector<std::string>{"I ZovBoxTool success"});
    ASSERT_TRUE(box.ok());
    EXPECT_EQ(*box, dir + "/out/new/zuxc.bin");
    const std::string bytes = test::readFile(*box);
    ASSERT_EQ(bytes.size(), length + 8);
    // The casts to an unsigned byte keep values from 0x80 up from being sign-extended where char
    // is signed.
    const std::uint32_t size = std::uint32_t(std::uint8_t(bytes[0])) << 24 |
                               std::uint32_t(std::uint8_t(bytes[1])) << 16 |
                               std::uint32_t(std::uint8_t(bytes[2])) << 8 | std::uint8_t(bytes[3]);
    // The size includes the eight header bytes.
    EXPECT_EQ(size, length + 8);
    EXPECT_EQ(bytes.substr(4, 4), "zuxt");
    EXPECT_EQ(bytes.substr(8), payload);
  }
  // 20000 + 8 = 20008 is 0x4E28. The explicit length is needed because the text starts with zero
  // bytes, which would otherwise end it.
  EXPECT_EQ(test::readFile(dir + "/out/new/zuxc.bin").substr(0, 4), std::string("\x00\x00\x4e\x28", 4));
}

TEST(ZovBoxTool, MissingConfigurationGivesNoBox) {
  const std::string dir = test::makeScratchDir("box-missing");
  test::LogRecorder::instance().clear();
  auto box = ZovBoxTool::writeBoxFile(dir + "/zuxc.json", dir + "/");
  // The missing input is logged at information level, while the caller gets the failure through
  // the result.
  EXPECT_EQ(test::LogRecorder::instance().lines(), std::vector<std::string>{"I ZovBoxTool input file not exist"});
  ASSERT_FALSE(box.ok());
  EXPECT_EQ(box.error().text, "the box file was not written");
  EXPECT_FALSE(std::filesystem::exists(dir + "/zuxc.bin"));
}

}  // namespace
}  // namespace zov
