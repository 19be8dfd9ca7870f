// The window's side of the process entry.
#pragma once

namespace zov::ui {

// Opens the window and returns the exit code once it has closed and every
// conversion still under way has ended. Without a display it prints one error
// line and returns 255.
int runWindow(int argc, char** argv);

// Whether a window system can be reached: a platform chosen in
// QT_QPA_PLATFORM, a Wayland display, or an X display named in the
// environment whose server answers (checked for local displays).
bool displayAvailable();

}  // namespace zov::ui
