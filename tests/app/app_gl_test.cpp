// The application end to end in a real window: start-up, the texture it shows, its keys, the
// sender-name file and the texture swap against the sender tool in another process.
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "app_harness.h"
#include "ofxGuiGroup.h"
#include "qzFedFifo.h"
#include "qzColourBuffer.h"
#include "qzGLTest.h"

using qzgltest::near;
using qzgltest::RGBA;
using qzgltest::windowPixel;

namespace {

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The test card's corner marks (top-left red, top-right green, bottom-left blue, bottom-right
// yellow, 48 pixels at 16 from each edge of 1024x768), where the default quad, the middle half
// of the 1280x960 window (320, 240, 640, 480), shows them; black around it.
struct Mark {
    const char* name;
    int x, y;
    RGBA colour;
    bool onQuad = true;
};
const Mark kMarks[] = {
    {"top-left", 345, 265, {255, 0, 0, 255}},     {"top-right", 935, 265, {0, 255, 0, 255}},
    {"bottom-left", 345, 695, {0, 0, 255, 255}},  {"bottom-right", 935, 695, {255, 255, 0, 255}},
    {"outside", 300, 220, {0, 0, 0, 255}, false},
};

// Writes down every value the parameter's change event carries.
struct MonitorModeWatch {
    explicit MonitorModeWatch(ofParameter<bool>& p) : parameter(p) {
        ofAddListener(parameter, this, &MonitorModeWatch::on);
    }
    ~MonitorModeWatch() { ofRemoveListener(parameter, this, &MonitorModeWatch::on); }
    void on(bool& v) { seen.push_back(v); }
    ofParameter<bool>& parameter;
    std::vector<bool> seen;
};

} // namespace

TEST_F(AppTest, StartsWithOneQuadShowingThePlaceholderAndTheHiddenPanelOverIt) {
    testing::internal::CaptureStdout();
    start();
    ASSERT_FALSE(HasFatalFailure());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app->mainWindow, window);
    EXPECT_EQ(ofxBaseGui::getDefaultWidth(), 250.0f);
    ASSERT_EQ(inputTextures.size(), 1);
    EXPECT_EQ(inputTextures.get(0)->getTexture().getWidth(), 1024.0f);
    EXPECT_EQ(inputTextures.get(0)->getTexture().getHeight(), 768.0f);

    ASSERT_TRUE(app->renderer && app->panel && app->panelUI && app->receiver);
    EXPECT_EQ(app->renderer->getHomos().size(), 1u);
    const std::vector<qzContainer*> order{app->renderer.get(), app->panelUI.get()};
    EXPECT_EQ(mainFrame()->getChildren(), order) << "the panel host last: drawn on top, hit first";
    EXPECT_FALSE(app->panelUI->isVisible());
    EXPECT_EQ(app->panelUI->getPanel(), app->panel);
    EXPECT_FALSE(app->panel->showIcons);
    EXPECT_EQ(app->panel->getPosition(), ofPoint(10, 10));
    EXPECT_EQ(app->panel->getWidth(), 250.0f);
    EXPECT_EQ(app->panel->getName(), "Seamless Settings");
    auto* hotKeys = dynamic_cast<ofxGuiGroup*>(app->panel->getControl("Hot Keys"));
    ASSERT_NE(hotKeys, nullptr);
    EXPECT_TRUE(hotKeys->isMinimized());
    auto* colorKey = dynamic_cast<ofxGuiGroup*>(app->panel->getControl("Color Key"));
    ASSERT_NE(colorKey, nullptr);
    EXPECT_FALSE(colorKey->isMinimized());
    EXPECT_EQ(app->receiver->getName(), senderName);
    EXPECT_FALSE(app->renderer->monitorMode.get());

    pass(3);
    drawMain();
    for (const Mark& m : kMarks) {
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(near(windowPixel(m.x, m.y), m.colour, 8));
    }
    EXPECT_FALSE(std::filesystem::exists(root / "settings.xml")) << "the panel's own file is never touched";

    // The preview follows the main window's size from its first report on.
    for (const ofVec2f size : {ofVec2f(1280, 960), ofVec2f(640, 480)}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        if (size.x != window->getWidth()) window->injectWindowSize(int(size.x), int(size.y));
        testApp reference;
        reference.desktopBounds = app->desktopBounds;
        reference.updatePreviewMatrix(size.x, size.y);
        EXPECT_EQ(app->previewMatrix, reference.previewMatrix);
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(AppTest, StartsWithoutAnyFileAndShowsNothingWithoutThePlaceholder) {
    std::filesystem::remove_all(root / "image");
    std::filesystem::remove_all(root / "settings");
    testing::internal::CaptureStdout();
    start();
    ASSERT_FALSE(HasFatalFailure());
    pass(3);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(inputTextures.size(), 1) << "the empty texture is still in the set";
    EXPECT_EQ(app->renderer->getHomos().size(), 1u);
    if (out.find("is created") == std::string::npos) { // an unnamed receiver takes any live sender
        EXPECT_EQ(app->receiver->getName(), "");
        EXPECT_FALSE(inputTextures.get(0)->getTexture().isAllocated());
        drawMain();
        EXPECT_EQ(windowPixel(kMarks[0].x, kMarks[0].y), (RGBA{0, 0, 0, 255}));
    }
}

// A FIFO in the placeholder's place, a whole image waiting in it: start-up goes on at once and
// shows nothing, as without the image, and the FIFO is left unread.
TEST_F(AppTest, APlaceholderThatIsAFifoIsRefusedUnreadLikeAMissingOne) {
    const unsigned char red[4 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    std::string png;
    stbi_write_png_to_func(
        [](void* to, void* data, int size) {
            static_cast<std::string*>(to)->append(static_cast<char*>(data), size);
        },
        &png, 2, 2, 4, red, 8);
    std::filesystem::remove(root / testApp::PLACEHOLDER_IMAGE);
    qztest::FedFifo fifo((root / testApp::PLACEHOLDER_IMAGE).string(), png);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    start();
    const std::string logged = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(count(logged,
                    "couldn't load \"" + ofToDataPath(testApp::PLACEHOLDER_IMAGE) + "\": not a regular file"),
              1)
        << logged;
    ASSERT_EQ(inputTextures.size(), 1);
    EXPECT_FALSE(inputTextures.get(0)->getTexture().isAllocated());
    EXPECT_EQ(app->renderer->getHomos().size(), 1u);
    EXPECT_EQ(fifo.unread(), png);
}

// A placeholder is loaded only when a quad's buffer of its size fits beside it; otherwise it is
// refused whole in one line naming it, rather than held while no quad can show it. A grey image
// decodes in less than that buffer takes, so the decoding alone would not refuse it.
TEST_F(AppTest, APlaceholderIsLoadedOnlyWithRoomForAQuadBufferOfItsSize) {
    const int w = 256, h = 192;
    const std::vector<unsigned char> grey(static_cast<std::size_t>(w) * h, 128);
    ASSERT_TRUE(
        stbi_write_png((root / testApp::PLACEHOLDER_IMAGE).string().c_str(), w, h, 1, grey.data(), w));
    const std::uint64_t file = std::filesystem::file_size(root / testApp::PLACEHOLDER_IMAGE);
    const std::uint64_t texels = ofTexture::memoryCost(w, h, GL_RGBA8);
    const std::uint64_t quadBuffer = ofFbo::memoryCost(qzColourBufferSettings(w, h));
    const std::uint64_t output = ofFbo::memoryCost(qzOutputBufferSettings(1280, 960));
    ASSERT_GT(quadBuffer, file + 2 * grey.size());
    ofFrameMemory& budget = ofFrameMemory::process();
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "room for the quad's buffer" : "room for decoding only");
        budget.setBudget(budget.used() + texels + (room ? quadBuffer + output : quadBuffer - 1));
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        start();
        const std::string logged = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_FALSE(HasFatalFailure());
        pass(2);
        const bool loaded = inputTextures.get(0)->getTexture().isAllocated();
        const bool shown = app->renderer->getHomos()[0]->getSeamlessUnit().getTexture().isAllocated();
        stop();
        budget.setBudget(ofFrameMemory::kBudgetBytes);
        EXPECT_EQ(loaded, room);
        EXPECT_EQ(shown, room);
        const std::string named =
            "image \"" + ofToDataPath(testApp::PLACEHOLDER_IMAGE) + "\" 256x192 not loaded";
        EXPECT_EQ(count(logged, named), room ? 0 : 1) << logged;
        EXPECT_EQ(count(logged, "256x192"), room ? 0 : 1) << "no buffer of its size is tried: " << logged;
    }
}

// A window saved smaller than the panel restarts large enough for it, and says so.
TEST_F(AppTest, ASavedWindowSmallerThanThePanelIsRaisedToIt) {
    std::ofstream(root / qzHomoRendererUI::SETTINGS_PATH) << "<X>40</X><Y>30</Y><W>1</W><H>1</H>";
    testing::internal::CaptureStdout();
    start();
    ASSERT_FALSE(HasFatalFailure());
    const ofRectangle panel = app->panel->getShape();
    const ofRectangle restored = app->renderer->getWindowRect();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GE(restored.width, panel.getMaxX());
    EXPECT_GE(restored.height, panel.getMaxY());
    EXPECT_EQ(count(out, "the saved window size 1x1 is raised to"), 1) << out;
    for (int i = 0; i < 200 && window->getWidth() < panel.getMaxX(); ++i)
        pass();
    EXPECT_GE(window->getWidth(), panel.getMaxX());
    EXPECT_GE(window->getHeight(), panel.getMaxY());
}

// The kit does not clear the main window; every pixel is still drawn each pass, whatever the
// back buffer held: with the panel hidden or shown, the handles shown, a picture drawn in place,
// from the buffer or kept.
TEST_F(AppTest, EveryPassDrawsEveryPixelOfTheMainWindow) {
    testing::internal::CaptureStdout();
    start();
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(HasFatalFailure());
    pass(2);
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"at start", [] {}},
        {"a new input frame", [] { inputTextures.get(0)->contentChanged(); }},
        {"the panel shown", [&] { key(GLFW_KEY_F1); }},
        {"the handles shown", [&] { key(GLFW_KEY_T); }},
        {"nothing new", [] {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        pass();
        // The update of a pass, then its draw twice: a changed picture first (drawn in place),
        // then the same one (from the buffer).
        window->makeCurrent();
        ofGetMainLoop()->setCurrentWindow(window);
        inputTextures.get(0)->contentChanged();
        app->update();
        for (int step = 0; step < 2; ++step) {
            window->makeCurrent();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(0, 0, 0, 0);
            drawMain();
            const int w = window->getWidth(), h = window->getHeight();
            std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            int poisoned = 0;
            for (std::size_t i = 0; i < pixels.size(); i += 4)
                poisoned += pixels[i] == 255 && pixels[i + 1] == 0 && pixels[i + 2] == 255;
            EXPECT_EQ(poisoned, 0) << "draw " << step;
        }
    }
    EXPECT_NO_GL_ERROR();
}

TEST_F(AppTest, EveryKeyPrintsOnceAndTheApplicationsKeysAct) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* name;
        int glfwKey;
        int mods;
    };
    // Keys without an effect of the application's own: they print and reach the renderer only.
    const Case plain[] = {
        {"x", GLFW_KEY_X, 0}, {"F2", GLFW_KEY_F2, 0}, {"Tab", GLFW_KEY_TAB, 0}, {"space", GLFW_KEY_SPACE, 0}};
    for (const Case& c : plain) {
        SCOPED_TRACE(c.name);
        auto receiver = app->receiver;
        const bool visible = app->panelUI->isVisible();
        const bool monitor = app->renderer->monitorMode.get();
        testing::internal::CaptureStdout();
        key(c.glfwKey, c.mods);
        EXPECT_EQ(count(testing::internal::GetCapturedStdout(), "keyPressed()\n"), 1);
        EXPECT_EQ(app->receiver, receiver);
        EXPECT_EQ(app->panelUI->isVisible(), visible);
        EXPECT_EQ(app->renderer->monitorMode.get(), monitor);
    }

    // F1 shows and hides the panel; M and m switch the parameter at once, through its setter.
    MonitorModeWatch watch(app->renderer->monitorMode);
    const struct {
        const char* name;
        int glfwKey;
        int mods;
        bool panel;
        bool monitor;
    } toggles[] = {
        {"F1", GLFW_KEY_F1, 0, true, false},
        {"F1 again", GLFW_KEY_F1, 0, false, false},
        {"m", GLFW_KEY_M, 0, false, true},
        {"M", GLFW_KEY_M, GLFW_MOD_SHIFT, false, false},
        {"F1 once more", GLFW_KEY_F1, 0, true, false},
    };
    for (const auto& c : toggles) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        key(c.glfwKey, c.mods);
        EXPECT_EQ(count(testing::internal::GetCapturedStdout(), "keyPressed()\n"), 1);
        EXPECT_EQ(app->panelUI->isVisible(), c.panel);
        EXPECT_EQ(app->renderer->monitorMode.get(), c.monitor);
    }
    EXPECT_EQ(watch.seen, (std::vector<bool>{true, false}));
}

TEST_F(AppTest, SAndLKeepTheSenderNameAndTheMappingAcrossRuns) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    app->renderer->addHomo();
    std::filesystem::remove_all(root / "settings");
    testing::internal::CaptureStdout();
    key(GLFW_KEY_S); // the renderer saves the mapping first, which makes the folder
    key(GLFW_KEY_L);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(readFile(qzHomoRendererUI::SETTINGS_PATH), "");
    const std::string written = readFile(testApp::SPOUT_SETTINGS_PATH);
    EXPECT_NE(written.find("<NAME>" + senderName + "</NAME>"), std::string::npos) << written;
    stop();

    start();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(app->renderer->getHomos().size(), 2u) << "the saved mapping replaced the default quad";
    EXPECT_EQ(app->receiver->getName(), senderName);

    // L reads the file anew and always makes a new receiver, also for the same name.
    for (const std::string& name : {senderName, senderName + " renamed", senderName}) {
        SCOPED_TRACE(name);
        writeSenderFile("<SPOUT><NAME>" + name + "</NAME></SPOUT>");
        auto before = app->receiver;
        testing::internal::CaptureStdout();
        key(GLFW_KEY_L, GLFW_MOD_SHIFT);
        testing::internal::GetCapturedStdout();
        EXPECT_NE(app->receiver, before);
        EXPECT_EQ(app->receiver->getName(), name);
        EXPECT_FALSE(app->receiver->connected);
    }
    // S with Shift writes the name now held.
    testing::internal::CaptureStdout();
    writeSenderFile("<SPOUT><NAME>" + senderName + " renamed</NAME></SPOUT>");
    key(GLFW_KEY_L);
    key(GLFW_KEY_S, GLFW_MOD_SHIFT);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(readFile(testApp::SPOUT_SETTINGS_PATH).find("<NAME>" + senderName + " renamed</NAME>"),
              std::string::npos);
}

TEST_F(AppTest, SWithoutASettingsFolderWritesNothingAndGoesOn) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    std::filesystem::remove_all(root / "settings");
    app->saveSpoutSettings();
    EXPECT_FALSE(std::filesystem::exists(root / testApp::SPOUT_SETTINGS_PATH));
    pass();
}

TEST_F(AppTest, SwapsInTheSendersTextureOncePerConnectionAndKeepsTheLastFrame) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    const GLuint placeholder = inputTextures.get(0)->getTexture().getTextureData().textureID;
    testing::internal::CaptureStdout();
    pass(5);
    EXPECT_EQ(inputTextures.get(0)->getTexture().getTextureData().textureID, placeholder)
        << "no sender: no swap";

    // The sender publishes a plain magenta image.
    const std::string png = (root / "magenta.png").string();
    std::vector<unsigned char> magenta(320 * 240 * 3);
    for (std::size_t i = 0; i < magenta.size(); i += 3)
        magenta[i] = magenta[i + 2] = 255;
    ASSERT_TRUE(stbi_write_png(png.c_str(), 320, 240, 3, magenta.data(), 320 * 3));
    auto tool = std::make_unique<qztest::ChildProcess>(
        std::vector<std::string>{QZ_SPOUT_SENDER, "--name", senderName, "--png", png, "--fps", "100"});
    // Until the sender's first frame is in the received texture, the quad keeps the placeholder:
    // the texture a connection makes is never shown empty.
    int blackPasses = 0;
    ASSERT_TRUE(qztest::waitUntil(
        [&] {
            pass();
            drawMain();
            const RGBA seen = windowPixel(kMarks[0].x, kMarks[0].y);
            if (!near(seen, kMarks[0].colour, 8) && !near(seen, RGBA{255, 0, 255, 255}, 8)) ++blackPasses;
            return app->receiver->texture.isAllocated() &&
                   inputTextures.get(0)->getTexture().getTextureData().textureID ==
                       app->receiver->texture.getTextureData().textureID;
        },
        60.0)); // a bound only a real fault reaches, even on a loaded machine
    EXPECT_EQ(blackPasses, 0) << "passes that showed neither the placeholder nor the sender's picture";
    qzHasTexture* swapped = inputTextures.get(0);
    EXPECT_EQ(inputTextures.size(), 1);

    // Frames keep arriving in the same GL texture: no further swap, and the quad shows them.
    pass(10);
    EXPECT_EQ(inputTextures.get(0), swapped);
    drawMain();
    for (const Mark& m : kMarks) {
        SCOPED_TRACE(m.name);
        EXPECT_TRUE(near(windowPixel(m.x, m.y), m.onQuad ? RGBA{255, 0, 255, 255} : m.colour, 8));
    }

    // Space lists the live senders (this kit's stand-in for the sender-selection panel).
    const std::string connecting = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(connecting, "[SpoutLib::Receiver] '" + senderName + "' is created 320x240\n"), 1)
        << connecting;
    testing::internal::CaptureStdout();
    key(GLFW_KEY_SPACE);
    const std::string listed = testing::internal::GetCapturedStdout();
    EXPECT_NE(listed.find(senderName), std::string::npos) << listed;
    EXPECT_EQ(inputTextures.get(0), swapped);
    testing::internal::CaptureStdout();

    tool->stop(SIGTERM);
    EXPECT_TRUE(qztest::waitUntil([&] {
        pass();
        return !app->receiver->connected;
    }));
    pass(3);
    EXPECT_FALSE(app->receiver->texture.isAllocated());
    EXPECT_EQ(inputTextures.get(0), swapped) << "a lost sender leaves its last frame in the set";
    EXPECT_TRUE(inputTextures.get(0)->getTexture().isAllocated());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(out, "is created"), 0) << "no new connection while the sender is gone: " << out;
    EXPECT_EQ(count(out, "[SpoutLib::Receiver] '" + senderName + "' is lost\n"), 1)
        << "the frozen picture is explained once: " << out;
    EXPECT_NO_GL_ERROR();
}

TEST_F(AppTest, GStreamersStockProducerFeedsTheQuadsAndIsFoundAgainAfterItStops) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    // videotestsrc's solid green through pipewiresink in provide mode, under the sender name
    // (quoted twice: gst-launch parses its words again, then the structure its value).
    const auto producer = [&](int w, int h) {
        return std::make_unique<qztest::ChildProcess>(std::vector<std::string>{
            "gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=green", "!",
            "video/x-raw,format=BGRx,width=" + std::to_string(w) + ",height=" + std::to_string(h) +
                ",framerate=60/1",
            "!", "pipewiresink", "mode=provide",
            "stream-properties=\"p,node.name=\\\"" + senderName + "\\\"\""});
    };
    const auto showsGreen = [&] {
        pass();
        drawMain();
        for (const Mark& m : kMarks)
            if (!near(windowPixel(m.x, m.y), m.onQuad ? RGBA{0, 255, 0, 255} : m.colour, 8)) return false;
        return true;
    };
    const std::string created = "[SpoutLib::Receiver] '" + senderName + "' is created ";
    testing::internal::CaptureStdout();
    auto gst = producer(320, 240);
    EXPECT_TRUE(qztest::waitUntil(showsGreen)) << "the producer's picture on the quad";
    gst->stop();
    EXPECT_TRUE(qztest::waitUntil([&] {
        pass();
        return !app->receiver->connected;
    }));
    // The lost input keeps its last frame on the quads until the restarted producer's arrives.
    gst = producer(160, 120);
    EXPECT_TRUE(qztest::waitUntil([&] {
        pass();
        return app->receiver->connected && app->receiver->isFrameNew();
    }));
    EXPECT_EQ(app->receiver->width, 160u);
    EXPECT_TRUE(qztest::waitUntil(showsGreen)) << "the restarted producer's picture";
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(out, created + "320x240\n"), 1) << out;
    EXPECT_EQ(count(out, "[SpoutLib::Receiver] '" + senderName + "' is lost\n"), 1) << out;
    EXPECT_EQ(count(out, created + "160x120\n"), 1) << out;
    EXPECT_NO_GL_ERROR();
}

TEST_F(AppTest, TheApplicationsKeysAreNotLockedWithTheRenderers) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    app->renderer->lockHotkey = true;
    testing::internal::CaptureStdout();
    key(GLFW_KEY_F1);
    key(GLFW_KEY_M);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(app->panelUI->isVisible());
    EXPECT_TRUE(app->renderer->monitorMode.get());
    EXPECT_TRUE(std::filesystem::exists(root / qzHomoRendererUI::SETTINGS_PATH))
        << "the locked renderer only saves";
}

TEST_F(AppTest, EscWhileLockedClosesNothingButTheWindowManagersCloseStillEnds) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    const std::string locked = "Esc closes nothing while the keys are locked (Lock Hotkey)\n";
    app->renderer->lockHotkey = true;
    testing::internal::CaptureStdout();
    key(GLFW_KEY_ESCAPE);
    pass(2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(out, locked), 1) << out;
    EXPECT_FALSE(window->isClosed());
    EXPECT_TRUE(std::filesystem::exists(root / qzHomoRendererUI::SETTINGS_PATH))
        << "the locked key still saves";

    window->injectClose(); // the window manager's close
    pass();
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(ofRunMainLoop(), 0);
    stop();

    start(); // unlocked, Esc ends the program as before
    ASSERT_FALSE(HasFatalFailure());
    app->renderer->lockHotkey = false;
    testing::internal::CaptureStdout();
    key(GLFW_KEY_ESCAPE);
    pass();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(out, locked), 0) << out;
    EXPECT_TRUE(window->isClosed());
}

TEST_F(AppTest, MonitorModeIsRefusedOnASingleDisplay) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    if (app->monitorRects.size() != 1) GTEST_SKIP() << "not a single display";
    EXPECT_EQ(app->outputBounds, ofRectangle(0, 0, 0, 0));
    testing::internal::CaptureStdout();
    key(GLFW_KEY_M);
    EXPECT_TRUE(app->renderer->monitorMode.get());
    pass(2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(out, "Monitor Mode needs a monitor besides the primary one\n"), 1) << out;
    EXPECT_FALSE(app->renderer->monitorMode.get());
    EXPECT_FALSE(app->outputWindow);
    EXPECT_EQ(ofGetMainLoop()->getWindows().size(), 1u);
    EXPECT_EQ(mainFrame()->getChildren(),
              (std::vector<qzContainer*>{app->renderer.get(), app->panelUI.get()}));
    drawMain();
    EXPECT_TRUE(near(windowPixel(kMarks[0].x, kMarks[0].y), kMarks[0].colour, 8));
}

// L replaces every quad with the file's. The window shows the file's picture, also when the new
// quads are made where the old ones were and reach the old ones' versions.
TEST_F(AppTest, EachLoadedMappingIsThePictureTheWindowShows) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    // A: the program's own one-quad mapping; B: the same quad over the whole window.
    app->renderer->saveSetting("settings/a.xml");
    qzHomoGrid whole;
    whole.setup(1, 1, qzHomoOverlap(0, 0, 0, 0), ofRectangle(0, 0, 1, 1));
    app->renderer->getCurrentHomo()->setGrid(whole);
    app->renderer->saveSetting("settings/b.xml");
    const auto use = [&](const char* file) {
        std::filesystem::copy_file(root / "settings" / file, root / qzHomoRendererUI::SETTINGS_PATH,
                                   std::filesystem::copy_options::overwrite_existing);
    };
    const auto shown = [&] {
        drawMain();
        const int w = window->getWidth(), h = window->getHeight();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    // Each file's picture from a fresh start on it.
    std::vector<unsigned char> picture[2];
    const char* files[2] = {"a.xml", "b.xml"};
    for (int f = 0; f < 2; ++f) {
        stop();
        use(files[f]);
        start();
        ASSERT_FALSE(HasFatalFailure());
        pass(2);
        picture[f] = shown();
    }
    ASSERT_NE(picture[0], picture[1]);

    for (int load = 0; load < 16; ++load) {
        const int f = load % 2 == 0 ? 0 : 1;
        SCOPED_TRACE(testing::Message() << "load " << load << " of " << files[f]);
        use(files[f]);
        key(GLFW_KEY_L);
        pass(2);
        const std::vector<unsigned char> now = shown();
        ASSERT_EQ(now.size(), picture[f].size());
        int misses = 0;
        for (std::size_t i = 0; i < now.size(); ++i)
            misses += std::abs(now[i] - picture[f][i]) > 1;
        EXPECT_EQ(misses, 0);
    }
    EXPECT_NO_GL_ERROR();
}

// Full screen and back, nothing else changed: the window is where it was, at its size.
TEST_F(AppTest, FullScreenAndBackReturnsTheWindowToItsRectangle) {
    start();
    ASSERT_FALSE(HasFatalFailure());
    window->setWindowShape(900, 700);
    window->setWindowPosition(120, 90);
    waitFor([&] { return window->getWidth() == 900 && window->getWindowPosition() == ofVec2f(120, 90); },
            "the window placed");
    pass(2);
    for (const int toggle : {GLFW_KEY_F11, GLFW_KEY_F11}) {
        const bool on = !window->isFullscreen();
        key(toggle);
        waitFor([&] { return window->isFullscreen() == on; }, on ? "full screen" : "windowed");
        pass(2);
    }
    waitFor([&] { return window->getWidth() == 900 && window->getHeight() == 700; }, "the size back");
    waitFor([&] { return window->getWindowPosition() == ofVec2f(120, 90); }, "the position back");
    EXPECT_EQ(window->getWindowPosition(), ofVec2f(120, 90));
    EXPECT_EQ(app->renderer->getWindowRect(), ofRectangle(120, 90, 900, 700));
}
