/*
 * GL tests of the drop-down list bound to an enum parameter, run in a window through
 * GuiWindowTest's click, press, moveTo, frame and pixel helpers. Each test gets a group that holds
 * the list, minimized, above a float slider. The list is a ListProbe, which exposes its header
 * text mesh, arrow mesh, box path and closed height. OpenedCounter listens to the list class's
 * shared opened event, which the tests expect to fire on each open and each close. The tests check
 * that header presses only toggle, that row presses select, close and print the parameter type,
 * that drags change nothing, and that rows and header text follow the value.
 */
#include "GuiWindowTest.h"
#include "WidgetTestSupport.h"

#include "ofxGuiGroup.h"
#include "ofxQZDropDownList.h"
#include "ofxSlider.h"

#include <cmath>

namespace {

// The list with its geometry in view.
struct ListProbe : ofxQZDropDownList {
    using ofxQZDropDownList::ofxQZDropDownList;
    // Exposes protected members of the list for inspection. closedH wraps closedHeight.
    const ofMesh& arrow() const { return arrowMesh; }
    const ofPath& box() const { return arrowBox; }
    const ofMesh& headerText() const { return textMesh; }
    float closedH() const { return closedHeight(); }
};

struct OpenedCounter {
    // The opened event belongs to the class, not to one list, so the destructor removes the
    // listener to keep the event from calling a destroyed counter.
    OpenedCounter() { ofAddListener(ofxQZDropDownList::getOpenedEvent(), this, &OpenedCounter::onOpened); }
    ~OpenedCounter() {
        ofRemoveListener(ofxQZDropDownList::getOpenedEvent(), this, &OpenedCounter::onOpened);
    }
    // last records which list raised the event.
    void onOpened(const ofxQZDropDownList*& list) {
        ++count;
        last = list;
    }
    int count = 0;
    const ofxQZDropDownList* last = nullptr;
};

class DropDownTest : public GuiWindowTest {
protected:
    void SetUp() override {
        GuiWindowTest::SetUp();
        root.setup("root", "", 10, 10);
        // The list is added to the group by pointer. TearDown deletes it only after hideAll.
        list = new ListProbe(border, 200, 18);
        root.add(list);
        // Minimized first, so each test starts with the list closed.
        list->minimize();
        gain.set("gain", 0.5f, 0, 1);
        slider = std::make_unique<ofxSlider<float>>(gain, 200, 18);
        root.add(slider.get());
        show(&root);
        // One frame after show lays the group out before any test clicks.
        frame();
    }
    void TearDown() override {
        hideAll();
        delete list;
        GuiWindowTest::TearDown();
    }

    // The header text's vertical middle: shape top plus 3 + 1 + 9, the same offsets the arrow
    // centre uses below.
    float headerY() const { return list->getShape().y + 3 + 1 + 9; }
    float headerX() const { return list->getShape().x + 30; }
    // Compares the vertices with a fresh text mesh at x + 4, y + 16, so wrong text or a wrong
    // position fails.
    void expectHeaderText(const std::string& text) const {
        const ofRectangle s = list->getShape();
        EXPECT_EQ(list->headerText().getVertices(),
                  ofxBaseGui::getTextMesh(text, s.x + 4, s.y + 9 + 4 + 3).getVertices())
            << "header should read \"" << text << "\"";
    }

    // Declared before root and list, so it is built before them and destroyed after them.
    ofParameter<ofxEnum<TestBorder>> border{"Border", ofxEnum<TestBorder>(ALL_BORDER)};
    ofParameter<float> gain;
    std::unique_ptr<ofxSlider<float>> slider;
    ofxGuiGroup root;
    ListProbe* list = nullptr;
    OpenedCounter opened;
};

} // namespace

TEST_F(DropDownTest, PressOnAClosedHeaderOnlyOpens) {
    ChangeCounter<ofxEnumBase> changes(border);
    // Nothing on stdout: opening alone prints nothing.
    testing::internal::CaptureStdout();
    click(headerX(), headerY());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(list->isMinimized());
    EXPECT_EQ(opened.count, 1);
    EXPECT_EQ(opened.last, list);
    EXPECT_EQ(changes.count, 0);
    // Five rows, one per name in the TestBorder table.
    EXPECT_EQ(list->getLabels().size(), 5u);
}

TEST_F(DropDownTest, PressOnARowClosesSelectsAndPrintsOneLine) {
    click(headerX(), headerY());
    ChangeCounter<ofxEnumBase> changes(border);
    struct Case {
        int row;
        TestBorder expected;
    };
    // The current name selected again still notifies.
    for (const Case c : {Case{3, BOTTOM_BORDER}, Case{1, LEFT_BORDER}, Case{1, LEFT_BORDER}}) {
        // A row press closes the list, so it is reopened before each case. The frame lays out the
        // rows before their shapes are read.
        if (list->isMinimized()) click(headerX(), headerY());
        frame();
        const int openedBefore = opened.count, changesBefore = changes.count;
        const ofRectangle row = list->getLabels()[c.row]->getShape();
        testing::internal::CaptureStdout();
        click(row.x + 20, row.y + row.height * 0.5f);
        // A row press prints exactly one line, the type name of the base-view parameter.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), ofParameter<ofxEnumBase>().type() + "\n");
        EXPECT_TRUE(list->isMinimized());
        EXPECT_EQ(opened.count, openedBefore + 1);
        EXPECT_EQ(changes.count, changesBefore + 1);
        EXPECT_EQ(border->value, c.expected);
        EXPECT_STREQ(border->name, ofxEnumTable<TestBorder>::names[c.expected]);
        EXPECT_EQ(border->count, 5u) << "the table stays";
    }
}

TEST_F(DropDownTest, PressOnAnOpenHeaderOnlyCloses) {
    click(headerX(), headerY());
    ChangeCounter<ofxEnumBase> changes(border);
    testing::internal::CaptureStdout();
    click(headerX(), headerY());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(list->isMinimized());
    EXPECT_EQ(opened.count, 2);
    EXPECT_EQ(changes.count, 0);
}

TEST_F(DropDownTest, DragAcrossTheListNeitherOpensNorCloses) {
    click(headerX(), headerY());
    frame();
    ChangeCounter<ofxEnumBase> changes(border);
    ofxBaseGui* slider = root.getControl("gain");
    const ofRectangle s = slider->getShape();
    // Presses on the slider, drags up over the open list and releases on it. The list must ignore
    // a drag that began elsewhere.
    press(s.x + 10, s.y + 9);
    for (float y = s.y; y > list->getShape().y; y -= 7)
        moveTo(s.x + 40, y);
    release(s.x + 40, list->getShape().y + 2);
    EXPECT_FALSE(list->isMinimized());
    EXPECT_EQ(opened.count, 1);
    EXPECT_EQ(changes.count, 0);
}

TEST_F(DropDownTest, AChangeWhileClosedRenamesAtOnceAndStaysClosed) {
    // Setting the parameter while closed updates the header text at once, before any frame.
    border = ofxEnum<TestBorder>(LEFT_BORDER);
    expectHeaderText("Border: LEFT_BORDER");
    frame();
    EXPECT_TRUE(list->isMinimized());
    EXPECT_FLOAT_EQ(list->getHeight(), list->closedH());
    EXPECT_EQ(list->getLabels().size(), 5u);
}

// The group that holds the list fits its rows to 0.98 of its width at the list's right edge;
// rows rebuilt after a change, fitted by the list itself, come out the same.
TEST_F(DropDownTest, RowsTakeTheHoldingGroupsFitBeforeAndAfterARebuild) {
    for (int rebuilt = 0; rebuilt < 2; ++rebuilt) {
        SCOPED_TRACE(rebuilt ? "rebuilt" : "as added");
        ASSERT_EQ(list->getLabels().size(), 5u);
        for (const ofxQZDropDownLabel* row : list->getLabels()) {
            EXPECT_FLOAT_EQ(row->getWidth(), 200 * 0.98f);
            EXPECT_FLOAT_EQ(row->getShape().getMaxX(), list->getShape().getMaxX());
        }
        // The second pass runs after this change and a frame.
        border = ofxEnum<TestBorder>(RIGHT_BORDER);
        frame();
    }
}

TEST_F(DropDownTest, ArrowAndBoxForTheDefaultHeader) {
    const ofRectangle s = list->getShape();
    // The arrow centre lies 9 in from the right edge, at the header text's middle. Each coordinate
    // is snapped to a half pixel by trunc(v - 0.5) + 0.5, and x is then moved by 1. For example, v
    // = 200.3 gives 199 + 0.5 = 199.5.
    const float cx = std::trunc(s.x + s.width - 9 - 0.5f) + 0.5f + 1;
    const float cy = std::trunc(s.y + 1 + 3 + 9 - 0.5f) + 0.5f;
    const std::vector<ofVec3f> triangle = {{cx - 4, cy - 2, 0}, {cx + 4, cy - 2, 0}, {cx, cy + 4, 0}};
    EXPECT_EQ(list->arrow().getVertices(), triangle);
    ASSERT_EQ(list->box().getRectangles().size(), 1u);
    // A 16 by 16 box centred on the arrow.
    EXPECT_EQ(list->box().getRectangles()[0], ofRectangle(cx - 8, cy - 8, 16, 16));

    // On screen: the triangle's middle is white either way, the box only while open.
    const int px = int(cx), py = int(cy), left = int(cx - 8);
    frame();
    EXPECT_EQ(pixel(px, py), ofColor(255));
    // left is the box's left edge column: not white while the list is closed, white once it is
    // open.
    EXPECT_NE(pixel(left, py), ofColor(255));
    click(headerX(), headerY());
    frame();
    EXPECT_EQ(pixel(px, py), ofColor(255));
    EXPECT_EQ(pixel(left, py), ofColor(255));
}

TEST_F(DropDownTest, ValuesWithoutTableOrName) {
    ofParameter<ofxEnumBase> bare("Bare", ofxEnumBase(std::string("SOMETHING")));
    ListProbe bareList(bare, 200, 18);
    // Without a table there are no rows, yet the header still shows the bare name.
    EXPECT_TRUE(bareList.getLabels().empty());
    bareList.setPosition(300, 300);
    bareList.draw();
    EXPECT_EQ(bareList.headerText().getVertices(),
              ofxBaseGui::getTextMesh("Bare: SOMETHING", 304, 300 + 9 + 4 + 3).getVertices());

    ofxEnumBase none = ofxEnum<TestBorder>(ALL_BORDER);
    // An unknown name assigned into a tabled value gives a null name, and the TestBorder table is
    // kept.
    none = ofxEnumBase(std::string("MISSING"));
    ASSERT_EQ(none.name, nullptr);
    // The parameter now holds no name, so the header prints (Null) and the five rows remain.
    border = none;
    expectHeaderText("Border: (Null)");
    frame();
    EXPECT_EQ(list->getLabels().size(), 5u);
}
