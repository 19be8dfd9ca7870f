// The window's side of the process entry.
#pragma once

namespace zov::ui {

class ToolUI;

// Opens the window and returns the exit code once it has closed and every
// conversion still under way has ended. Without a display it prints one error
// line and returns 255.
int runWindow(int argc, char** argv);

// The end of a window session: waits for every conversion still under way,
// then removes this process's run folder unless it was kept. Returns code.
int endWindow(ToolUI& window, int code);

// Whether a window system can be reached: a platform chosen in
// QT_QPA_PLATFORM, a Wayland display, or an X display named in the
// environment whose server answers (checked for local displays).
bool displayAvailable();

}  // namespace zov::ui
