// Helper of the window smoke run: renders the window offscreen in a given
// state, grabs the real window from the X display, compares two pictures and
// looks for a colour in one.
//   window_smoke_tool render SETTINGS_FILE TYPE OUT.png [FOCUS_WIDGET]   (QT_QPA_PLATFORM=offscreen)
//   window_smoke_tool locate SETTINGS_FILE TYPE WIDGET    prints the widget's centre in the window
//   window_smoke_tool grab WINDOW_ID OUT.png               (on the display)
//   window_smoke_tool compare A.png B.png
//   window_smoke_tool has-colour IMAGE.png R G B
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>

#include "ui/desktop.h"
#include "ui/engine_starter.h"
#include "ui/tool_ui.h"

namespace {

// Desktop without dialogs or side effects: alerts vanish, both choosers answer as if nothing was
// picked, and the system name is "linux" whatever the host is. The settings path is the file named
// on the command line, so that file decides what the window loads.
class StillDesktop : public zov::ui::Desktop {
 public:
  explicit StillDesktop(std::string settings) : settings_(std::move(settings)) {}
  void showAlert(const std::string&, const std::string&) override {}
  std::optional<std::string> chooseFile(QWidget*, const std::string&) override { return std::nullopt; }
  std::optional<std::string> chooseFolder(QWidget*, const std::string&) override { return std::nullopt; }
  void openFolder(const std::string&, OpenFailed) override {}
  std::string osName() override { return "linux"; }
  std::string settingsPath() override { return settings_; }

 private:
  std::string settings_;
};

// Drops the record and the listener without calling either, so no conversion starts and no
// progress arrives to change the picture.
class NoEngine : public zov::ui::EngineStarter {
 public:
  void start(std::shared_ptr<zov::CommonArg>, std::shared_ptr<zov::ConvertListener>) override {}
  void waitAll() override {}
};

// A fresh window in the state the real one reaches by clicks: the type selected, focus on the clicked widget.
std::unique_ptr<zov::ui::ToolUI> openWindow(const std::string& settings, int type, const std::string& focus) {
  auto ui = std::make_unique<zov::ui::ToolUI>(
      zov::ui::WindowSeams{std::make_shared<NoEngine>(), std::make_shared<StillDesktop>(settings)});
  ui->start();
  ui->activateWindow();
  // Keyboard focus takes effect in an active window, so activation has to come before setFocus
  // below. If it does not happen within Qt's timeout the caller gets null and must check for it.
  if (!QTest::qWaitForWindowActive(ui.get())) return nullptr;
  ui->selectType(type);
  // A name that matches no widget is passed over silently, and the picture then simply shows the
  // focus where it was.
  if (!focus.empty())
    if (auto* widget = ui->findChild<QWidget*>(QString::fromStdString(focus))) widget->setFocus(Qt::MouseFocusReason);
  // qWait keeps the event loop running, so pending layout and paint events are handled before the
  // caller takes its picture; a plain sleep would leave them queued.
  QTest::qWait(200);
  return ui;
}

int render(const std::string& settings, int type, const std::string& out, const std::string& focus) {
  auto ui = openWindow(settings, type, focus);
  if (!ui) return 2;
  // RGB32 has no alpha, so pictures saved here and by grab can be compared by colour alone. The
  // exit code is 0 when saved and 2 otherwise.
  return ui->grab().toImage().convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(out)) ? 0 : 2;
}

int locate(const std::string& settings, int type, const std::string& name) {
  auto ui = openWindow(settings, type, "");
  // A window that did not open and a widget that was not found both end up as null here and share
  // exit code 2.
  QWidget* widget = ui ? ui->findChild<QWidget*>(QString::fromStdString(name)) : nullptr;
  if (!widget) return 2;
  // The point is relative to the window's top left corner, so a caller that clicks on the screen
  // must add the window's position.
  const QPoint centre = widget->mapTo(ui.get(), widget->rect().center());
  std::printf("%d %d\n", centre.x(), centre.y());
  return 0;
}

int grab(const std::string& id, const std::string& out) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 2;
  // The id is decimal text, since stoull reads base 10 by default. If the grab yields nothing the
  // image is null, its save fails and the result is 2.
  QImage image = screen->grabWindow(static_cast<WId>(std::stoull(id))).toImage();
  return image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(out)) ? 0 : 2;
}

// Exit codes: 0 for equal pictures, 1 for different ones, 2 when either cannot be read, so a
// missing file is not taken for a difference.
int compare(const std::string& a, const std::string& b) {
  QImage first(QString::fromStdString(a)), second(QString::fromStdString(b));
  if (first.isNull() || second.isNull()) return 2;
  // Sizes are settled first because the loop below runs over the first picture's bounds, and
  // reading a pixel outside the second would be invalid.
  if (first.size() != second.size()) {
    std::printf("sizes differ: %dx%d and %dx%d\n", first.width(), first.height(), second.width(), second.height());
    return 1;
  }
  first = first.convertToFormat(QImage::Format_RGB32);
  second = second.convertToFormat(QImage::Format_RGB32);
  long differing = 0;
  for (int y = 0; y < first.height(); ++y)
    for (int x = 0; x < first.width(); ++x) differing += first.pixel(x, y) != second.pixel(x, y);
  std::printf("%ld pixels differ\n", differing);
  return differing == 0 ? 0 : 1;
}

int hasColour(const std::string& path, int r, int g, int b) {
  QImage image(QString::fromStdString(path));
  if (image.isNull()) return 2;
  const QRgb wanted = qRgb(r, g, b);
  // The mask drops the alpha byte on both sides, as qRgb sets it to FF while the image may hold
  // another value. One matching pixel anywhere is enough for exit code 0.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) return 0;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // These two commands work on QImage alone and run before the application object exists, so they
  // need no display.
  if (command == "compare" && argc == 4) return compare(argv[2], argv[3]);
  if (command == "has-colour" && argc == 6)
    return hasColour(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
  // Widgets and screens need this object first. QApplication takes argc by reference and removes
  // options meant for Qt, so the counts below see what remains.
  QApplication app(argc, argv);
  if (command == "render" && (argc == 5 || argc == 6))
    return render(argv[2], std::stoi(argv[3]), argv[4], argc == 6 ? argv[5] : "");
  if (command == "locate" && argc == 5) return locate(argv[2], std::stoi(argv[3]), argv[4]);
  if (command == "grab" && argc == 4) return grab(argv[2], argv[3]);
  std::fprintf(stderr, "usage: window_smoke_tool render|grab|compare|has-colour ...\n");
  return 2;
}
