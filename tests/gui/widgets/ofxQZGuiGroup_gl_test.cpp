/*
 * Checks that ofxQZGuiGroup builds one widget per parameter of the group it is given, picks each
 * widget by the parameter's type, and keeps the group's order at every nesting depth. A type with
 * no widget is skipped with one stderr line, and an empty group is its header alone. A selection
 * made in a drop-down list reaches the typed enum parameter's listeners. Each test hands an
 * ofParameterGroup to the constructor and inspects the widgets through getControl, by index or by
 * name, using the GuiWindowTest helpers to show, click and draw frames.
 */
#include "GuiWindowTest.h"
#include "WidgetTestSupport.h"

#include "ofxGui.h"
#include "ofxQZDropDownList.h"
#include "ofxQZGuiGroup.h"
#include "ofxQZROISlider.h"
#include "ofxQZTextInput.h"

#include <functional>

using GuiGroupTest = GuiWindowTest;

namespace {

// The next search starts one character after the last hit, not after its end, so overlapping
// matches count: "aaa" holds "aa" twice. An empty part matches at every position, text.size() + 1
// times.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Predicate for the table below: true when w is a W or derives from it, false for a null w or any
// other type.
template <class W> bool is(ofxBaseGui* w) {
    return dynamic_cast<W*>(w) != nullptr;
}

// Enum parameters are expected to get a drop-down list that starts closed; a null or non-list
// widget fails.
bool isClosedList(ofxBaseGui* w) {
    auto* list = dynamic_cast<ofxQZDropDownList*>(w);
    return list != nullptr && list->isMinimized();
}

} // namespace

TEST_F(GuiGroupTest, OneWidgetPerParameterByType) {
    ofParameter<int> i("int", 1, 0, 10);
    ofParameter<float> f("float", 0.5f, 0, 1);
    ofParameter<bool> b("bool", true);
    ofParameter<ofVec2f> v2("vec2", {});
    ofParameter<ofVec3f> v3("vec3", {});
    ofParameter<ofVec4f> v4("vec4", {});
    ofParameter<ofColor> c("color", ofColor(1));
    ofParameter<ofShortColor> sc("short color", ofShortColor(1));
    ofParameter<ofFloatColor> fc("float color", ofFloatColor(1));
    ofParameter<std::string> s("string", "text");
    ofParameter<ofRectangle> r("rect", ofRectangle(0, 0, 1, 1));
    ofParameterGroup sub("group");
    ofParameter<ofxEnum<TestBorder>> typedEnum("typed enum", ofxEnum<TestBorder>(LEFT_BORDER));
    ofParameter<ofxEnumBase> baseEnum("base enum", ofxEnum<TestBorder>(TOP_BORDER));
    ofParameter<double> d("double", 1.0);
    ofParameter<int> after("after", 2, 0, 10);
    // The parameters are split between the constructor and add; their combined order is the widget
    // order the table checks.
    ofParameterGroup params("params", i, f, b, v2, v3, v4, c, sc, fc, s);
    params.add(r, sub, typedEnum, baseEnum, d, after);

    // Only the construction is captured, so the log holds just what the group prints while
    // building its widgets.
    testing::internal::CaptureStderr();
    ofxQZGuiGroup gui(params, "settings.xml", 10, 10);
    const std::string log = testing::internal::GetCapturedStderr();

    // Expected widgets in parameter order. "double" has no entry, so "after" follows "base enum"
    // directly, which shows that a skipped parameter leaves no gap in the indices.
    const std::vector<std::pair<std::string, std::function<bool(ofxBaseGui*)>>> table = {
        {"int", is<ofxSlider<int>>},
        {"float", is<ofxSlider<float>>},
        {"bool", is<ofxToggle>},
        {"vec2", is<ofxVec2Slider>},
        {"vec3", is<ofxVec3Slider>},
        {"vec4", is<ofxVec4Slider>},
        {"color", is<ofxColorSlider>},
        {"short color", is<ofxShortColorSlider>},
        {"float color", is<ofxFloatColorSlider>},
        {"string", is<ofxQZTextInput>},
        {"rect", is<ofxQZROISlider>},
        {"group", is<ofxQZGuiGroup>},
        {"typed enum", isClosedList},
        {"base enum", isClosedList},
        {"after", is<ofxSlider<int>>},
    };
    // ASSERT rather than EXPECT because the loop reads getControl(k) for every k in the table; a
    // shorter widget list would be read past its end.
    ASSERT_EQ(gui.getNumControls(), table.size());
    for (std::size_t k = 0; k < table.size(); ++k) {
        ofxBaseGui* w = gui.getControl(k);
        EXPECT_EQ(w->getName(), table[k].first);
        EXPECT_TRUE(table[k].second(w)) << table[k].first;
    }
    EXPECT_EQ(gui.getControl("double"), nullptr);
    // The warning carries the parameter's type string; the second check makes sure no other
    // parameter produced a "no control" line.
    EXPECT_EQ(occurrences(log, "ofxBaseGroup; no control for parameter of type " + d.type()), 1) << log;
    EXPECT_EQ(occurrences(log, "no control"), 1) << log;

    // The group's parameters are the caller's group itself, not a copy.
    EXPECT_EQ(static_cast<ofParameterGroup&>(gui.getParameter()).size(), params.size());
    // A parameter added to the caller's group after construction shows up in the size the GUI
    // reports.
    ofParameter<int> late("late", 0, 0, 1);
    params.add(late);
    EXPECT_EQ(static_cast<ofParameterGroup&>(gui.getParameter()).size(), params.size());
}

TEST_F(GuiGroupTest, NestedGroupsChooseTheSameWidgetsAtEveryDepth) {
    ofParameter<std::string> text("text", "deep");
    ofParameter<ofxEnum<TestBorder>> border("Border", ofxEnum<TestBorder>(ALL_BORDER));
    ofParameterGroup deep("deep", text, border);
    ofParameterGroup inner("inner", deep);
    ofParameterGroup outer("outer", inner);
    ofxQZGuiGroup gui(outer, "panel.xml", 10, 10);

    // Widgets are found by parameter name; each sub-group must come out as an ofxQZGuiGroup before
    // the test descends into it.
    auto* innerGui = dynamic_cast<ofxQZGuiGroup*>(gui.getControl("inner"));
    ASSERT_NE(innerGui, nullptr);
    auto* deepGui = dynamic_cast<ofxQZGuiGroup*>(innerGui->getControl("deep"));
    ASSERT_NE(deepGui, nullptr);
    EXPECT_TRUE(is<ofxQZTextInput>(deepGui->getControl("text")));
    EXPECT_TRUE(isClosedList(deepGui->getControl("Border")));
    // The outer group fits the elements of its sub-group to 0.98 of its own width, at the
    // sub-group's right edge; the sub-group keeps its width.
    EXPECT_FLOAT_EQ(innerGui->getWidth(), 200);
    // 200 × 0.98 = 196, and with equal right edges the deep group starts 4 pixels right of inner's
    // left edge.
    EXPECT_FLOAT_EQ(deepGui->getWidth(), 200 * 0.98f);
    EXPECT_FLOAT_EQ(deepGui->getShape().getMaxX(), innerGui->getShape().getMaxX());
    // The equal right edges chain up to the top group, so every level lines up on its right
    // border.
    EXPECT_FLOAT_EQ(innerGui->getShape().getMaxX(), gui.getShape().getMaxX());
}

TEST_F(GuiGroupTest, EmptyGroupIsItsHeaderAlone) {
    ofParameterGroup empty("empty");
    ofxQZGuiGroup gui(empty, "settings.xml", 10, 10);
    // 18 + 1 + 3 + 1 = 23: the 18-pixel header plus the same 1, 3 and 1 pixel spacings the panel
    // layout uses, with nothing stacked below. The width is the default 200, and the position is
    // the one passed to the constructor.
    EXPECT_EQ(gui.getNumControls(), 0u);
    EXPECT_EQ(gui.getShape(), ofRectangle(10, 10, 200, 18 + 1 + 3 + 1));
}

TEST_F(GuiGroupTest, ASelectionThroughTheViewRunsTheTypedListeners) {
    RendererTree tree;
    // Attached before the GUI exists, so it counts every notification of the typed enum parameter.
    ChangeCounter<ofxEnum<TestBorder>> typed(tree.border);
    ofxQZGuiGroup gui(tree.colorKey, "settings.xml", 10, 10);
    show(&gui);
    auto* list = dynamic_cast<ofxQZDropDownList*>(gui.getControl("Border"));
    ASSERT_NE(list, nullptr);

    // Clicks 20 pixels in and 3 + 1 + 9 = 13 pixels down, in the closed list's header row, which
    // opens the list; the ASSERT stops the test if the row clicks below would hit nothing.
    click(list->getShape().x + 20, list->getShape().y + 3 + 1 + 9);
    ASSERT_FALSE(list->isMinimized());
    // A frame is drawn before the row is read, so the opened list's label shapes are read only
    // after it.
    frame();
    // Labels are indexed by enum value, so TOP_BORDER picks its own row.
    const ofRectangle row = list->getLabels().at(TOP_BORDER)->getShape();
    // Whatever the selection prints to stdout is swallowed so it does not mix into the test
    // output.
    testing::internal::CaptureStdout();
    click(row.x + 20, row.y + 9);
    testing::internal::GetCapturedStdout();
    // The selection gives exactly one notification, with both the value and its name set.
    EXPECT_EQ(typed.count, 1);
    EXPECT_EQ(tree.border->value, TOP_BORDER);
    EXPECT_STREQ(typed.last.name, "TOP_BORDER");
}
