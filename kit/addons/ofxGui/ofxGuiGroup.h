#pragma once
// A collapsible group of widgets stacked below a header; it forwards the mouse to its elements.
// Elements are handed over on the heap and never deleted by the group.
#include "ofxBaseGui.h"

#include "ofColor.h"
#include "ofPath.h"
#include "ofVec2f.h"
#include "ofVec3f.h"
#include "ofVec4f.h"

#include <string>
#include <vector>

class ofxGuiGroup : public ofxBaseGui {
public:
    //! An open, empty group without a parent; setup gives it its name and place.
    ofxGuiGroup();
    //! A group with one kit widget per parameter of the group.
    explicit ofxGuiGroup(const ofParameterGroup& parameters, const std::string& filename = "settings.xml",
                         float x = 10, float y = 10);
    //! Leaves the elements alone: whoever made them deletes them.
    ~ofxGuiGroup() override;

    //! An empty group named `collectionName` at (x, y), default width, header only.
    ofxGuiGroup* setup(const std::string& collectionName = "", const std::string& filename = "settings.xml",
                       float x = 10, float y = 10);
    //! A group over `parameters` (shared, not copied) with one kit widget per parameter.
    ofxGuiGroup* setup(const ofParameterGroup& parameters, const std::string& filename = "settings.xml",
                       float x = 10, float y = 10);

    //! Places the element below the others, stops its own window listening, becomes its parent;
    //! a sub-group takes this group's file name and its elements are fitted to 0.98 of this
    //! group's width, other elements are fitted and right-aligned only while this group has a
    //! parent.
    void add(ofxBaseGui* element);
    //! A nested kit group over the parameter group.
    void add(const ofParameterGroup& parameters);
    //! The kit widget for a parameter of each of these types.
    void add(ofParameter<int>& parameter);
    void add(ofParameter<float>& parameter);
    void add(ofParameter<bool>& parameter);
    void add(ofParameter<std::string>& parameter);
    void add(ofParameter<ofVec2f>& parameter);
    void add(ofParameter<ofVec3f>& parameter);
    void add(ofParameter<ofVec4f>& parameter);
    void add(ofParameter<ofColor>& parameter);
    void add(ofParameter<ofShortColor>& parameter);
    void add(ofParameter<ofFloatColor>& parameter);

    //! Forgets the elements (without deleting them), empties `parameters`, header-only height.
    void clear();
    //! Closes the group to its header; no element moves; the parent is told the new size.
    void minimize();
    //! Opens the group again; the parent is told the new size.
    void maximize();
    bool isMinimized() const { return minimized; }

    //! Number of elements.
    std::size_t getNumControls() const { return collection.size(); }
    //! The element named `name`, or null.
    ofxBaseGui* getControl(const std::string& name);
    //! The element at an index, or null.
    ofxBaseGui* getControl(std::size_t index);
    //! Gives every element width `w` at this group's right edge, and the elements of a group
    //! among them 0.98 of that, and so on down; this group keeps its own width.
    void setWidthElements(float w);

    //! Press: setValue first; the elements, in order, only while bGuiActive.
    bool mousePressed(ofMouseEventArgs& args) override;
    //! Drag: setValue without the bounds test first, then the elements while bGuiActive.
    bool mouseDragged(ofMouseEventArgs& args) override;
    bool mouseReleased(ofMouseEventArgs& args) override;
    bool mouseMoved(ofMouseEventArgs& args) override;
    bool mouseScrolled(ofMouseEventArgs& args) override;

    //! The group's parameter group.
    ofAbstractParameter& getParameter() override;
    //! Moves the elements along with the group.
    void setShape(float x, float y, float w, float h) override;
    using ofxBaseGui::setShape;
    //! Restacks the elements below the header and takes the matching height.
    void sizeChangedCB() override;

protected:
    void render() override;
    //! A tested press inside the header opens or closes the group.
    bool setValue(float mx, float my, bool check) override;
    void generateDraw() override;

    //! header + spacing + spacingNextElement + 1: the height of a closed group.
    float closedHeight() const;
    //! Offset of the first element below the group's top.
    float elementsTop() const;
    //! Where the next element goes: the elements stack from elementsTop, `spacing` apart.
    float elementsBottom() const;
    //! Height of the open group with its elements.
    float openHeight() const;
    //! Sets each element's y from the heights before it, keeping its x.
    void stackElements();
    //! Offers a mouse event to the elements in order until one uses it.
    bool forward(bool (ofxBaseGui::*handler)(ofMouseEventArgs&), ofMouseEventArgs& args);

    float header = 18;                   //!< header height
    float spacing = 1;                   //!< gap between elements
    float spacingNextElement = 3;        //!< gap above the header that separates groups
    std::vector<ofxBaseGui*> collection; //!< the elements, top to bottom
    ofParameterGroup parameters;         //!< the elements' parameters
    std::string filename;                //!< the settings file of the group's tree
    bool minimized = false;              //!< closed to the header
    bool bGuiActive = false;             //!< a press landed inside; elements get the mouse
    bool headerGapAbove = true;          //!< the separating gap lies above the header (not below)
    ofPath border;                       //!< outline
    ofPath headerBg;                     //!< header background
    ofVboMesh textMesh;                  //!< header text

private:
    bool stacking = false; //!< restacking; element notifications are ignored
};
