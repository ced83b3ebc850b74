/*
 * Tests ofxQZROISlider, which shows an ofParameter<ofRectangle> as four float sliders named x, y,
 * width and height. The fixture gives the rectangle a range from (0,0,0,0) to (1,1,1,1), so every
 * slider runs from 0 to 1. It places the widget at (10, 10), registers its mouse events and draws
 * one frame. The tests check the two-way link between the rectangle and its sliders, and that
 * destroying the widget removes the listeners it added.
 */
#include "GuiWindowTest.h"
#include "WidgetTestSupport.h"

#include "ofxQZROISlider.h"

namespace {

class ROISliderTest : public GuiWindowTest {
protected:
    void SetUp() override {
        GuiWindowTest::SetUp();
        // The min (0,0,0,0) and max (1,1,1,1) rectangles become each component slider's range.
        roi.set("ROI", ofRectangle(0, 0, 1, 1), ofRectangle(0, 0, 0, 0), ofRectangle(1, 1, 1, 1));
        slider = std::make_unique<ofxQZROISlider>(roi, 200, 18);
        slider->setPosition(10, 10);
        slider->registerMouseEvents();
        show(slider.get());
        frame();
    }
    void TearDown() override {
        hideAll();
        slider.reset();
        GuiWindowTest::TearDown();
    }
    ofxSlider<float>& component(const std::string& name) {
        // The cast result is dereferenced, so name must be one of the four components.
        return *dynamic_cast<ofxSlider<float>*>(slider->getControl(name));
    }

    ofParameter<ofRectangle> roi;
    std::unique_ptr<ofxQZROISlider> slider;
};

} // namespace

TEST_F(ROISliderTest, FourSlidersOverTheRectangleRange) {
    const char* names[] = {"x", "y", "width", "height"};
    const float values[] = {0, 0, 1, 1};
    ASSERT_EQ(slider->getNumControls(), 4u);
    for (int i = 0; i < 4; ++i) {
        ofxSlider<float>& s = component(names[i]);
        // Index order follows the component order x, y, width, height.
        EXPECT_EQ(slider->getControl(std::size_t(i)), &s);
        EXPECT_FLOAT_EQ(s, values[i]);
        EXPECT_FLOAT_EQ(s.getMin(), 0);
        EXPECT_FLOAT_EQ(s.getMax(), 1);
    }
    // The widget stands for the rectangle, not for the group of its components.
    EXPECT_EQ(slider->getParameter().type(), roi.type());
    EXPECT_EQ(slider->getName(), "ROI");
}

TEST_F(ROISliderTest, DraggingOneSliderSetsOneComponentWithOneNotification) {
    ChangeCounter<ofRectangle> changes(roi);
    ofxSlider<float>& width = component("width");
    const ofRectangle r = width.getShape();
    // A press a quarter of the way along the width slider sets about 0.25 at once, with one
    // notification; the move to the middle gives the second.
    press(r.x + r.width * 0.25f, r.y + 9);
    EXPECT_EQ(changes.count, 1);
    moveTo(r.x + r.width * 0.5f, r.y + 9);
    release(r.x + r.width * 0.5f, r.y + 9);
    EXPECT_EQ(changes.count, 2) << "one notification per slider change";
    // The tolerance is the value one pixel of slider width stands for.
    EXPECT_NEAR(roi->width, 0.5f, 1.0f / r.width);
    EXPECT_FLOAT_EQ(roi->x, 0);
    EXPECT_FLOAT_EQ(roi->y, 0);
    EXPECT_FLOAT_EQ(roi->height, 1);
    EXPECT_EQ(changes.last, roi.get());
}

TEST_F(ROISliderTest, ARectangleSetElsewhereMovesTheSliders) {
    ChangeCounter<ofRectangle> changes(roi);
    roi = ofRectangle(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(changes.count, 1);
    EXPECT_FLOAT_EQ(component("x"), 0.1f);
    EXPECT_FLOAT_EQ(component("y"), 0.2f);
    EXPECT_FLOAT_EQ(component("width"), 0.3f);
    EXPECT_FLOAT_EQ(component("height"), 0.4f);
    EXPECT_EQ(roi.get(), ofRectangle(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_F(ROISliderTest, DestroyedSliderLeavesEveryListener) {
    // Counted while the slider is alive, so the widget's own listener on roi is included; after
    // reset there is exactly one fewer.
    const std::size_t before = roi.getNumListeners();
    ofParameter<float> x =
        dynamic_cast<ofxSlider<float>*>(slider->getControl("x"))->getParameter().cast<float>();
    EXPECT_EQ(x.getNumListeners(), 2u) << "the slider's own and the rectangle widget's";
    hideAll();
    slider.reset();
    EXPECT_EQ(roi.getNumListeners(), before - 1);
    EXPECT_EQ(x.getNumListeners(), 0u);
    // Both parameters are set after destruction, with no widget left listening to either.
    roi = ofRectangle(0.5f, 0.5f, 0.5f, 0.5f);
    x = 0.25f;
}
