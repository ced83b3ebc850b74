#pragma once
// The base of every GUI widget: a rectangle on screen over one parameter, geometry regenerated
// only when something changed, the window's mouse events, and the parameter tree as XML.
#include "ofColor.h"
#include "ofEvents.h"
#include "ofParameter.h"
#include "ofParameterGroup.h"
#include "ofVec3f.h"
#include "ofRectangle.h"
#include "ofVboMesh.h"

#include <cstdint>
#include <string>

class ofImage;
class ofTexture;
namespace pugi {
class xml_node;
}

class ofxBaseGui {
public:
    ofxBaseGui();
    //! Stops listening to the window it registered its mouse events on.
    virtual ~ofxBaseGui();
    ofxBaseGui(const ofxBaseGui&) = delete;
    ofxBaseGui& operator=(const ofxBaseGui&) = delete;

    //! Writes this widget's parameter (a tree for groups) as a child element of `node`.
    virtual void saveTo(pugi::xml_node& node);
    //! Reads this widget's parameter back from the child element of `node` named like it.
    virtual void loadFrom(pugi::xml_node& node);
    //! Moves the top-left corner; the size stays.
    virtual void setPosition(const ofPoint& p);
    virtual void setPosition(float x, float y);
    //! Changes the size; the corner stays.
    virtual void setSize(float w, float h);
    //! Sets position and size at once.
    virtual void setShape(ofRectangle r);
    virtual void setShape(float x, float y, float w, float h);
    //! The parameter this widget shows (a group's parameter group).
    virtual ofAbstractParameter& getParameter() = 0;
    //! Called after every change of the shape.
    virtual void sizeChangedCB();

    //! Mouse handlers: true when the widget used the event (this stops the window's dispatch).
    virtual bool mouseMoved(ofMouseEventArgs& args) = 0;
    virtual bool mousePressed(ofMouseEventArgs& args) = 0;
    virtual bool mouseDragged(ofMouseEventArgs& args) = 0;
    virtual bool mouseReleased(ofMouseEventArgs& args) = 0;
    virtual bool mouseScrolled(ofMouseEventArgs& args) = 0;
    virtual bool mouseEntered(ofMouseEventArgs& args);
    virtual bool mouseExited(ofMouseEventArgs& args);

    //! Regenerates the geometry when a redraw is pending, then renders; marks the frame as drawn.
    void draw();
    //! Asks for new geometry at the next draw.
    void setNeedsRedraw();
    //! True when the widget was drawn in this frame or the previous one.
    bool isGuiDrawing() const;

    //! The name of the parameter.
    std::string getName() const;
    ofRectangle getShape() const { return b; }
    ofPoint getPosition() const { return ofPoint(b.x, b.y); }
    float getWidth() const { return b.width; }
    float getHeight() const { return b.height; }

    //! The group this widget belongs to, or null.
    ofxBaseGui* getParent() const { return parent; }
    void setParent(ofxBaseGui* p) { parent = p; }

    //! Listens to the current window's mouse events, before the application.
    void registerMouseEvents();
    //! Stops listening to the window registerMouseEvents used.
    void unregisterMouseEvents();

    //! Writes the parameter tree to an XML file under the data folder, replacing the old file
    //! only with a complete new one; false when it cannot.
    bool saveToFile(const std::string& filename);
    //! Reads the parameter tree back; a missing or unreadable file changes nothing.
    bool loadFromFile(const std::string& filename);

    //! This widget's own colours, copied from the class-wide defaults at construction.
    void setHeaderBackgroundColor(const ofColor& c) {
        thisHeaderBackgroundColor = c;
        setNeedsRedraw();
    }
    void setBackgroundColor(const ofColor& c) {
        thisBackgroundColor = c;
        setNeedsRedraw();
    }
    void setBorderColor(const ofColor& c) {
        thisBorderColor = c;
        setNeedsRedraw();
    }
    void setTextColor(const ofColor& c) {
        thisTextColor = c;
        setNeedsRedraw();
    }
    void setFillColor(const ofColor& c) {
        thisFillColor = c;
        setNeedsRedraw();
    }
    ofColor getHeaderBackgroundColor() const { return thisHeaderBackgroundColor; }
    ofColor getBackgroundColor() const { return thisBackgroundColor; }
    ofColor getBorderColor() const { return thisBorderColor; }
    ofColor getTextColor() const { return thisTextColor; }
    ofColor getFillColor() const { return thisFillColor; }

    //! Class-wide sizes for widgets created from now on.
    static void setDefaultWidth(float w) { defaultWidth = w; }
    static void setDefaultHeight(float h) { defaultHeight = h; }
    static float getDefaultWidth() { return defaultWidth; }
    static float getDefaultHeight() { return defaultHeight; }
    static float getTextPadding() { return textPadding; }
    //! Class-wide colours for widgets created from now on.
    static void setDefaultHeaderBackgroundColor(const ofColor& c) { headerBackgroundColor = c; }
    static void setDefaultBackgroundColor(const ofColor& c) { backgroundColor = c; }
    static void setDefaultBorderColor(const ofColor& c) { borderColor = c; }
    static void setDefaultTextColor(const ofColor& c) { textColor = c; }
    static void setDefaultFillColor(const ofColor& c) { fillColor = c; }

    //! The text as a textured mesh of the bitmap font, its baseline starting at (x, y).
    static ofVboMesh getTextMesh(const std::string& text, float x, float y);
    //! The font texture the text meshes sample.
    static const ofTexture& getFontTexture();
    //! Fills an allocated RGBA image from a one-bit stencil, least significant bit first: set bits
    //! opaque white, clear bits transparent white; uploads the texture.
    static void loadStencilFromHex(ofImage& img, const unsigned char* data);

    //! Element-safe form of a parameter name: characters an XML name cannot hold become '_'.
    static std::string escapeName(const std::string& name);

protected:
    //! Draws the prepared geometry.
    virtual void render() = 0;
    //! Reacts to a press (check true: test the bounds) or a drag (check false) at (mx, my).
    virtual bool setValue(float mx, float my, bool check) = 0;
    //! Rebuilds the geometry from the shape and the value.
    virtual void generateDraw() = 0;

    //! Draws a text mesh in `color` with alpha blending; colour and blend mode are put back.
    static void renderText(const ofVboMesh& mesh, const ofColor& color);
    //! Makes `own` share the value of `other`, moving the widget's change listener along with it.
    template <typename Parameter, typename Widget, typename Method>
    static void rebindParameter(Parameter& own, const Parameter& other, Widget* widget, Method onChange) {
        ofRemoveListener(own, widget, onChange, OF_EVENT_ORDER_AFTER_APP);
        own.makeReferenceTo(other);
        ofAddListener(own, widget, onChange, OF_EVENT_ORDER_AFTER_APP);
    }

    static float defaultWidth;
    static float defaultHeight;
    static float textPadding;
    static ofColor headerBackgroundColor;
    static ofColor backgroundColor;
    static ofColor borderColor;
    static ofColor textColor;
    static ofColor fillColor;

    ofColor thisHeaderBackgroundColor;
    ofColor thisBackgroundColor;
    ofColor thisBorderColor;
    ofColor thisTextColor;
    ofColor thisFillColor;

    ofRectangle b;                        //!< the shape in window pixels
    ofxBaseGui* parent = nullptr;         //!< the group holding this widget
    bool needsRedraw = true;              //!< geometry is regenerated at the next draw
    uint64_t lastDrawnFrame = UINT64_MAX; //!< frame number of the last draw; none yet
    ofCoreEvents* mouseEvents = nullptr;  //!< the window events this widget listens to
};
