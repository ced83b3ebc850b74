// A press on a text input without a window: the commit of the other inputs may destroy the
// pressed one. Run under the sanitizer build, a use of the destroyed input is a failure.
#include "ofAppRunner.h"
#include "ofxQZTextInput.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Input : ofxQZTextInput {
    Input(ofParameter<std::string> p, float y) : ofxQZTextInput(p, 200, 18) { setPosition(0, y); }
    //! Counts as drawn without a draw: presses are taken only by widgets on screen.
    void markDrawn() { lastDrawnFrame = ofGetFrameNum(); }
};

//! Destroys an input when the parameter it listens to changes.
struct Destroyer {
    void onChange(std::string&) { victim.reset(); }
    std::unique_ptr<Input>& victim;
};

bool pressAt(ofxQZTextInput& input, float x, float y) {
    ofMouseEventArgs press(ofMouseEventArgs::Pressed, x, y);
    return input.mousePressed(press);
}

} // namespace

TEST(TextInputPress, AnInputDestroyedByTheCommitItCausedIsLeftAlone) {
    ofParameter<std::string> first("First", "one"), second("Second", "two");
    auto a = std::make_unique<Input>(first, 0);
    auto b = std::make_unique<Input>(second, 20);
    a->markDrawn();
    b->markDrawn();
    ASSERT_TRUE(pressAt(*a, 190, 9));
    ASSERT_TRUE(a->isEditing());

    Destroyer destroyer{b};
    ofAddListener(first, &destroyer, &Destroyer::onChange);
    Input* pressed = b.get();
    EXPECT_TRUE(pressAt(*pressed, 190, 29)) << "the press is still used";
    ofRemoveListener(first, &destroyer, &Destroyer::onChange);
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(a->isEditing()) << "the other input was committed";
    EXPECT_EQ(ofxQZTextInput::instances.size(), 1u);
}
