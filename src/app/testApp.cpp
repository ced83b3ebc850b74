// testApp: set-up, the frame step, drawing, keys and the sender-name file. Monitor Mode is in
// testAppMonitor.cpp.
#include "testApp.h"

#include <cstdio>

#include "ofAppRunner.h"
#include "ofConstants.h"
#include "ofGraphics.h"
#include "ofTexture.h"
#include "ofxXmlSettings.h"
#include "qzColourBuffer.h"
#include "qzFrame.h"

qzTextureSet inputTextures;

namespace {
constexpr int kOrder = OF_EVENT_ORDER_AFTER_APP;
}

testApp::~testApp() {
    if (outputWindow) dropOutputWindow();
    if (mainWindow) {
        ofRemoveListener(mainWindow->events().exit, this, &testApp::onMainWindowExit, kOrder);
        auto& frames = qzFrame::getFrames();
        auto frame = frames.find(mainWindow);
        if (frame != frames.end()) {
            ofRemoveListener(frame->second->resized, this, &testApp::onContainerResized, kOrder);
        }
    }
    if (renderer && renderer->getParent() != nullptr) renderer->getParent()->removeChild(renderer.get());
    if (panelUI && panelUI->getParent() != nullptr) panelUI->getParent()->removeChild(panelUI.get());
    if (mainWindow) ofSetEscapeQuitsApp(escapeQuitsBefore);
}

ofGLFWWindowSettings testApp::mainWindowSettings() {
    ofGLFWWindowSettings settings;
    settings.width = 1280;
    settings.height = 960;
    settings.windowMode = OF_WINDOW;
    settings.title = WINDOW_TITLE;
    return settings;
}

void testApp::setup() {
    mainWindow = ofGetMainLoop()->getCurrentWindow();
    ofSetBackgroundAuto(false); // draw clears only what the renderer does not cover
    // Esc is the application's key: a locked show must not end on it.
    escapeQuitsBefore = ofGetEscapeQuitsApp();
    ofSetEscapeQuitsApp(false);
    ofxBaseGui::setDefaultWidth(250);

    // A missing image leaves it empty (the kit logs it). An image is loaded only when a quad's
    // buffer of its size fits beside it: a picture no quad can show would only hold memory.
    ofTexture placeholder;
    ofLoadImage(placeholder, PLACEHOLDER_IMAGE,
                [](int w, int h) { return ofFbo::memoryCost(qzColourBufferSettings(w, h)); });
    inputTextures.add(placeholder);

    renderer = std::make_shared<qzHomoRendererUI>(1, 1, mainWindow);
    renderer->setTextures(inputTextures);

    panel = std::make_shared<ofxQZPanel>();
    panel->showIcons = false;
    panel->setup(renderer->getParameters(), "settings.xml", 10, 10);

    panelUI = std::make_shared<qzPanelUI>();
    panelUI->setPanel(panel);
    panelUI->setVisible(false);

    ofAddListener(qzFrame::get(mainWindow)->resized, this, &testApp::onContainerResized, kOrder);
    placeViews();

    // The hot-key list starts collapsed; the panel as it then is must fit a restored window.
    if (auto* hotKeys = dynamic_cast<ofxQZGuiGroup*>(panel->getControl("Hot Keys"))) hotKeys->minimize();
    const ofRectangle panelShape = panel->getShape();
    renderer->setMinimumWindowSize(ofVec2f(panelShape.getMaxX(), panelShape.getMaxY()));

    renderer->loadSetting(qzHomoRendererUI::SETTINGS_PATH);
    loadSpoutSettings();

    // Measured before the first update, which opens the output window when the mapping file
    // switched Monitor Mode on.
    measureMonitors();
    ofAddListener(mainWindow->events().exit, this, &testApp::onMainWindowExit, kOrder);
}

void testApp::update() {
    const bool newFrame = receiver->update(false) && receiver->isFrameNew();

    // Copies of the receiver's texture share its GL texture, so frames written into it reach the
    // quads without a swap; only a new GL texture (a new connection, a new size) needs one. A
    // texture the receiver has just made holds no frame until its first receive: the quads keep
    // their picture until then rather than show it black for a frame.
    const ofTexture& received = receiver->texture;
    if (newFrame && received.isAllocated() &&
        (inputTextures.size() == 0 || received.getTextureData().textureID !=
                                          inputTextures.get(0)->getTexture().getTextureData().textureID)) {
        inputTextures.clear();
        inputTextures.add(received);
        renderer->setTextures(inputTextures);
    }
    // The quads redo their passes only for new texels.
    if (newFrame && inputTextures.size() > 0) inputTextures.get(0)->contentChanged();

    renderer->refresh();

    if (renderer->monitorMode && !outputWindow) {
        openOutputWindow();
    } else if (!renderer->monitorMode && outputWindow) {
        closeOutputWindow();
    }
}

void testApp::draw() {
    ofSetColor(255);
    // The kit leaves this window uncleared (setup): only where the renderer's plan for this
    // frame, which its draw in the tree then follows, does not lay its opaque picture over
    // every pixel (the Monitor Mode preview) is a clear needed.
    if (!renderer->planFrame().coversViewport) ofClear(0, 0, 0, 255);
    if (renderer->monitorMode) drawPreview();
    qzFrame::get(mainWindow)->drawTree();
}

void testApp::keyPressed(int key) {
    std::printf("keyPressed()\n");
    renderer->keyPressed(key);
    switch (key) {
    case ' ':
        receiver->spoutReceiver.SelectSenderPanel(nullptr);
        break;
    case 'L':
    case 'l':
        loadSpoutSettings();
        break;
    case 'M':
    case 'm':
        renderer->monitorMode.set(!renderer->monitorMode.get());
        break;
    case 'S':
    case 's':
        saveSpoutSettings();
        break;
    case OF_KEY_F1:
        panelUI->setVisible(!panelUI->isVisible());
        break;
    case OF_KEY_ESC:
        // The window manager's close still ends a locked show; only the key is held back.
        if (renderer->lockHotkey) {
            std::printf("Esc closes nothing while the keys are locked (Lock Hotkey)\n");
        } else {
            mainWindow->setWindowShouldClose();
        }
        break;
    default:
        break;
    }
}

void testApp::loadSpoutSettings() {
    ofxXmlSettings xml;
    xml.loadFile(SPOUT_SETTINGS_PATH);
    xml.pushTag("SPOUT", 0); // when it fails, NAME is looked for at the top level
    const std::string name = xml.getValue("NAME", std::string(), 0);
    receiver = std::make_shared<SpoutLib::Receiver>(name, GL_RGBA8);
    // As with the placeholder: a sender is taken only when a quad's buffer of its size fits too.
    receiver->spoutReceiver.SetFrameRoom([](unsigned int w, unsigned int h) {
        return ofFbo::memoryCost(qzColourBufferSettings(int(w), int(h)));
    });
}

void testApp::saveSpoutSettings() {
    ofxXmlSettings xml;
    xml.addTag("SPOUT");
    xml.pushTag("SPOUT", 0);
    xml.addValue("NAME", receiver->getName());
    xml.popTag();
    xml.saveFile(SPOUT_SETTINGS_PATH);
}
