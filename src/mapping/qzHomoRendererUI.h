#pragma once
// The top-level mapping view: a full-window container whose children are the quads. It owns the
// quads and knows the current one, exposes every operator setting as the parameter tree
// "Seamless Settings", turns parameter changes into actions on the quads and the window, draws
// the quads into its own output frame buffer, lays them out, hands them their textures, reads
// the mapping hot keys, and loads and saves the mapping file.
//
// Full-screen, the window's place and size, the cursor and V Sync. act on the one window it is
// given at construction, its managed window, whichever window is current when they run (a key
// typed in another window, a draw listener, a test). The kit's command window is another thing:
// the window a show-only window's input is handled in.
//
// Parameter listeners rely on the kit's semantics: a set raises the change event every time,
// also for an unchanged value, and a set inside that parameter's own event only stores. So a
// listener can switch its own toggle ("Add", "Remove") off, and setting a parameter from code
// runs its listener at once. Every listener uses order 200 and is removed by the destructor.
//
// Sources: qzHomoRendererUI.cpp (tree, listeners, sync), qzHomoRendererFrame.cpp (frame step,
// quad list, layout), qzHomoRendererKeys.cpp (hot keys), qzHomoRendererFile.cpp (mapping file).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ofAppBaseWindow.h"
#include "ofEvent.h"
#include "ofFbo.h"
#include "ofParameter.h"
#include "ofParameterGroup.h"
#include "ofRectangle.h"
#include "ofxEnum.h"
#include "ofxXmlSettings.h"
#include "qzFullContainer.h"
#include "qzHomoOverlap.h"
#include "qzHomoUI.h"
#include "qzMappingLimits.h"
#include "qzOutputBuffer.h"
#include "qzTextureSet.h"

class qzHomoRendererUI : public qzFullContainer {
public:
    using Border = ofxEnum<qzHomoOverlap::BorderType>;

    //! The mapping file every key and the application use, relative to the data folder.
    static constexpr const char* SETTINGS_PATH = "settings/homo_setting.xml";
    //! Builds the tree, creates rows x cols quads (none for a product below 1, at most
    //! qzMappingLimits::MAX_HOMOS), lays them out, applies "V Sync." and "Target FPS" and
    //! attaches every listener. `managed` is the window it manages for good, its rectangle
    //! the first window rectangle; without one the window operations do nothing.
    qzHomoRendererUI(int rows, int cols, const std::shared_ptr<ofAppBaseWindow>& managed = nullptr);
    //! Deletes every quad and removes every listener from the parameters and its own events.
    ~qzHomoRendererUI() override;

    //! The root group "Seamless Settings".
    ofParameterGroup& getParameters() { return parameters; }
    //! The output frame buffer's texture: what render last showed. When render last drew the
    //! quads in place, the buffer is filled first (in its own GL context; in another one it
    //! is left as it is). Asking changes no later frame's path: see setOutputRead.
    ofTexture& getTexture();
    //! Whether someone (the Monitor Mode preview) reads the output buffer every frame: while on,
    //! a render in the buffer's own GL context never draws the quads in place, so the buffer
    //! holds the frame shown; another context cannot fill it and still draws in place there.
    void setOutputRead(bool on) { output.setRead(on); }
    //! Test switch: while on, every render in the buffer's own GL context draws every quad afresh
    //! into the output buffer (never keeps it, never draws in place) and shows it as usual; in
    //! another context, which cannot fill the buffer, the quads are drawn in place.
    void setFullRedraw(bool on) { output.setFullRedraw(on); }
    //! Brings every quad's display state and the GUI parameters in line with the current quad.
    void syncParameters();
    //! Gives every quad its selected state and handle and texture visibility.
    void applyDisplayFlags();
    //! A non-serialisable string parameter named `key` holding `action`.
    static std::shared_ptr<ofParameter<std::string>> makeHotKey(const std::string& key,
                                                                const std::string& action);

    // --- frame step and quad list (qzHomoRendererFrame.cpp) ---

    //! Per frame: "Current FPS", the window rectangle, a pending full-screen change, the texture
    //! hand-out, then every quad's refresh. Drops a frame plan no render followed.
    void refresh();
    //! The frame step: draws the quads into the output frame buffer (cleared to opaque black,
    //! its alpha held at 1), then shows it at the origin, by a frame buffer copy where a 1:1 draw
    //! would write its texels unchanged. Draws nothing before the first non-zero resize; a
    //! buffer the frame memory budget refused is never shown: the quads are drawn in place
    //! where that gives the buffer's pixels, else nothing is drawn. A frame in which no quad's
    //! picture can have changed (the same picture versions in the same order, each quad with the
    //! same visibility, place and size, no handles shown, no change to the quad list or the
    //! buffer since) keeps the buffer's content and only shows it. A frame whose picture changed
    //! draws the quads in place over opaque black instead, when the buffer would be shown 1:1 as
    //! it is and no one reads it every frame; the next frame without a change fills the buffer
    //! (see qzOutputBuffer). Follows the plan planFrame made for this frame, else plans here.
    void render() override;
    //! The frame's plan, made once, before the tree draws: how render, reached now through the
    //! container tree (the current matrices, viewport and GL state, each container's transform
    //! down to this one, drawn in white), will draw, and whether it writes opaque colour into
    //! every pixel of the viewport (then the window needs no clear before it). The next render
    //! in this context follows it; a renderer the tree does not draw (hidden, of no size) gets
    //! an empty plan, covering nothing.
    const qzOutputBuffer::Plan& planFrame();
    //! planFrame's answer: whether the window may be left uncleared.
    bool coversViewport() { return planFrame().coversViewport; }
    //! Takes a deep copy of the set; every quad lets go of its old texture at once and gets its
    //! new one at the next refresh.
    void setTextures(const qzTextureSet& textures);
    //! Creates a quad, listens to it, appends and attaches it; neither laid out nor current.
    qzHomoUI* addHomo();
    //! Deletes every quad; no current quad afterwards.
    void clearHomos();
    //! The next quad in creation order becomes current, cyclically.
    void nextHomo();
    //! Lays every quad out on a near-square grid with default settings; the first is current.
    void resetSetting();
    //! The "Current FPS" readout of a frame rate: rounded half up, within the int range.
    static int frameRateReadout(float fps);
    //! Control points over all quads (what qzMappingLimits::MAX_POINTS bounds).
    long long countPoints() const;

    // --- hot keys (qzHomoRendererKeys.cpp) ---

    //! One key press (kit key code). With "Lock Hotkey" on it only saves the mapping file.
    void keyPressed(int key);
    //! Arrow step in pixels: 0.1 with Control held, else 10 with Shift, else 1.
    static float getArrowStep();
    //! The current quad's split (h, v); refused with a log line beyond qzMappingLimits.
    void splitCurrentHomo(bool horizontal);

    // --- mapping file (qzHomoRendererFile.cpp) ---

    //! Writes the view options, the window rectangle and every quad; creates the folder.
    void saveSetting(const std::string& path);
    //! Reads a mapping file; a missing or malformed one changes nothing.
    void loadSetting(const std::string& path);
    //! The least window size a file may restore (the panel must fit); a smaller saved size is
    //! raised to it, with a line.
    void setMinimumWindowSize(ofVec2f size) { minimumWindowSize = size; }

    // --- state for the hot keys, the file and the application ---

    const std::vector<qzHomoUI*>& getHomos() const { return homos; }
    qzHomoUI* getCurrentHomo() const { return currentHomo; }
    const ofRectangle& getWindowRect() const { return windowRect; }
    const std::vector<float>& getSliderValues() const { return sliderValues; }
    bool isFullscreenDirty() const { return fullscreenDirty; }
    bool isTexturesDirty() const { return texturesDirty; }
    //! The output buffer (its size and format); getTexture gives its current picture.
    const ofFbo& getFbo() const { return output.getFbo(); }

    ofEvent<qzMouseEventArgs> texPressed;  //!< a quad's texPressed, raised again by the renderer
    ofEvent<qzMouseEventArgs> texDragged;  //!< the same for texDragged
    ofEvent<qzMouseEventArgs> texReleased; //!< the same for texReleased

    bool showCurrentOnly = false;  //!< only the current quad is drawn and may show handles (o)
    bool textureVisible = true;    //!< the quads draw their warped texture (t)
    bool ctrlRectsVisible = false; //!< the quads show their handles (c)

    ofParameterGroup parameters;      //!< "Seamless Settings"
    ofParameterGroup roiOverlayGroup; //!< "ROI & Overlay"
    ofParameterGroup colorKeyGroup;   //!< "Color Key"
    ofParameterGroup hotKeyGroup;     //!< "Hot Keys"

    ofParameter<bool> monitorMode;             //!< "Monitor Mode", read by the application
    ofParameter<bool> lockHotkey;              //!< "Lock Hotkey": keys only save the file
    ofParameter<bool> multiwindowFullscreen;   //!< "Miltiwindow Fullscreen"
    ofParameter<bool> fullscreen;              //!< "Fullscreen", applied at the next frame step
    ofParameter<bool> hideCursor;              //!< "Hide Cursor", in full-screen only
    ofParameter<bool> vSync;                   //!< "V Sync."
    ofParameter<bool> flipY;                   //!< "Flip Y" of every quad's seamless unit
    ofParameter<int> targetFPS;                //!< "Target FPS", 0..120
    ofParameter<int> currentFPS;               //!< "Current FPS", written every frame
    ofParameter<bool> add;                     //!< "Add": on only while its listener runs
    ofParameter<bool> remove;                  //!< "Remove": stays on when there was no quad
    ofParameter<ofRectangle> roi;              //!< "ROI" of the current quad
    ofParameter<float> halfLeftOverlap;        //!< "Half Left Overlap", half the full width
    ofParameter<float> halfRightOverlap;       //!< "Half Right Overlap"
    ofParameter<float> halfTopOverlap;         //!< "Half Top Overlap"
    ofParameter<float> halfBottomOverlap;      //!< "Half Bottom Overlap"
    ofParameter<Border> border;                //!< "Border" whose keys the sliders edit
    ofParameter<bool> globalApplying;          //!< "Global Applying": keys go to every quad
    std::vector<ofParameter<float>> colorKeys; //!< "Color Key 1" .. "5"
    std::vector<std::shared_ptr<ofParameter<std::string>>> hotKeys; //!< the "Hot Keys" list

private:
    // The key of the frame the children would draw now; false when the key cannot tell it (a
    // child that is no quad, or a quad showing handles or holding children).
    bool frameKey(qzOutputBuffer::Key& key) const;
    // The children drawn as the container draws them, into whatever target is bound.
    void drawQuads();

    void onMultiwindowFullscreen(bool& value);
    void onFullscreen(bool& value);
    void onHideCursor(bool& value);
    void onVSync(bool& value);
    void onFlipY(bool& value);
    void onTargetFPS(int& value);
    void onAdd(bool& value);
    void onRemove(bool& value);
    void onROI(ofRectangle& value);
    void onHalfLeftOverlap(float& value);
    void onHalfRightOverlap(float& value);
    void onHalfTopOverlap(float& value);
    void onHalfBottomOverlap(float& value);
    void onBorder(Border& value);
    void onColorKey(float& value);
    void onHomoFocus(HomoUIFocusEventArgs& args);
    void onHomoPressed(qzMouseEventArgs& args);
    void onHomoDragged(qzMouseEventArgs& args);
    void onHomoReleased(qzMouseEventArgs& args);
    void onResized(qzResizedEventArgs& args);

    // Whether `needed` bytes of blend buffers, in place of `held`, fit the frame memory budget;
    // if not, logs `refusal` with the figures.
    static bool fitsFrameMemory(std::uint64_t needed, std::uint64_t held, const char* refusal);
    // Attaches (true) or removes (false) every parameter listener, in registration order.
    void listenToParameters(bool attach);
    // One half overlap to guiOverlap (full width = 2 x half, clamped), then to the current quad.
    void applyHalfOverlap(qzHomoOverlap::BorderType side, float half);
    // Hides the cursor while full-screen with "Hide Cursor" on, shows it otherwise.
    void applyCursor();
    // Copies `keys` into the sliders, each set running onColorKey.
    void showColorKeys(const std::vector<float>& keys);
    // syncParameters that only sets the GUI parameters, applying nothing to the quads.
    void showCurrentHomo();
    // Unlistens and deletes one quad that is already out of homos and detached.
    void deleteHomo(qzHomoUI* homo);
    // Moves the window to windowRect; a size of 0 or less is not applied.
    void restoreWindowRect();
    // The window it manages; empty without one or once it is gone.
    std::shared_ptr<ofAppBaseWindow> managedWindow() const { return window.lock(); }
    // The renderer's listeners on one quad.
    void listenToHomo(qzHomoUI* homo, bool attach);

    bool fullscreenDirty = false;    // "Fullscreen" changed: apply at the next frame step
    std::vector<qzHomoUI*> homos;    // owned, in creation order (layout, file and Tab order)
    qzHomoUI* currentHomo = nullptr; // null or an element of homos
    ofxXmlSettings settings;         // the mapping file's document
    qzTextureSet textures;           // own copy of the input textures
    bool texturesDirty = true;       // hand the textures out at the next frame step
    int texRows = 1;                 // subdivision of the quad the load is reading
    int texCols = 1;
    qzHomoOverlap guiOverlap;            // the GUI's copy of the current quad's overlap
    std::vector<float> sliderValues;     // the key list behind the five sliders
    qzOutputBuffer output;               // the output buffer, as large as the renderer, and its path
    qzOutputBuffer::Key frameKeyScratch; // the frame's key, kept to reuse its storage
    std::optional<qzOutputBuffer::Plan> framePlan; // planFrame's plan, until render follows it
    std::weak_ptr<ofAppBaseWindow> window;         // the window it manages; not kept alive
    ofRectangle windowRect;                        // that window's position and size while windowed
    ofVec2f minimumWindowSize;                     // the least size a file restores
    bool applyToHomos = true;                      // off while a load's sync only shows the values
};
