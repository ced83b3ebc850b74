#pragma once
// X protocol errors must not end the program. Xlib's default handler exits the process on any
// error (a window size X refuses, a window already gone), and GLFW 3.3 puts that default back
// after each of its own short uses of a handler (while it creates a window or a context). So
// the kit installs a handler that logs one line per error and goes on, and installs it again
// after GLFW had its turn. Without an X display this does nothing.
namespace ofX11Errors {

//! Makes the logging handler the current one (again). Cheap: call it after GLFW created
//! something and before requests that X may refuse.
void install();
//! X protocol errors logged so far.
int count();

} // namespace ofX11Errors
