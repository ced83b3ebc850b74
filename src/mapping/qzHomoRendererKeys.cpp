// qzHomoRendererUI: the mapping hot keys.
#include <climits>
#include <cmath>

#include "ofAppRunner.h"
#include "ofConstants.h"
#include "ofLog.h"
#include "qzHomoRendererUI.h"
#include "qzSaturate.h"

namespace {

// A window coordinate or size from a float: NaN reads 0, the rest is clamped into the int
// range before truncation.
int windowInt(float v) {
    return qzSaturatedInt(v);
}

} // namespace

float qzHomoRendererUI::getArrowStep() {
    // Control is checked first, so Control+Shift gives the small step of 0.1.
    if (ofGetKeyPressed(OF_KEY_CONTROL)) return 0.1f;
    if (ofGetKeyPressed(OF_KEY_SHIFT)) return 10.0f;
    return 1.0f;
}

void qzHomoRendererUI::restoreWindowRect() {
    const std::shared_ptr<ofAppBaseWindow> w = managedWindow();
    if (!w) return;
    // The position is always restored; a non-positive saved size is skipped so the window keeps
    // its current shape.
    w->setWindowPosition(windowInt(windowRect.x), windowInt(windowRect.y));
    const int width = windowInt(windowRect.width);
    const int height = windowInt(windowRect.height);
    if (width > 0 && height > 0) w->setWindowShape(width, height);
}

void qzHomoRendererUI::splitCurrentHomo(bool horizontal) {
    if (currentHomo == nullptr) return;
    // The current quad's own points are subtracted because the split replaces them. For a total of
    // 100 with 16 in the current quad and 24 after the split, 84 + 24 = 108 is what gets tested.
    const long long others = countPoints() - currentHomo->getGrid().getNumPoints();
    if (others + currentHomo->pointsAfterSplit(horizontal) > qzMappingLimits::MAX_POINTS) {
        ofLogWarning("qzHomoRendererUI")
            << (horizontal ? "horizontal" : "vertical") << " split refused: the mapping would have more than "
            << qzMappingLimits::MAX_POINTS << " control points";
        return;
    }
    if (horizontal) {
        currentHomo->splitHorizontal();
    } else {
        currentHomo->splitVertical();
    }
}

void qzHomoRendererUI::keyPressed(int key) {
    // With the lock on, every key, an arrow included, only saves the mapping file.
    if (lockHotkey) {
        saveSetting(SETTINGS_PATH);
        return;
    }
    // Only the arrow cases fall through to the code below, and each of them sets the direction, so
    // -1 is never used.
    int direction = -1;
    ofVec2f offset;
    switch (key) {
    case OF_KEY_TAB:
        nextHomo();
        return;
    case 'b':
    case 'B':
        if (currentHomo != nullptr)
            currentHomo->setCtrlPntRearrangedByHomo(!currentHomo->isCtrlPntRearrangedByHomo());
        return;
    case 'c':
    case 'C':
        ctrlRectsVisible = !ctrlRectsVisible;
        syncParameters();
        return;
    case 'h':
    case 'H':
        splitCurrentHomo(true);
        return;
    case 'l':
    case 'L':
        loadSetting(SETTINGS_PATH);
        return;
    case 'o':
    case 'O':
        showCurrentOnly = !showCurrentOnly;
        syncParameters();
        return;
    case 'r':
    case 'R':
        resetSetting();
        return;
    case 's':
    case 'S':
        saveSetting(SETTINGS_PATH);
        return;
    case 't':
    case 'T':
        textureVisible = !textureVisible;
        syncParameters();
        return;
    case 'v':
    case 'V':
        splitCurrentHomo(false);
        return;
    case OF_KEY_F11:
        // Setting the parameter runs onFullscreen, which marks the change for refresh to apply.
        fullscreen = !fullscreen;
        // Put the window back at once; the next frame step leaves full-screen.
        if (!fullscreen) restoreWindowRect();
        return;
    case OF_KEY_F12:
        // Setting the parameter runs onHideCursor, which shows or hides the cursor at once.
        hideCursor = !hideCursor;
        return;
    case OF_KEY_LEFT:
        direction = qzHomoUI::LEFT;
        offset.set(-1, 0);
        break;
    case OF_KEY_UP:
        direction = qzHomoUI::UP;
        offset.set(0, -1);
        break;
    case OF_KEY_RIGHT:
        direction = qzHomoUI::RIGHT;
        offset.set(1, 0);
        break;
    case OF_KEY_DOWN:
        direction = qzHomoUI::DOWN;
        offset.set(0, 1);
        break;
    default:
        return;
    }
    // An arrow: Alt selects the neighbouring point, whatever else is held; otherwise move.
    if (ofGetKeyPressed(OF_KEY_ALT)) {
        if (currentHomo != nullptr) currentHomo->selectNeighbourCtrlRect(direction);
        return;
    }
    const float step = getArrowStep();
    // The step scales the unit offset, so Shift+Left moves the selected point by (-10, 0) and
    // Control+Left by (-0.1, 0).
    if (currentHomo != nullptr) currentHomo->moveSelectedCtrlRect(offset * step);
}
