// Runs the built zovtool the way a user does: from a scratch folder that
// holds "mac/", with a JSON command file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace zov {

class ZovtoolRun : public testing::Test {
 protected:
  void SetUp() override {
    work_ = test::makeScratchDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directory_symlink(test::buildDir() + "/mac", work_ + "/mac");
  }

  test::CommandResult zovtool(const std::string& args) {
    return test::runShell("cd '" + work_ + "' && '" + test::buildDir() + "/zovtool' " + args);
  }

  test::CommandResult convert(const std::string& json, const std::string& extra = "-outputDir out/") {
    test::writeFile(work_ + "/cmd.json", json);
    return zovtool("-configPath cmd.json " + extra);
  }

  std::string work_;
};

}  // namespace zov
