// The window on the real engine: a click converts the bundled example into a
// ZOV video beside it, and a small SVGA file through the converter.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "common/json_util.h"
#include "common/log_util.h"
#include "common/temp_dir_util.h"
#include "common/work_area.h"
#include "support/media_support.h"
#include "support/test_support.h"
#include "ui/window_main.h"
#include "ui_test_support.h"

namespace zov::ui::test {
namespace {
namespace fs = std::filesystem;

// Three minutes, as a real encode may take longer than the 5 seconds waitFor allows by default.
constexpr int kConversionMs = 180000;

std::string dir() { return zov::test::makeScratchDir("no-display"); }

class WindowConversion : public WindowTest {
 protected:
  // Clicks the create button and processes events until the status shows one of the two end texts.
  // Waiting for the error text too lets a failed conversion end the wait at once instead of after
  // kConversionMs. False means an error or a timeout.
  bool convertedOk() {
    click(ui_->controls().createButton);
    const bool ended = waitFor([&] { return status() == "open output" || status() == "create error!"; }, kConversionMs);
    return ended && status() == "open output";
  }
  std::string log() const { return ui_->controls().logArea->toPlainText().toStdString(); }
};

TEST_F(WindowConversion, ExampleFramesBecomeAZovVideoBesideThem) {
  // The product goes into an output folder beside the input, so the example is copied out of the
  // source tree first.
  const std::string input = dir_ + "/orb";
  fs::copy(zov::test::sourceDir() + "/examples/orb", input);
  openWindow(true);
  ui_->controls().framesPathField->setText(QString::fromStdString(input));
  ASSERT_TRUE(convertedOk()) << log();
  const std::string product = dir_ + "/output/orb.mp4";
  const auto video = zov::test::probeVideo(product);
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.frames, 24);
  const auto config = JsonUtil::parseStrict(zov::test::topLevelBox(product, "zuxt"));
  // No fps is entered in this test; 25 is also what a record holds when no settings are stored.
  EXPECT_EQ(config["info"]["fps"], 25);
  // Comparing the whole list also proves that the folder was opened exactly once.
  EXPECT_EQ(desktop_->opened, std::vector<std::string>{dir_ + "/output/"});
  // Values are stored escaped, so this plain search works only while the scratch path holds no
  // escaped character such as a colon, an equals sign or a backslash.
  EXPECT_NE(zov::test::readFile(desktop_->settings).find("inputPngDirPath=" + input), std::string::npos);
  EXPECT_NE(log().find("[AnimTool]:"), std::string::npos);  // the engine's lines reach the log area
}

TEST_F(WindowConversion, SmallSvgaGoesThroughTheConverter) {
  const std::string input = dir_ + "/alarm_1x-json-zip.svga";
  fs::copy_file(zov::test::fixturePath("svga/alarm_1x-json-zip.svga"), input);
  openWindow(true);
  click(ui_->controls().radios[1]);
  ui_->svgaPanel().setPathText(input);
  ui_->controls().hdrCombo->setCurrentIndex(2);
  ASSERT_TRUE(convertedOk()) << log();
  // The product keeps the input's stem, alarm_1x-json-zip, and adds a suffix and its own
  // extension.
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/output/alarm_1x-json-zip_1.5.wymp4"));
  EXPECT_FALSE(fs::exists(TempDirUtil::zovRoot() + "/alarm_1x-json-zip"));  // work files cleaned
}

TEST_F(WindowConversion, ClosingDuringAConversionWaitsForItsDelivery) {
  const std::string input = dir_ + "/orb";
  fs::copy(zov::test::sourceDir() + "/examples/orb", input);
  openWindow(true);
  ui_->controls().framesPathField->setText(QString::fromStdString(input));
  // There is no wait after this click, so the window is closed while the conversion may still be
  // running.
  click(ui_->controls().createButton);
  ui_->close();
  ui_.reset();  // returns once the conversion has ended; later log lines only print
  // Checked straight after the reset without polling: the file can be there only if destroying the
  // window waited for the conversion.
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/output/orb.mp4"));
  // A log line after the window is gone must not reach its destroyed log area.
  LogUtil::logInfo("AnimTool", "after the window");
}

// The run folder still holds the PNG cache of a delivered conversion when the
// window ends; a clean end removes it, unless a failure marked it kept.
class WindowEnd : public WindowConversion, public testing::WithParamInterface<bool> {};

TEST_P(WindowEnd, RemovesTheRunFolderUnlessKept) {
  const bool kept = GetParam();
  const std::string input = dir_ + "/orb";
  fs::copy(zov::test::sourceDir() + "/examples/orb", input);
  openWindow(true);
  ui_->controls().framesPathField->setText(QString::fromStdString(input));
  ASSERT_TRUE(convertedOk()) << log();
  // The path is taken while the window lives, so that it can still be checked after endWindow has
  // run.
  const std::string run = WorkArea::runDir();
  // Without this check the Clean case would also pass if the folder had never been made.
  ASSERT_TRUE(fs::is_directory(run + "/zov_frames/orb"));
  // The mark has to be set before endWindow, which decides whether the folder is removed.
  if (kept) WorkArea::keep();
  // 7 is an arbitrary exit code; endWindow has to hand it back unchanged.
  EXPECT_EQ(endWindow(*ui_, 7), 7);
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/output/orb.mp4"));
  EXPECT_EQ(fs::exists(run), kept);
}

// testing::Bool() yields false and then true, so in the default order Clean runs before Kept has
// called WorkArea::keep().
INSTANTIATE_TEST_SUITE_P(Window, WindowEnd, testing::Bool(),
                         [](const auto& info) { return info.param ? "Kept" : "Clean"; });

// A TCP socket on 127.0.0.1 that takes connections and never answers; its
// port is that of X display number port - 6000.
struct SilentServer {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Stays 0 when a socket call in the constructor fails, which the tests catch by asserting a port
  // above 6000.
  int port = 0;
  SilentServer() {
    // The zeroed address leaves sin_port at 0, which makes the kernel choose a free port;
    // getsockname then tells which one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd); }
  std::string display() const { return "127.0.0.1:" + std::to_string(port - 6000); }
};

TEST(WindowStart, WithoutADisplayOneErrorLineAndExit255) {
  std::string refusing;
  {
    SilentServer closed;
    ASSERT_GT(closed.port, 6000);
    refusing = closed.display();  // nothing listens there once it is closed
  }
  // Three ways to have no display: the variable unset, a local display number without a server,
  // and a TCP port that refuses. The first entry is an option of env and the others are
  // assignments, so all fit the same place in the command.
  const std::pair<std::string, std::string> cases[] = {
      {"-u DISPLAY", "(DISPLAY is not set)"},
      {"DISPLAY=:997", "(DISPLAY is \":997\", which does not answer)"},
      {"DISPLAY=" + refusing, "(DISPLAY is \"" + refusing + "\", which does not answer)"}};
  for (const auto& [env, reason] : cases) {
    // The child inherits this process's environment, where QtEnvironment has set QT_QPA_PLATFORM
    // to offscreen. Unless that is removed, the program could open its window without a display.
    const auto run = zov::test::runShell("cd '" + dir() + "' && env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + env +
                                         " '" + zov::test::buildDir() + "/zovtool'");
    EXPECT_EQ(run.exitCode, 255) << env;
    EXPECT_EQ(run.output, std::string("ToolUI\tError:no display to open the window on ") + reason +
                              "; give arguments for the command line\n");
  }
}

TEST(WindowStart, AnUnusableWorkFolderIsReportedAndTheWindowStaysOpen) {
  const std::string home = dir(), tmp = home + "/tmp";
  fs::create_directories(tmp);
  // The link makes the work folder's path exist and lead to a real directory, so only a check for
  // the link itself can refuse it.
  fs::create_directory_symlink(home, tmp + "/zov");  // another user's folder is refused in the same way
  // timeout stops the program after 2 seconds and then exits with 124 itself; a program that ended
  // earlier would pass on its own code.
  const auto run = zov::test::runShell("cd '" + home + "' && TMPDIR='" + tmp +
                                       "' QT_QPA_PLATFORM=offscreen timeout 2 '" + zov::test::buildDir() + "/zovtool'");
  EXPECT_EQ(run.exitCode, 124) << run.output;  // still open when the time was up
  EXPECT_NE(run.output.find("[ToolUI]:Error:the work folder " + tmp + "/zov is a symbolic link; it is not used\n"),
            std::string::npos)
      << run.output;
}

TEST(WindowStart, AnXServerThatNeverAnswersCountsAsNone) {
  // The kernel completes connections for a listening socket even though accept is never called. A
  // client therefore connects and then waits for a reply that does not come.
  SilentServer silent;
  ASSERT_GT(silent.port, 6000);
  const char* before = std::getenv("DISPLAY");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  ::setenv("DISPLAY", silent.display().c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(xServerAnswers(std::chrono::milliseconds(300)));
  // The bound is loose next to the 300 ms limit, so that a busy machine does not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // An unset variable is unset again rather than left empty. The checks above are EXPECT, which go
  // on after a failure, so this line is still reached.
  before ? ::setenv("DISPLAY", saved.c_str(), 1) : ::unsetenv("DISPLAY");
}

}  // namespace
}  // namespace zov::ui::test
