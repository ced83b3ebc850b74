// qzHomoRendererUI: construction of the parameter tree, the listeners and syncParameters.
#include "qzHomoRendererUI.h"

#include <algorithm>

#include "ofAppRunner.h"
#include "ofFrameMemory.h"
#include "ofLog.h"
#include "qzListen.h"

namespace {

// Every listener is added and removed with this order, because a removal only matches a listener
// registered with the same order.
constexpr int kOrder = OF_EVENT_ORDER_AFTER_APP;

struct HotKeyEntry {
    const char* key;
    const char* action;
};

// The display list of the hot keys; "b" and "c" have no entry.
constexpr HotKeyEntry kHotKeys[] = {
    {"(tab)", "next homography"},
    {"(alt+arrow)", "next control point"},
    {"(ctrl+arrow)", "small move"},
    {"(arrow)", "normal move"},
    {"(shift+arrow)", "large move"},
    {"(o)", "display current homo only"},
    {"(t)", "toggle texture visiable"},
    {"(h)", "horizontal split"},
    {"(v)", "vertical split"},
    {"(l)", "load setting"},
    {"(s)", "save setting"},
    {"(r)", "reset setting"},
    {"(F11)", "toggle fullscreen"},
    {"(F12)", "toggle hide cursor"},
};

// The number of colour-key sliders. Each one copies one entry of sliderValues.
constexpr int kColorKeyCount = 5;

// Position and size of a window; all zero without one.
ofRectangle rectOf(const std::shared_ptr<ofAppBaseWindow>& window) {
    if (!window) return ofRectangle(0, 0, 0, 0);
    const ofVec2f position = window->getWindowPosition();
    return ofRectangle(position.x, position.y, static_cast<float>(window->getWidth()),
                       static_cast<float>(window->getHeight()));
}

} // namespace

// --- construction ---

qzHomoRendererUI::qzHomoRendererUI(int rows, int cols, const std::shared_ptr<ofAppBaseWindow>& managed)
    : parameters("Seamless Settings"), monitorMode(false), lockHotkey(false), multiwindowFullscreen(false),
      fullscreen(false), hideCursor(false), vSync(true), flipY(false), targetFPS(60), currentFPS(60),
      add(false), remove(false), roi(ofRectangle(0, 0, 1, 1)), halfLeftOverlap(0.0f), halfRightOverlap(0.0f),
      halfTopOverlap(0.0f), halfBottomOverlap(0.0f), border(Border(qzHomoOverlap::ALL_BORDER)),
      globalApplying(true), colorKeys(kColorKeyCount), window(managed), windowRect(rectOf(managed)) {
    // The slider defaults must exist before the loop below builds "Color Key 1".."5" from them.
    sliderValues = qzSeamlessUnit::defaultColorKeys();
    roiOverlayGroup.setName("ROI & Overlay");
    colorKeyGroup.setName("Color Key");
    hotKeyGroup.setName("Hot Keys");

    // The product is taken in long long so that large rows and cols cannot overflow. A zero or
    // negative product runs the loop zero times.
    long long count = static_cast<long long>(rows) * cols;
    if (count > qzMappingLimits::MAX_HOMOS) {
        ofLogWarning("qzHomoRendererUI") << count << " quads asked for, " << qzMappingLimits::MAX_HOMOS
                                         << " made: a mapping holds at most that many";
        count = qzMappingLimits::MAX_HOMOS;
    }
    for (long long i = 0; i < count; ++i)
        addHomo();
    resetSetting(); // no parameter listener yet: its sync only sets values

    if (managed) managed->setVerticalSync(vSync);
    ofSetFrameRate(targetFPS);
    ofAddListener(resized, this, &qzHomoRendererUI::onResized, kOrder);
    // The momentary toggles stay out of the mapping file.
    add.setSerializable(false);
    remove.setSerializable(false);

    parameters.setName("Seamless Settings");
    // Each set(name, value) only gives the parameter its name and keeps the value the initialiser
    // list chose.
    monitorMode.set("Monitor Mode", monitorMode.get());
    lockHotkey.set("Lock Hotkey", lockHotkey.get());
    multiwindowFullscreen.set("Miltiwindow Fullscreen", multiwindowFullscreen.get());
    fullscreen.set("Fullscreen", fullscreen.get());
    hideCursor.set("Hide Cursor", hideCursor.get());
    vSync.set("V Sync.", vSync.get());
    flipY.set("Flip Y", flipY.get());
    targetFPS.set("Target FPS", targetFPS.get(), 0, 120);
    currentFPS.set("Current FPS", currentFPS.get(), 0, 120);
    // It is a readout that refresh writes every frame, so it is not saved.
    currentFPS.setSerializable(false);
    add.set("Add", add.get());
    remove.set("Remove", remove.get());
    parameters.add(monitorMode, lockHotkey, multiwindowFullscreen, fullscreen, hideCursor, vSync, flipY,
                   targetFPS, currentFPS, add, remove);
    parameters.add(roiOverlayGroup, colorKeyGroup, hotKeyGroup);

    roi.set("ROI", roi.get(), ofRectangle(0, 0, 0, 0), ofRectangle(1, 1, 1, 1));
    halfLeftOverlap.set("Half Left Overlap", halfLeftOverlap.get(), 0.0f, 1.0f);
    halfRightOverlap.set("Half Right Overlap", halfRightOverlap.get(), 0.0f, 1.0f);
    halfTopOverlap.set("Half Top Overlap", halfTopOverlap.get(), 0.0f, 1.0f);
    halfBottomOverlap.set("Half Bottom Overlap", halfBottomOverlap.get(), 0.0f, 1.0f);
    roiOverlayGroup.add(roi, halfLeftOverlap, halfRightOverlap, halfTopOverlap, halfBottomOverlap);

    globalApplying.set("Global Applying", globalApplying.get());
    border.set("Border", border.get());
    colorKeyGroup.add(globalApplying, border);
    for (int i = 0; i < kColorKeyCount; ++i) {
        colorKeys[i].set("Color Key " + std::to_string(i + 1), sliderValues[i], 0.0f, 1.0f);
        colorKeyGroup.add(colorKeys[i]);
    }

    for (const HotKeyEntry& entry : kHotKeys) {
        hotKeys.push_back(makeHotKey(entry.key, entry.action));
        hotKeyGroup.add(*hotKeys.back());
    }

    // The listeners are attached last, so none of the sets above runs them.
    listenToParameters(true);
}

qzHomoRendererUI::~qzHomoRendererUI() {
    // Deleting the quads also unlistens them, before the parameter listeners go.
    clearHomos();
    // The panel's widgets share these parameters and outlive the renderer.
    listenToParameters(false);
    ofRemoveListener(resized, this, &qzHomoRendererUI::onResized, kOrder);
}

std::shared_ptr<ofParameter<std::string>> qzHomoRendererUI::makeHotKey(const std::string& key,
                                                                       const std::string& action) {
    auto hotKey = std::make_shared<ofParameter<std::string>>();
    // The first argument becomes the parameter's name and the second its value.
    hotKey->set(key, action);
    hotKey->setSerializable(false);
    return hotKey;
}

void qzHomoRendererUI::listenToParameters(bool attach) {
    using R = qzHomoRendererUI;
    // The generic lambda is instantiated for each parameter type, so one helper serves bool, int,
    // float, rectangle and Border.
    const auto bind = [this, attach](auto& parameter, auto method) {
        qzListen(attach, parameter, this, method);
    };
    bind(multiwindowFullscreen, &R::onMultiwindowFullscreen);
    bind(fullscreen, &R::onFullscreen);
    bind(hideCursor, &R::onHideCursor);
    bind(vSync, &R::onVSync);
    bind(flipY, &R::onFlipY);
    bind(targetFPS, &R::onTargetFPS);
    bind(add, &R::onAdd);
    bind(remove, &R::onRemove);
    bind(roi, &R::onROI);
    bind(halfLeftOverlap, &R::onHalfLeftOverlap);
    bind(halfRightOverlap, &R::onHalfRightOverlap);
    bind(halfBottomOverlap, &R::onHalfBottomOverlap);
    bind(halfTopOverlap, &R::onHalfTopOverlap);
    bind(border, &R::onBorder);
    for (ofParameter<float>& key : colorKeys)
        bind(key, &R::onColorKey);
}

// --- parameter listeners ---

void qzHomoRendererUI::onMultiwindowFullscreen(bool& value) {
    if (auto w = managedWindow()) w->setMultiDisplayFullscreen(value);
}

void qzHomoRendererUI::onFullscreen(bool&) {
    // Only marks the change; refresh calls setFullscreen at the next frame step.
    fullscreenDirty = true;
}

void qzHomoRendererUI::onHideCursor(bool&) {
    applyCursor();
}

void qzHomoRendererUI::applyCursor() {
    auto w = managedWindow();
    if (!w) return;
    // The cursor is hidden only when both flags are on, so leaving full-screen always brings it
    // back.
    if (fullscreen && hideCursor) {
        w->hideCursor();
    } else {
        w->showCursor();
    }
}

void qzHomoRendererUI::onVSync(bool& value) {
    if (auto w = managedWindow()) w->setVerticalSync(value);
}

void qzHomoRendererUI::onFlipY(bool& value) {
    for (qzHomoUI* homo : homos)
        homo->getSeamlessUnit().yFlip = value;
}

void qzHomoRendererUI::onTargetFPS(int& value) {
    ofSetFrameRate(value);
}

void qzHomoRendererUI::onAdd(bool& value) {
    // Ignores the off value, including this listener's own reset of the toggle at the end.
    if (!value) return;
    if (static_cast<int>(homos.size()) >= qzMappingLimits::MAX_HOMOS) {
        ofLogWarning("qzHomoRendererUI")
            << "Add refused: a mapping holds at most " << qzMappingLimits::MAX_HOMOS << " quads";
        add = false;
        return;
    }
    // The layout that follows gives every quad the whole input without overlap: each one needs
    // a blend buffer only when the quad cannot draw that from the input itself (an input it
    // cannot sample as the pass does), the new one (unflipped) included.
    std::uint64_t needed = 0, held = 0;
    const int n = textures.size();
    // The loop runs once more than there are quads, and the extra pass is the new quad, taken
    // unflipped. Textures follow refresh's rule: with 2 textures and 3 quads the four passes use
    // 0, 1, 1, 1.
    for (int i = 0; i <= static_cast<int>(homos.size()); ++i) {
        const ofTexture* input = n > 0 ? &textures.get(std::min(i, n - 1))->getTexture() : nullptr;
        const bool old = i < static_cast<int>(homos.size());
        const bool flip = old && homos[i]->getSeamlessUnit().yFlip;
        needed += qzSeamlessUnit::bufferBytesFor(input, ofRectangle(0, 0, 1, 1), qzHomoOverlap(), flip);
        // Only the growth over the buffers already held is asked of the budget.
        if (old) held += homos[i]->getSeamlessUnit().heldBufferBytes();
    }
    if (!fitsFrameMemory(needed, held, "Add refused: the new quad's blend buffer")) {
        add = false;
        return;
    }
    // The full relayout gives every quad the whole input without overlap, which is the case the
    // byte estimate above was made for.
    addHomo();
    resetSetting();
    add = false; // inside its own event: stored without a new one
}

bool qzHomoRendererUI::fitsFrameMemory(std::uint64_t needed, std::uint64_t held, const char* refusal) {
    ofFrameMemory& budget = ofFrameMemory::process();
    // Needing no more than is held fits without asking the budget.
    if (needed <= held || budget.fits(needed - held)) return true;
    // Rounds up to whole MiB, so 1 byte more reports 1 MiB.
    const auto mib = [](std::uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; };
    ofLogWarning("qzHomoRendererUI") << refusal << " would pass the frame memory budget ("
                                     << mib(needed - held) << " MiB more, " << (budget.used() >> 20) << " of "
                                     << (budget.budget() >> 20) << " MiB in use)";
    return false;
}

void qzHomoRendererUI::onRemove(bool& value) {
    if (!value || homos.empty()) return;
    // Always the newest quad; if it was current, resetSetting below makes the first remaining quad
    // current.
    qzHomoUI* last = homos.back();
    homos.pop_back();
    if (currentHomo == last) currentHomo = nullptr;
    // Detached before deleteHomo, as that method requires.
    removeChild(last);
    deleteHomo(last);
    resetSetting();
    remove = false;
}

void qzHomoRendererUI::onROI(ofRectangle& value) {
    // Nothing is applied while showCurrentHomo only shows values, or when there is no current
    // quad.
    if (currentHomo == nullptr || !applyToHomos) return;
    qzSeamlessUnit& unit = currentHomo->getSeamlessUnit();
    if (!fitsFrameMemory(unit.bufferBytesWith(value, unit.getOverlap(), unit.yFlip), unit.heldBufferBytes(),
                         "ROI refused: the quad's blend buffer"))
        return;
    unit.setROI(value);
}

void qzHomoRendererUI::applyHalfOverlap(qzHomoOverlap::BorderType side, float half) {
    qzHomoOverlap wanted = guiOverlap;
    // The slider edits half the width, so a half of 0.25 asks for an overlap of 0.5 on that side.
    wanted.set(Border(side), half + half);
    if (currentHomo != nullptr && applyToHomos) {
        // Border cells grow with the overlap: refuse one the mapping's point budget cannot hold.
        const long long others = countPoints() - currentHomo->getGrid().getNumPoints();
        if (others + currentHomo->pointsWithOverlap(wanted) > qzMappingLimits::MAX_POINTS) {
            ofLogWarning("qzHomoRendererUI") << "overlap refused: the mapping would have more than "
                                             << qzMappingLimits::MAX_POINTS << " control points";
            return;
        }
        qzSeamlessUnit& unit = currentHomo->getSeamlessUnit();
        if (!fitsFrameMemory(unit.bufferBytesWith(unit.getROI(), wanted, unit.yFlip), unit.heldBufferBytes(),
                             "overlap refused: the quad's blend buffer"))
            return;
        currentHomo->setOverlap(wanted);
    }
    // guiOverlap changes even with no current quad, but a refused overlap leaves it as it was.
    guiOverlap = wanted;
}

void qzHomoRendererUI::onHalfLeftOverlap(float& value) {
    applyHalfOverlap(qzHomoOverlap::LEFT_BORDER, value);
}
void qzHomoRendererUI::onHalfRightOverlap(float& value) {
    applyHalfOverlap(qzHomoOverlap::RIGHT_BORDER, value);
}
void qzHomoRendererUI::onHalfTopOverlap(float& value) {
    applyHalfOverlap(qzHomoOverlap::TOP_BORDER, value);
}
void qzHomoRendererUI::onHalfBottomOverlap(float& value) {
    applyHalfOverlap(qzHomoOverlap::BOTTOM_BORDER, value);
}

void qzHomoRendererUI::onBorder(Border& value) {
    if (currentHomo == nullptr) return;
    // Reads the new border's keys from the current quad; nothing happens without one.
    sliderValues = currentHomo->getSeamlessUnit().getColorKeys(value);
    // Each slider set runs onColorKey, which copies all five sliders over sliderValues: the
    // sliders still show the previous border then, so work from a copy of the new list.
    showColorKeys(sliderValues);
}

void qzHomoRendererUI::onColorKey(float&) {
    // Copies only as many entries as both the sliders and the list hold.
    const std::size_t n = std::min<std::size_t>(colorKeys.size(), sliderValues.size());
    for (std::size_t i = 0; i < n; ++i)
        sliderValues[i] = colorKeys[i];
    if (!applyToHomos) return;
    // The list goes to the border that is selected now, on every quad or only on the current one.
    if (globalApplying) {
        for (qzHomoUI* homo : homos)
            homo->getSeamlessUnit().setColorKeys(border, sliderValues);
    } else if (currentHomo != nullptr) {
        currentHomo->getSeamlessUnit().setColorKeys(border, sliderValues);
    }
}

void qzHomoRendererUI::showColorKeys(const std::vector<float>& keys) {
    // The copy is needed because keys may be sliderValues itself, which each slider set overwrites
    // through onColorKey.
    const std::vector<float> copy = keys;
    const std::size_t n = std::min<std::size_t>(colorKeys.size(), copy.size());
    for (std::size_t i = 0; i < n; ++i)
        colorKeys[i] = copy[i];
}

// --- quad and own listeners ---

void qzHomoRendererUI::onHomoFocus(HomoUIFocusEventArgs& args) {
    currentHomo = args.homoUI;
    syncParameters();
}

namespace {

void raiseAgain(ofEvent<qzMouseEventArgs>& event, qzContainer* renderer, const qzMouseEventArgs& args) {
    // Builds a new record with qzMouseRecord from the renderer and the event's x, y and button,
    // and raises it on the renderer's own event with the renderer as sender.
    qzMouseEventArgs record = qzMouseRecord(renderer, args.x, args.y, args.button);
    ofNotifyEvent(event, record, renderer);
}

} // namespace

void qzHomoRendererUI::onHomoPressed(qzMouseEventArgs& args) {
    raiseAgain(texPressed, this, args);
}
void qzHomoRendererUI::onHomoDragged(qzMouseEventArgs& args) {
    raiseAgain(texDragged, this, args);
}
void qzHomoRendererUI::onHomoReleased(qzMouseEventArgs& args) {
    raiseAgain(texReleased, this, args);
}

void qzHomoRendererUI::onResized(qzResizedEventArgs& args) {
    // Fractional sizes are truncated toward zero before the output buffer is allocated.
    const int width = static_cast<int>(args.size.x);
    const int height = static_cast<int>(args.size.y);
    if (width <= 0 || height <= 0) return; // a minimised window keeps the old buffer
    output.allocate(width, height);
}

// --- sync ---

void qzHomoRendererUI::syncParameters() {
    // Applied first, so the display flags are updated even when there is no current quad.
    applyDisplayFlags();
    if (currentHomo == nullptr) return;
    qzSeamlessUnit& unit = currentHomo->getSeamlessUnit();
    // Each set runs its listener at once; outside showCurrentHomo those listeners apply the value
    // back to the current quad.
    roi = unit.getROI();
    guiOverlap = unit.getOverlap();
    sliderValues = unit.getColorKeys(border);
    // The full overlap is halved for the sliders, so a left overlap of 0.3 shows as 0.15.
    halfLeftOverlap = guiOverlap.left * 0.5f;
    halfRightOverlap = guiOverlap.right * 0.5f;
    halfTopOverlap = guiOverlap.top * 0.5f;
    halfBottomOverlap = guiOverlap.bottom * 0.5f;
    showColorKeys(sliderValues);
}

void qzHomoRendererUI::showCurrentHomo() {
    // Turned off so that the listeners run by the sets in syncParameters only show the values.
    applyToHomos = false;
    syncParameters();
    applyToHomos = true;
}

void qzHomoRendererUI::applyDisplayFlags() {
    for (qzHomoUI* homo : homos) {
        const bool selected = homo == currentHomo;
        homo->setSelected(selected);
        // With "o" on, only the selected quad may show handles or texture, and each still follows
        // its own flag.
        homo->setCtrlRectsVisible(showCurrentOnly ? selected && ctrlRectsVisible : ctrlRectsVisible);
        homo->setTextureVisible(showCurrentOnly ? selected && textureVisible : textureVisible);
    }
}
