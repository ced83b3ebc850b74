// Monitor Mode's geometry without windows: the bounding boxes of the monitors, the preview
// matrix and the mapping of preview points into output-window coordinates.
#include <gtest/gtest.h>

#include <vector>

#include "testApp.h"

namespace {

// Treats the point as a row vector times previewMatrix, the same product the other tests use to
// find where a desktop point lands in the main window; z is 0 and is dropped.
ofVec2f throughPreview(const testApp& app, float x, float y) {
    const ofVec3f p = ofVec3f(x, y, 0) * app.previewMatrix;
    return ofVec2f(p.x, p.y);
}

} // namespace

// monitorBounds(true) is the box around every monitor; monitorBounds(false) is the box around
// every monitor but the primary, empty with one monitor or none. In the second case, the
// non-primary monitors span x -1024..3200 and y -200..868, which gives 4224x1068.
TEST(MonitorLayout, BoundsWithAndWithoutThePrimary) {
    struct Case {
        const char* name;
        std::vector<ofRectangle> monitors;
        int primary;
        ofRectangle desktop, output;
    };
    const Case cases[] = {
        {"second on the right",
         {{0, 0, 1920, 1080}, {1920, 0, 1280, 800}},
         0,
         {0, 0, 3200, 1080},
         {1920, 0, 1280, 800}},
        {"both sides of the primary",
         {{-1024, 100, 1024, 768}, {0, 0, 1920, 1080}, {1920, -200, 1280, 1024}},
         1,
         {-1024, -200, 4224, 1280},
         {-1024, -200, 4224, 1068}},
        {"primary listed second",
         {{1280, 0, 1024, 768}, {0, 0, 1280, 960}},
         1,
         {0, 0, 2304, 960},
         {1280, 0, 1024, 768}},
        {"a single display", {{0, 0, 1920, 1080}}, 0, {0, 0, 1920, 1080}, {0, 0, 0, 0}},
        {"no monitor at all", {}, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    // Each case gets a fresh testApp, so no bounds carry over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testApp app;
        app.monitorRects = c.monitors;
        app.primaryMonitorIndex = c.primary;
        EXPECT_EQ(app.monitorBounds(true), c.desktop);
        EXPECT_EQ(app.monitorBounds(false), c.output);
    }
}

TEST(MonitorLayout, PreviewCentresTheDesktopUniformlyScaled) {
    testApp app;
    app.desktopBounds = ofRectangle(0, 0, 3840, 1080);
    app.updatePreviewMatrix(1280, 960);
    // The scale fits the desktop plus 50 units into the limiting side: 1280 / (3840 + 50) ≈ 0.329.
    // The scaled height is 1080 × 0.329 ≈ 355.4, so (960 − 355.4) / 2 ≈ 302.3 on top, and (1280 −
    // 1263.5) / 2 ≈ 8.2 on the left.
    const float s = 1280.0f / 3890.0f;
    const ofVec2f topLeft = throughPreview(app, 0, 0);
    const ofVec2f bottomRight = throughPreview(app, 3840, 1080);
    EXPECT_NEAR(topLeft.x, 8.2f, 0.05f);
    EXPECT_NEAR(topLeft.y, 302.3f, 0.05f);
    EXPECT_NEAR(bottomRight.x, 1271.8f, 0.05f);
    EXPECT_NEAR(bottomRight.y, 657.7f, 0.05f);
    EXPECT_NEAR(bottomRight.x - topLeft.x, 3840 * s, 0.01f);

    // A tall window: the height limits the scale; the desktop's centre stays on the window's.
    app.desktopBounds = ofRectangle(-500, 200, 1000, 600);
    app.updatePreviewMatrix(400, 2000);
    const ofVec2f centre = throughPreview(app, 0, 500);
    EXPECT_NEAR(centre.x, 200, 0.01f);
    EXPECT_NEAR(centre.y, 1000, 0.01f);
    // Here 400 / (1000 + 50) is the smaller ratio, against 2000 / (600 + 50) for the height.
    EXPECT_NEAR(throughPreview(app, 500, 500).x - centre.x, 500 * 400.0f / 1050, 0.01f);
}

TEST(MonitorLayout, PreviewPointsMapToTheOutputWindowPointShownThere) {
    testApp app;
    app.monitorRects = {{0, 0, 1280, 960}, {1280, 0, 1024, 768}};
    app.desktopBounds = app.monitorBounds(true);
    app.outputBounds = app.monitorBounds(false);
    app.updatePreviewMatrix(1280, 960);
    const ofVec2f outputPoints[] = {{0, 0}, {100, 50}, {1023, 767}, {-20, 900}};
    for (const ofVec2f& o : outputPoints) {
        SCOPED_TRACE(testing::Message() << o.x << ", " << o.y);
        // The output bounds start at x 1280, so output point o lies at desktop point (o.x + 1280,
        // o.y). The point (-20, 900) lies outside the output, and it must still map back
        // unclamped.
        const ofVec2f shown = throughPreview(app, o.x + 1280, o.y);
        // The mapping must carry the event's type, button and scroll through unchanged.
        ofMouseEventArgs press(ofMouseEventArgs::Scrolled, shown.x, shown.y, 2, 0.5f, -1.0f);
        const ofMouseEventArgs mapped = app.mapToOutput(press);
        EXPECT_NEAR(mapped.x, o.x, 0.01f);
        EXPECT_NEAR(mapped.y, o.y, 0.01f);
        EXPECT_EQ(mapped.type, ofMouseEventArgs::Scrolled);
        EXPECT_EQ(mapped.button, 2);
        EXPECT_EQ(mapped.scrollX, 0.5f);
        EXPECT_EQ(mapped.scrollY, -1.0f);
    }
}
