#pragma once
// A quad attached to a sized root, and helpers to build grids and drive handles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qzHomoUI.h"

namespace quadtest {

inline qzHomoGrid makeGrid(int rows, int cols, qzHomoOverlap overlap = {},
                           ofRectangle rect = ofRectangle(0, 0, 1, 1)) {
    qzHomoGrid g;
    g.setup(rows, cols, overlap, rect);
    return g;
}

// The grid with its inner corners' destinations moved there (clockwise from the top left, the
// bottom left last) and the homography estimated again.
inline qzHomoGrid withCorners(qzHomoGrid g, ofVec2f topLeft, ofVec2f topRight, ofVec2f bottomRight,
                              ofVec2f bottomLeft) {
    g.getTopLeftPoint().second = topLeft;
    g.getTopRightPoint().second = topRight;
    g.getBottomRightPoint().second = bottomRight;
    g.getBottomLeftPoint().second = bottomLeft;
    g.updateHomography();
    return g;
}

inline qzMouseEventArgs mouseAt(qzContainer* target, float x, float y, int button = 0) {
    return qzMouseRecord(target, x, y, button);
}

// Presses a handle at its centre and drags the pointer by `delta` pixels.
inline void dragHandle(qzHomoCtrlRect* handle, ofVec2f delta) {
    const ofVec2f grab = handle->getSize() * 0.5f;
    qzMouseEventArgs press = mouseAt(handle, grab.x, grab.y);
    ofNotifyEvent(handle->pressed, press, handle);
    qzMouseEventArgs drag = mouseAt(handle, grab.x + delta.x, grab.y + delta.y);
    ofNotifyEvent(handle->dragged, drag, handle);
    qzMouseEventArgs release = drag;
    ofNotifyEvent(handle->released, release, handle);
}

inline ::testing::AssertionResult nearVec(ofVec2f a, ofVec2f b, float tolerance = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not within " << tolerance << " of " << b;
}

// Logs a quad's focus and tex events as lines ("texPressed 0.750 0.250 b1"); a record that does
// not name the quad or carries scroll amounts is marked with " ?".
struct QuadEventLog {
    explicit QuadEventLog(qzHomoUI& q) : quad(q) {
        ofAddListener(q.focused, this, &QuadEventLog::onFocus, 200);
        ofAddListener(q.texPressed, this, &QuadEventLog::onPressed, 200);
        ofAddListener(q.texDragged, this, &QuadEventLog::onDragged, 200);
        ofAddListener(q.texReleased, this, &QuadEventLog::onReleased, 200);
    }
    ~QuadEventLog() {
        ofRemoveListener(quad.focused, this, &QuadEventLog::onFocus, 200);
        ofRemoveListener(quad.texPressed, this, &QuadEventLog::onPressed, 200);
        ofRemoveListener(quad.texDragged, this, &QuadEventLog::onDragged, 200);
        ofRemoveListener(quad.texReleased, this, &QuadEventLog::onReleased, 200);
    }
    QuadEventLog(const QuadEventLog&) = delete;
    QuadEventLog& operator=(const QuadEventLog&) = delete;

    void onFocus(HomoUIFocusEventArgs& a) { lines.push_back(a.homoUI == &quad ? "focused" : "focused ?"); }
    void tex(const char* name, qzMouseEventArgs& a) {
        char text[96];
        std::snprintf(text, sizeof text, "%s %.3f %.3f b%d%s", name, a.x, a.y, a.button,
                      a.container == &quad && a.scrollX == 0 && a.scrollY == 0 ? "" : " ?");
        lines.push_back(text);
    }
    void onPressed(qzMouseEventArgs& a) { tex("texPressed", a); }
    void onDragged(qzMouseEventArgs& a) { tex("texDragged", a); }
    void onReleased(qzMouseEventArgs& a) { tex("texReleased", a); }

    qzHomoUI& quad;
    std::vector<std::string> lines;
};

// A quad filling an 800 x 600 root.
class QuadTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.setSize(ofVec2f(800, 600));
        root.addChild(&quad);
    }
    void TearDown() override { root.removeAll(); }

    qzHomoCtrlRect* handle(int i) { return quad.getCtrlRects().at(i); }
    ofVec2f destination(int i) { return quad.getGrid().getPoint(i).second; }
    ofVec2f pixel(ofVec2f destination) const { return destination * ofVec2f(800, 600); }

    qzContainer root;
    qzHomoUI quad;
};

} // namespace quadtest
