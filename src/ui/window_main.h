// The window's side of the process entry.
#pragma once

#include <chrono>

namespace zov::ui {

class ToolUI;

// Opens the window and returns the exit code once it has closed and every
// conversion still under way has ended. Without a display it prints one error
// line and returns 255. When the display goes away while the window is open,
// the tools are stopped, the work files removed and the process ends with 255.
int runWindow(int argc, char** argv);

// The end of a window session: waits for every conversion still under way,
// then removes this process's run folder unless it was kept. Returns code.
int endWindow(ToolUI& window, int code);

// Whether a window system can be reached: a platform chosen in
// QT_QPA_PLATFORM, a Wayland display, or an X display named in the
// environment whose server accepts this program within 10 seconds.
bool displayAvailable();

// Whether the X server named by DISPLAY (any host, with the user's
// authority) accepts a connection within timeout.
bool xServerAnswers(std::chrono::milliseconds timeout);

}  // namespace zov::ui
