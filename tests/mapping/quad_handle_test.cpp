// The control-point handle: press and drag, clamping into the parent, positionChanged.
#include <gtest/gtest.h>

#include "qzHomoCtrlRect.h"

namespace {

qzMouseEventArgs mouseAt(qzContainer* target, float x, float y) {
    qzMouseEventArgs args;
    args.container = target;
    args.x = x;
    args.y = y;
    return args;
}

// Counts positionChanged and remembers the handle it carried.
struct MoveCounter {
    explicit MoveCounter(qzHomoCtrlRect& h) : handle(h) {
        ofAddListener(h.positionChanged, this, &MoveCounter::on, 200);
    }
    ~MoveCounter() { ofRemoveListener(handle.positionChanged, this, &MoveCounter::on, 200); }
    void on(CtrlRectEventArgs& args) {
        ++count;
        last = args.ctrlRect;
    }
    qzHomoCtrlRect& handle;
    int count = 0;
    qzHomoCtrlRect* last = nullptr;
};

class HandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.setSize(ofVec2f(200, 100));
        handle.setSize(ofVec2f(20, 20));
        handle.setPosition(50, 40);
        parent.addChild(&handle);
    }
    void TearDown() override { parent.removeAll(); }

    // Press at `grab` of the handle's square, then drag the pointer to `to` (parent coordinates).
    void pressAndDrag(ofVec2f grab, ofVec2f to) {
        qzMouseEventArgs press = mouseAt(&handle, grab.x, grab.y);
        ofNotifyEvent(handle.pressed, press, &handle);
        const ofVec2f local = to - handle.getPosition();
        qzMouseEventArgs drag = mouseAt(&handle, local.x, local.y);
        ofNotifyEvent(handle.dragged, drag, &handle);
    }

    qzContainer parent;
    qzHomoCtrlRect handle;
};

} // namespace

TEST(HandleConstruction, StartsGreenIndexZeroAndSizeless) {
    qzHomoCtrlRect h;
    EXPECT_EQ(h.outlineColor, (qzColorRGB{0, 1, 0}));
    EXPECT_EQ(h.index, 0);
    EXPECT_EQ(h.getSize(), ofVec2f(0, 0));
    EXPECT_EQ(h.getPressPoint(), ofVec2f(0, 0));
}

TEST_F(HandleTest, DragKeepsTheGrabbedPointUnderThePointerAndReportsOnce) {
    MoveCounter moves(handle);
    // Pressed at (3, 4) of the square and dragged to (13, 4) of it: ten pixels right.
    qzMouseEventArgs press = mouseAt(&handle, 3, 4);
    ofNotifyEvent(handle.pressed, press, &handle);
    EXPECT_EQ(handle.getPressPoint(), ofVec2f(3, 4));
    qzMouseEventArgs drag = mouseAt(&handle, 13, 4);
    ofNotifyEvent(handle.dragged, drag, &handle);
    EXPECT_EQ(handle.getPosition(), ofVec2f(60, 40));
    EXPECT_EQ(moves.count, 1);
    EXPECT_EQ(moves.last, &handle);
}

TEST_F(HandleTest, DragKeepsTheCentreInsideTheParentEdgesIncluded) {
    struct Case {
        ofVec2f pointer;  // where the grabbed centre is dragged, parent coordinates
        ofVec2f position; // resulting top-left corner
    };
    const Case cases[] = {
        {{500, 50}, {190, 40}},  // past the right edge: centre on it
        {{-300, 50}, {-10, 40}}, // past the left edge
        {{100, -80}, {90, -10}}, // above the top
        {{100, 900}, {90, 90}},  // below the bottom
        {{200, 100}, {190, 90}}, // exactly on the bottom-right corner
        {{120, 30}, {110, 20}},  // inside: unclamped
    };
    for (const Case& c : cases) {
        handle.setPosition(50, 40);
        pressAndDrag(ofVec2f(10, 10), c.pointer);
        EXPECT_EQ(handle.getPosition(), c.position) << "pointer " << c.pointer.x << ", " << c.pointer.y;
    }
}

TEST(HandleWithoutParent, DragIsNotClamped) {
    qzHomoCtrlRect h;
    h.setSize(ofVec2f(20, 20));
    qzMouseEventArgs press = mouseAt(&h, 0, 0);
    ofNotifyEvent(h.pressed, press, &h);
    qzMouseEventArgs drag = mouseAt(&h, -500, 700);
    ofNotifyEvent(h.dragged, drag, &h);
    EXPECT_EQ(h.getPosition(), ofVec2f(-500, 700));
}

TEST_F(HandleTest, EverySetPositionReportsAlsoUnchangedAndThroughTheTwoFloatForm) {
    MoveCounter moves(handle);
    handle.setPosition(handle.getPosition());
    handle.setPosition(50.0f, 40.0f);
    static_cast<qzContainer&>(handle).setPosition(ofVec2f(7, 8));
    EXPECT_EQ(moves.count, 3);
    EXPECT_EQ(handle.getPosition(), ofVec2f(7, 8));
    EXPECT_EQ(handle.getCenter(), ofVec2f(17, 18));
}

TEST_F(HandleTest, PressBringsTheHandleInFrontOfItsSiblings) {
    qzHomoCtrlRect other;
    other.setSize(ofVec2f(20, 20));
    parent.addChild(&other);
    ASSERT_EQ(parent.getChildren().back(), &other);
    qzMouseEventArgs press = mouseAt(&handle, 1, 1);
    ofNotifyEvent(handle.pressed, press, &handle);
    EXPECT_EQ(parent.getChildren().back(), &handle);
    EXPECT_EQ(handle.getIndex(), 1);
    EXPECT_EQ(other.getIndex(), 0);
    parent.removeAll();
}
