#pragma once
// An enum parameter as a collapsible list: the header reads "name: value" with a small
// triangle at its right end; opened, one row per name of the value's table, and a press on
// a row selects that name. Every press that opens or closes a list raises getOpenedEvent.
#include "ofxEnum.h"
#include "ofxGuiGroup.h"

#include "ofPath.h"

#include <string>
#include <vector>

//! One row of a drop-down list: shows its value alone and selects it when pressed.
class ofxQZDropDownLabel : public ofxBaseGui {
public:
    ofxQZDropDownLabel() = default;
    //! Removes its own value listener.
    ~ofxQZDropDownLabel() override;

    //! A row whose parameter is named `name` and holds `name`.
    ofxQZDropDownLabel* setup(const std::string& name, float width, float height);
    //! A row over `label` (shared).
    ofxQZDropDownLabel* setup(ofParameter<std::string> label, float width, float height);
    //! Registers `method` of `listener` on the row's value event (order 200), once.
    template <class L> void addListener(L* listener, void (L::*method)(const void*, std::string&)) {
        ofAddListener(label, listener, method, OF_EVENT_ORDER_AFTER_APP);
    }
    template <class L> void removeListener(L* listener, void (L::*method)(const void*, std::string&)) {
        ofRemoveListener(label, listener, method, OF_EVENT_ORDER_AFTER_APP);
    }
    //! The value listener: asks for a redraw.
    void valueChanged(std::string& value);

    //! Rows are never serialised.
    void saveTo(pugi::xml_node&) override {}
    void loadFrom(pugi::xml_node&) override {}
    ofAbstractParameter& getParameter() override { return label; }
    //! True while drawn and over the row.
    bool mouseMoved(ofMouseEventArgs& args) override;
    //! The click: sets the row's value again (its listeners run) and uses the press.
    bool mousePressed(ofMouseEventArgs& args) override;
    bool mouseDragged(ofMouseEventArgs& args) override;
    bool mouseReleased(ofMouseEventArgs&) override { return false; }
    bool mouseScrolled(ofMouseEventArgs&) override { return false; }

protected:
    void render() override;
    bool setValue(float, float, bool) override { return false; }
    void generateDraw() override;
    //! Drawn and over the row.
    bool hit(const ofMouseEventArgs& args) const;

    ofParameter<std::string> label; //!< name and value: one enum name
    ofPath bg;                      //!< background
    ofVboMesh textMesh;             //!< the value
};

class ofxQZDropDownList : public ofxGuiGroup {
public:
    //! A list over `parameter` (shared); joins getInstances. Width and height come from the
    //! groups that hold it, not from the arguments.
    ofxQZDropDownList(ofParameter<ofxEnumBase> parameter, float width, float height);
    //! Leaves getInstances, drops its listeners and deletes its rows.
    ~ofxQZDropDownList() override;

    //! Names the list after the parameter, listens to it and builds the rows.
    ofxQZDropDownList* setup(ofParameter<ofxEnumBase> parameter, float width, float height);
    //! Rebuilds one row per name of the current value's table.
    void rebuildLabels();
    //! The parameter changed: new header now, new rows at the next render.
    void onValueChanged(ofxEnumBase& value);
    //! A row was pressed: prints the parameter's type name and selects the row's name.
    void onLabelClicked(const void* sender, std::string& text);

    //! The enum parameter itself.
    ofAbstractParameter& getParameter() override { return parameter; }
    //! The rows in table order.
    const std::vector<ofxQZDropDownLabel*>& getLabels() const { return labels; }

    //! Every live list.
    static std::vector<ofxQZDropDownList*>& getInstances();
    //! Raised with the list on every press that opens or closes it.
    static ofEvent<const ofxQZDropDownList*>& getOpenedEvent();

protected:
    void render() override;
    //! A tested press inside opens (used) or closes (passed on to the rows) the list.
    bool setValue(float mx, float my, bool check) override;
    void generateDraw() override;

    ofParameter<ofxEnumBase> parameter;      //!< the edited enum parameter
    std::vector<ofxQZDropDownLabel*> labels; //!< the rows, owned
    ofVboMesh arrowMesh;                     //!< the triangle
    ofPath arrowBox;                         //!< the square around it, while open
    bool needsRebuild = false;               //!< rows are rebuilt at the next render
};
