#pragma once
// Starting the program and the free window functions. The window functions address the main
// loop's current window (the one whose pass or callback is running) and do nothing, or
// answer 0, when there is none.
#include <cstdint>
#include <memory>

#include "ofAppBaseWindow.h"
#include "ofEvents.h"
#include "ofMainLoop.h"
#include "ofWindowSettings.h"

class ofBaseApp;

//! The process's main loop.
std::shared_ptr<ofMainLoop> ofGetMainLoop();
//! Creates a window (hidden until the loop's first pass over it).
std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings);
//! Binds the app to the window's events at the app's priority (OF_EVENT_ORDER_APP).
void ofRunApp(const std::shared_ptr<ofAppBaseWindow>& window, const std::shared_ptr<ofBaseApp>& app);
//! Runs the loop until every window has closed; returns 0.
int ofRunMainLoop();
//! The current window's events.
ofCoreEvents& ofEvents();

int ofGetWidth();
int ofGetHeight();
int ofGetWindowPositionX();
int ofGetWindowPositionY();
void ofSetWindowPosition(int x, int y);
void ofSetWindowShape(int width, int height);
void ofSetWindowTitle(const std::string& title);
void ofSetFullscreen(bool fullscreen);
void ofToggleFullscreen();
void ofHideCursor();
void ofShowCursor();
void ofSetVerticalSync(bool sync);
//! Whether an Esc press closes the window it was handled in (on by default; see ofAppGLFWWindow).
void ofSetEscapeQuitsApp(bool quits);
bool ofGetEscapeQuitsApp();
//! Whether the current window's draw pass starts from a cleared back buffer (colour opaque
//! black, depth); on by default, per window. Off, the draw must write every pixel itself.
void ofSetBackgroundAuto(bool clears);
bool ofGetBackgroundAuto();
//! Limits the loop to `fps` passes per second; 0 or less is unlimited.
void ofSetFrameRate(int fps);
//! The measured, smoothed passes per second.
float ofGetFrameRate();
uint64_t ofGetFrameNum();
//! Whether a key (kit code; -1 any key) is held in any window. Modifier codes OF_KEY_ALT,
//! OF_KEY_CONTROL and OF_KEY_SHIFT stand for either side.
bool ofGetKeyPressed(int key = -1);
//! Whether a mouse button (-1 any) is held in any window.
bool ofGetMousePressed(int button = -1);
