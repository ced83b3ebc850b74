#pragma once
// testApp: the application object. It owns the mapping renderer, the live-input receiver, the
// GUI panel and the panel's host container, wires them together once in setup, and on every
// pass of the kit's loop receives the sender's frame, keeps the renderer's input current, runs
// the renderer's frame step and draws the main window's container tree. Keys reach the renderer
// first, then the application's own: space (sender list), L (read the sender name), M (Monitor
// Mode), S (write the sender name), F1 (show or hide the panel), Esc (close the main window,
// which ends the program; while "Lock Hotkey" is on it closes nothing and says so).
//
// Monitor Mode (testAppMonitor.cpp): while the renderer's "Monitor Mode" is on, a borderless
// output window covers every monitor but the primary one and holds the renderer; the main
// window shows a scaled preview of the desktop with the panel over it and re-sends the mouse
// events the panel did not take to the output window, mapped into output coordinates. The
// output window only shows: it never takes the focus when it opens, and what is typed or
// clicked in it is handled with the main window current (its command window).
//
// Everything runs on the thread that owns the GL contexts; listeners use order 200.
#include <memory>
#include <vector>

#include "SpoutLib_Receiver.h"
#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"
#include "ofWindowSettings.h"
#include "ofMatrix4x4.h"
#include "ofRectangle.h"
#include "ofxQZPanel.h"
#include "qzHomoRendererUI.h"
#include "qzPanelUI.h"
#include "qzTextureSet.h"

//! The input textures the quads show: the placeholder image from set-up on, then the latest
//! received texture. Process-wide; the renderer holds only copies of it.
extern qzTextureSet inputTextures;

class testApp : public ofBaseApp {
public:
    //! The placeholder image, relative to the data folder.
    static constexpr const char* PLACEHOLDER_IMAGE = "image/clr_fk_brd.png";
    //! The sender-name file, relative to the data folder.
    static constexpr const char* SPOUT_SETTINGS_PATH = "settings/spout_settings.xml";
    //! The main window's title.
    static constexpr const char* WINDOW_TITLE = "qzmapper";

    //! The main window the entry function creates: 1280 x 960, windowed, titled; the rest the
    //! kit's defaults.
    static ofGLFWWindowSettings mainWindowSettings();

    testApp() = default;
    //! Detaches the renderer and the panel host from the frames holding them, removes the
    //! listeners it left on the windows and the frame, so nothing points back at a dead app,
    //! and gives Esc back to the kit.
    ~testApp() override;

    //! Once, before the first update: builds and wires the objects, reads both settings files,
    //! measures the monitors, takes Esc over from the kit.
    void setup() override;
    //! Per pass: receive, swap in a new texture, renderer frame step, Monitor Mode window.
    void update() override;
    //! Per pass: the preview in Monitor Mode, then the main window's tree.
    void draw() override;
    //! Prints a line, hands the key to the renderer, then acts on the application's keys.
    void keyPressed(int key) override;
    using ofBaseApp::keyPressed;

    //! Reads the sender name and replaces the receiver (always a new, unconnected one).
    void loadSpoutSettings();
    //! Writes the current receiver's name; the "settings" folder must exist already.
    void saveSpoutSettings();

    // --- Monitor Mode (testAppMonitor.cpp) ---

    //! Integer bounding box of `monitorRects`, with or without the primary monitor; all zero
    //! when that selects no monitor.
    ofRectangle monitorBounds(bool includePrimary) const;
    //! `previewMatrix` for a main window of this size: the desktop with a 25-pixel margin,
    //! uniformly scaled, its centre on the window's centre.
    void updatePreviewMatrix(float width, float height);
    //! A main-window mouse record in output-window coordinates (through the preview).
    ofMouseEventArgs mapToOutput(const ofMouseEventArgs& args) const;
    //! The main window's frame was resized: the preview follows.
    void onContainerResized(qzResizedEventArgs& args);
    //! The main window closes: the output window closes with it.
    void onMainWindowExit(ofEventArgs& args);
    //! The output window closes from outside: Monitor Mode is switched off (through its
    //! setter) and left at once, and the window is not used again.
    void onOutputWindowExit(ofEventArgs& args);
    //! Draws the output window's tree (the renderer).
    void onOutputWindowDraw(ofEventArgs& args);
    //! Whether the main window's frame gave this main-window mouse event to the panel host.
    bool takenByPanel(const ofMouseEventArgs& args) const;
    //! Re-send a main-window mouse event the panel did not take, mapped, as the output window's
    //! same event.
    void forwardMousePressed(ofMouseEventArgs& args);
    void forwardMouseReleased(ofMouseEventArgs& args);
    void forwardMouseDragged(ofMouseEventArgs& args);
    void forwardMouseScrolled(ofMouseEventArgs& args);
    void forwardMouseMoved(ofMouseEventArgs& args);
    void forwardMouseExited(ofMouseEventArgs& args);
    void forwardMouseEntered(ofMouseEventArgs& args);

    std::shared_ptr<qzHomoRendererUI> renderer;    //!< the mapping renderer
    std::shared_ptr<SpoutLib::Receiver> receiver;  //!< the live input; replaced by every read
    std::shared_ptr<ofxQZPanel> panel;             //!< the panel over the renderer's parameters
    std::shared_ptr<qzPanelUI> panelUI;            //!< the panel's host container
    std::shared_ptr<ofAppBaseWindow> mainWindow;   //!< taken in setup
    std::shared_ptr<ofAppBaseWindow> outputWindow; //!< set exactly while the output window is open
    int primaryMonitorIndex = 0;                   //!< GLFW's primary in monitorRects; 0 if none matched
    ofRectangle desktopBounds;                     //!< bounding box of every monitor
    ofRectangle outputBounds;                      //!< of every monitor but the primary: the output window
    std::vector<ofRectangle> monitorRects;         //!< position and video-mode size, in GLFW's order
    ofMatrix4x4 previewMatrix;                     //!< desktop to main-window coordinates

private:
    //! Reads the monitors once, at set-up.
    void measureMonitors();
    //! Opens the output window and moves the renderer into it; refuses Monitor Mode when there
    //! is no monitor besides the primary or no window can be made.
    void openOutputWindow();
    //! Switches "Monitor Mode" off through its setter and prints one line saying why.
    void refuseMonitorMode(const char* why);
    //! Puts the renderer and the panel host where the mode wants them: without the output window
    //! the renderer, then the panel host, in the main window; with it the panel host alone and
    //! shown in the main window and the renderer in the output window. Each window's frame is
    //! filled with that window current, so the renderer's buffer is made in its context.
    void placeViews();
    //! Closes it and puts the renderer and the panel host back into the main window.
    void closeOutputWindow();
    //! Lets go of the output window: its listeners, its frame (deleted), the forwarders; asks it
    //! to close. The renderer is left detached.
    void dropOutputWindow();
    //! The desktop preview in the main window.
    void drawPreview();
    //! Adds or removes the seven forwarders on the main window's mouse events, in their order.
    void listenForwarders(bool on);
    //! Adds or removes the output window's key, draw and exit listeners.
    void listenOutputWindow(const std::shared_ptr<ofAppBaseWindow>& window, bool on);

    bool escapeQuitsBefore = true; //!< the kit's Esc setting before setup, given back at the end
};
