#pragma once
// A one-line text field over a string parameter: a click starts editing a copy of the value,
// keys edit it at a cursor, Return writes it back. A non-serialisable parameter is read-only.
#include "ofxBaseGui.h"

#include "ofPath.h"

#include <memory>
#include <set>
#include <string>

class ofxQZTextInput : public ofxBaseGui {
public:
    //! An input over `parameter` (shared), `width` × `height`; joins `instances`.
    ofxQZTextInput(ofParameter<std::string> parameter, float width, float height);
    //! Removes both listeners (the key listener from the window it was registered on) and
    //! leaves `instances`.
    ~ofxQZTextInput() override;

    //! Binds the parameter, sizes the widget and registers the value and key listeners once.
    ofxQZTextInput* setup(ofParameter<std::string> parameter, float width, float height);

    //! The parameter's name and a blank, or nothing for an empty name.
    std::string getPrefix() const;
    //! The prefix followed by the value.
    std::string getDisplayText() const;
    //! True while the text is being edited.
    bool isEditing() const { return editing; }
    //! The text being edited and the cursor in it (a character index).
    const std::string& getEditText() const { return editText; }
    std::size_t getCursor() const { return cursor; }

    //! Rows are never serialised on their own: the group writes the parameter.
    void saveTo(pugi::xml_node&) override {}
    void loadFrom(pugi::xml_node&) override {}
    ofAbstractParameter& getParameter() override { return parameter; }
    bool mouseMoved(ofMouseEventArgs&) override { return false; }
    //! Starts editing (or moves the cursor); commits any other input that is editing. The cursor
    //! ends inside the text edited; a commit whose listener destroyed this input ends the press.
    bool mousePressed(ofMouseEventArgs& args) override;
    bool mouseDragged(ofMouseEventArgs&) override { return false; }
    bool mouseReleased(ofMouseEventArgs&) override { return false; }
    bool mouseScrolled(ofMouseEventArgs&) override { return false; }

    //! The value listener: asks for a redraw.
    void valueChanged(std::string& value);
    //! The key listener: edits while editing; never consumes the key.
    void onKeyPressed(ofKeyEventArgs& args);

    //! Every live text input, ordered by address; at most one of them is editing.
    static std::set<ofxQZTextInput*> instances;

protected:
    void render() override;
    bool setValue(float, float, bool) override { return false; }
    void generateDraw() override;

    //! Ends editing and writes the text through the parameter's setter.
    void commit();
    //! Width in pixels of `count` characters, 7.995 each, truncated.
    static int textWidth(std::size_t count);

    ofParameter<std::string> parameter; //!< the edited parameter
    ofPath bg;                          //!< background over the whole shape
    ofPath inputBox;                    //!< the field after the name
    ofVboMesh textMesh;                 //!< the text
    std::string editText;               //!< the copy being edited
    std::size_t cursor = 0;             //!< cursor index into editText
    bool editing = false;               //!< a click started editing; Return ends it
    ofCoreEvents* keyEvents = nullptr;  //!< the window whose key event we listen to
    //! Expires with the input: a press that commits other inputs checks it before going on.
    std::shared_ptr<const char> lifetime = std::make_shared<const char>();
};
