#pragma once
// The top-level GUI panel: a parameter group widget whose header can be grabbed to move it,
// with optional load and save icons at the header's right end that read and write the
// panel's settings file.
#include "ofxQZGuiGroup.h"

#include "ofImage.h"

#include <string>

class ofxQZPanel : public ofxQZGuiGroup {
public:
    ofxQZPanel();
    ~ofxQZPanel() override;

    //! Loads the icons once, listens to the window's mouse and builds the group.
    ofxQZGuiGroup* setup(const ofParameterGroup& parameters, const std::string& filename = "settings.xml",
                         float x = 10, float y = 10);
    //! Ends a grab; true when the group used the release or it fell on the panel.
    bool mouseReleased(ofMouseEventArgs& args) override;

    //! Fills both icon images from their stencils (9 × 8, nearest filtering).
    static void loadIcons();

    //! The icon boxes in the header (computed whether or not the icons are shown).
    const ofRectangle& getLoadBox() const { return loadBox; }
    const ofRectangle& getSaveBox() const { return saveBox; }
    //! True while the header is being dragged.
    bool isGrabbed() const { return bGrabbed; }

    ofEvent<void> loadPressedE; //!< after a click on the load icon has loaded the file
    ofEvent<void> savePressedE; //!< after a click on the save icon has saved the file
    bool showIcons = true;      //!< draw the icons and react to them; set before setup

    static ofImage loadIcon; //!< shared by every panel, filled on the first setup
    static ofImage saveIcon;

protected:
    void render() override;
    //! Press: grab in the header, load or save on an icon. Drag: move while grabbed.
    bool setValue(float mx, float my, bool check) override;
    void generateDraw() override;

    ofRectangle loadBox;   //!< the load icon's box
    ofRectangle saveBox;   //!< the save icon's box
    ofPoint grabPt;        //!< where the header was grabbed, from the top-left corner
    bool bGrabbed = false; //!< the header is being dragged
};
