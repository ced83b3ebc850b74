/*
 * Shared setup for the widget tests: an enum whose names follow the mapping's border choices, with
 * its ofxEnumTable, and RendererTree, a parameter tree built in the shape of the renderer's. The
 * constructor gives each parameter its name, initial value and range, then adds the parameters to
 * their groups in a fixed order, which is the order that widgets built from the groups show.
 * Parameters marked not serializable are left out of what the tree saves. Each hot key parameter
 * is made on the heap, and hotKeys keeps a handle to it for the tree's lifetime.
 */
#pragma once
// Shared pieces of the widget tests: an enum type named like the mapping's borders, a
// parameter tree of the renderer's shape.
#include "GuiTestCounters.h"
#include "ofxEnum.h"
#include "ofParameterGroup.h"
#include "ofRectangle.h"

#include <memory>
#include <string>
#include <vector>

// Enumerator order sets the numbers 0..4, which match the table indexes below since values is
// null.
enum TestBorder { ALL_BORDER, LEFT_BORDER, RIGHT_BORDER, BOTTOM_BORDER, TOP_BORDER };

template <> struct ofxEnumTable<TestBorder> {
    static constexpr const char* names[] = {"ALL_BORDER", "LEFT_BORDER", "RIGHT_BORDER", "BOTTOM_BORDER",
                                            "TOP_BORDER"};
    static constexpr const int* values = nullptr;
    static constexpr std::size_t count = 5;
};

//! The renderer's parameter tree: the same names, types, order, ranges and flags.
struct RendererTree {
    // The groups are named before they are added, so the root holds them under their final names.
    RendererTree() {
        root.setName("Seamless Settings");
        roiOverlay.setName("ROI & Overlay");
        colorKey.setName("Color Key");
        hotKeyGroup.setName("Hot Keys");
        monitorMode.set("Monitor Mode", false);
        lockHotkey.set("Lock Hotkey", false);
        multiwindowFullscreen.set("Miltiwindow Fullscreen", false);
        fullscreen.set("Fullscreen", false);
        hideCursor.set("Hide Cursor", false);
        vSync.set("V Sync.", true);
        flipY.set("Flip Y", false);
        targetFPS.set("Target FPS", 60, 0, 120);
        currentFPS.set("Current FPS", 60, 0, 120);
        // Current FPS, Add, Remove and every hot key are excluded from serialization, matching the
        // renderer's flags.
        currentFPS.setSerializable(false);
        add.set("Add", false);
        add.setSerializable(false);
        remove.set("Remove", false);
        remove.setSerializable(false);
        root.add(monitorMode, lockHotkey, multiwindowFullscreen, fullscreen, hideCursor, vSync, flipY);
        root.add(targetFPS, currentFPS, add, remove);
        // The subgroups come after the flat parameters in the root's order and are filled
        // afterwards.
        root.add(roiOverlay, colorKey, hotKeyGroup);

        // The value is the unit rectangle, with min 0,0,0,0 and max 1,1,1,1.
        roi.set("ROI", ofRectangle(0, 0, 1, 1), ofRectangle(0, 0, 0, 0), ofRectangle(1, 1, 1, 1));
        halfLeft.set("Half Left Overlap", 0, 0, 1);
        halfRight.set("Half Right Overlap", 0, 0, 1);
        halfTop.set("Half Top Overlap", 0, 0, 1);
        halfBottom.set("Half Bottom Overlap", 0, 0, 1);
        roiOverlay.add(roi, halfLeft, halfRight, halfTop, halfBottom);

        globalApplying.set("Global Applying", true);
        border.set("Border", ofxEnum<TestBorder>(ALL_BORDER));
        colorKey.add(globalApplying, border);
        // Default keys fall from 1 to 0 in steps of 0.25. Names count from 1, so colorKeys[0] is
        // Color Key 1 with value 1.0.
        const float keys[5] = {1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
        for (int i = 0; i < 5; ++i) {
            colorKeys[i].set("Color Key " + std::to_string(i + 1), keys[i], 0, 1);
            colorKey.add(colorKeys[i]);
        }

        // Each pair becomes a string parameter named by the key text, with the action as its
        // value.
        const std::pair<const char*, const char*> entries[] = {{"(tab)", "next homography"},
                                                               {"(alt+arrow)", "next control point"},
                                                               {"(ctrl+arrow)", "small move"},
                                                               {"(arrow)", "normal move"},
                                                               {"(shift+arrow)", "large move"},
                                                               {"(o)", "display current homo only"},
                                                               {"(t)", "toggle texture visiable"},
                                                               {"(h)", "horizontal split"},
                                                               {"(v)", "vertical split"},
                                                               {"(l)", "load setting"},
                                                               {"(s)", "save setting"},
                                                               {"(r)", "reset setting"},
                                                               {"(F11)", "toggle fullscreen"},
                                                               {"(F12)", "toggle hide cursor"}};
        for (const auto& [key, action] : entries) {
            auto p = std::make_shared<ofParameter<std::string>>(key, action);
            p->setSerializable(false);
            hotKeys.push_back(p);
            hotKeyGroup.add(*p);
        }
    }

    // Declaration order of the members does not set the tree's order; the constructor's add calls
    // do.
    ofParameterGroup root, roiOverlay, colorKey, hotKeyGroup;
    ofParameter<bool> monitorMode, lockHotkey, multiwindowFullscreen, fullscreen, hideCursor, vSync, flipY;
    ofParameter<int> targetFPS, currentFPS;
    ofParameter<bool> add, remove;
    ofParameter<ofRectangle> roi;
    ofParameter<float> halfLeft, halfRight, halfTop, halfBottom;
    ofParameter<bool> globalApplying;
    ofParameter<ofxEnum<TestBorder>> border;
    ofParameter<float> colorKeys[5];
    std::vector<std::shared_ptr<ofParameter<std::string>>> hotKeys;
};
