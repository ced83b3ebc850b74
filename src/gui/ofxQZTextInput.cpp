#include "ofxQZTextInput.h"

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofTexture.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Width of one character of the addon's font, as the layout computes it.
constexpr double charWidth = 7.995;

bool strictlyInside(const ofRectangle& r, float x, float y) {
    return x > r.x && x < r.x + r.width && y > r.y && y < r.y + r.height;
}

} // namespace

std::set<ofxQZTextInput*> ofxQZTextInput::instances;

ofxQZTextInput::ofxQZTextInput(ofParameter<std::string> p, float width, float height) {
    setup(p, width, height);
    instances.insert(this);
}

ofxQZTextInput::~ofxQZTextInput() {
    ofRemoveListener(parameter, this, &ofxQZTextInput::valueChanged, OF_EVENT_ORDER_AFTER_APP);
    if (keyEvents != nullptr)
        ofRemoveListener(keyEvents->keyPressed, this, &ofxQZTextInput::onKeyPressed,
                         OF_EVENT_ORDER_AFTER_APP);
    instances.erase(this);
}

ofxQZTextInput* ofxQZTextInput::setup(ofParameter<std::string> p, float width, float height) {
    rebindParameter(parameter, p, this, &ofxQZTextInput::valueChanged);
    b.width = width;
    b.height = height;
    setNeedsRedraw();
    // The key listener lives on the current window's events; remember them to remove it there.
    ofCoreEvents& events = ofEvents();
    if (keyEvents != nullptr && keyEvents != &events)
        ofRemoveListener(keyEvents->keyPressed, this, &ofxQZTextInput::onKeyPressed,
                         OF_EVENT_ORDER_AFTER_APP);
    keyEvents = &events;
    ofAddListener(events.keyPressed, this, &ofxQZTextInput::onKeyPressed, OF_EVENT_ORDER_AFTER_APP);
    return this;
}

std::string ofxQZTextInput::getPrefix() const {
    const std::string name = parameter.getName();
    return name.empty() ? std::string() : name + " ";
}

std::string ofxQZTextInput::getDisplayText() const {
    return getPrefix() + parameter.get();
}

int ofxQZTextInput::textWidth(std::size_t count) {
    return static_cast<int>(count * charWidth);
}

void ofxQZTextInput::valueChanged(std::string&) {
    setNeedsRedraw();
}

void ofxQZTextInput::commit() {
    editing = false;
    setNeedsRedraw();
    parameter.set(editText);
}

bool ofxQZTextInput::mousePressed(ofMouseEventArgs& args) {
    if (!isGuiDrawing() || !strictlyInside(b, args.x, args.y)) return false;

    // The cursor goes before the first character that starts right of the click.
    const int dx = static_cast<int>(args.x - b.x);
    const int prefixWidth = textWidth(getPrefix().size());
    const std::size_t length = parameter.get().size();
    cursor = length;
    for (std::size_t i = 0; i < length; ++i) {
        if (dx - prefixWidth - 10 < textWidth(i)) {
            cursor = i;
            break;
        }
    }

    // Committing another input runs its listeners, which may create or destroy inputs, this
    // one included: walk a copy and skip any that is gone by then. The lifetime tokens tell a
    // destroyed input from a new one built at its address.
    std::vector<std::pair<ofxQZTextInput*, std::weak_ptr<const char>>> others;
    for (ofxQZTextInput* input : instances)
        if (input != this) others.emplace_back(input, input->lifetime);
    const std::weak_ptr<const char> self = lifetime;
    for (const auto& [other, token] : others) {
        if (token.expired()) continue;
        if (other->editing && other->parameter.isSerializable()) other->commit();
    }
    if (self.expired()) return true;

    if (parameter.isSerializable() && !editing) {
        editing = true;
        editText = parameter.get();
        setNeedsRedraw();
    }
    // The cursor was measured on the value, which the commits may have shortened, or an edit
    // already under way may be shorter than it.
    cursor = std::min(cursor, editText.size());
    return true;
}

void ofxQZTextInput::onKeyPressed(ofKeyEventArgs& args) {
    if (!editing) return;
    const int key = args.key;
    if (key == OF_KEY_BACKSPACE) {
        if (!editText.empty() && cursor > 0) {
            editText.erase(cursor - 1, 1);
            --cursor;
            setNeedsRedraw();
        }
    } else if (key == 10 || key == OF_KEY_RETURN) {
        commit();
    } else if (key >= 32 && key <= 126) {
        editText.insert(cursor, 1, static_cast<char>(key));
        ++cursor;
        setNeedsRedraw();
    } else if (key == OF_KEY_DEL) {
        if (cursor < editText.size()) {
            editText.erase(cursor, 1);
            setNeedsRedraw();
        }
    } else if (key == OF_KEY_LEFT) {
        if (cursor > 0) --cursor;
    } else if (key == OF_KEY_RIGHT) {
        if (cursor < editText.size()) ++cursor;
    } else if (key == OF_KEY_HOME) {
        cursor = 0;
    } else if (key == OF_KEY_END) {
        cursor = editText.size();
    }
}

void ofxQZTextInput::generateDraw() {
    const int prefixWidth = textWidth(getPrefix().size());
    bg.clear();
    bg.setFilled(true);
    bg.setFillColor(thisFillColor);
    bg.rectangle(b);

    // Half a blank before the end of the name, plus the padding.
    const int d = static_cast<int>(prefixWidth - 7 * 0.5 + textPadding);
    inputBox.clear();
    inputBox.setFilled(true);
    inputBox.setFillColor(thisBackgroundColor);
    inputBox.rectangle(b.x + d, b.y, b.width - d, b.height);

    const std::string text = editing ? getPrefix() + editText : getDisplayText();
    textMesh = getTextMesh(text, b.x + textPadding, b.y + b.height * 0.5f + 4);
}

void ofxQZTextInput::render() {
    bg.draw();
    if (parameter.isSerializable()) inputBox.draw();

    const ofScopedStyle style; // the colour and blending, the style's and GL's, come back
    if (ofGetStyle().blendingMode != OF_BLENDMODE_ALPHA) ofEnableBlendMode(OF_BLENDMODE_ALPHA);
    ofSetColor(textColor);
    const ofTexture& font = getFontTexture();
    font.bind();
    textMesh.draw();
    font.unbind();

    // The cursor shows in the second half of every 500 ms.
    if (editing && ofGetElapsedTimeMillis() % 500 > 250) {
        const int w = textWidth(getPrefix().size() + cursor);
        ofDrawRectangle(b.x + textPadding + w + 1, b.y + 1, 2, b.height - 2);
    }
}
