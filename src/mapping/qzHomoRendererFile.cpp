// qzHomoRendererUI: the mapping file, saved and loaded through the renderer's XML document.
//
// The top level is a sequence of elements: the view options, the window rectangle, then one
// HOMO per quad. Overlaps are stored as halves; older files carry full widths under
// LEFT_OVERLAP and its siblings, read when the HALF_ element is absent. Colour keys are text,
// every value followed by a blank, with their number in the attribute "count".
//
// Reading treats the file as hostile: every number is bounded by qzMappingLimits before it
// sizes anything. A quad beyond them is refused whole, with one log line naming it.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "ofAppBaseWindow.h"
#include "ofAppRunner.h"
#include "ofFileUtils.h"
#include "ofLog.h"
#include "qzHomoRendererUI.h"

namespace {

using Border = qzHomoRendererUI::Border;
using Limits = qzMappingLimits;

constexpr const char* kModule = "qzHomoRendererUI";

struct KeyTag {
    qzHomoOverlap::BorderType border;
    const char* tag;
};

// The per-border elements, in file order.
constexpr KeyTag kKeyTags[] = {
    {qzHomoOverlap::LEFT_BORDER, "LEFT_COLOR_KEYS"},
    {qzHomoOverlap::RIGHT_BORDER, "RIGHT_COLOR_KEYS"},
    {qzHomoOverlap::BOTTOM_BORDER, "BOTTOM_COLOR_KEYS"},
    {qzHomoOverlap::TOP_BORDER, "TOP_COLOR_KEYS"},
};

// Every value in the stream's default float form (six significant digits), each followed by
// a blank.
std::string formatColorKeys(const std::vector<float>& keys) {
    std::ostringstream out;
    for (float key : keys)
        out << key << ' ';
    return out.str();
}

// One key value: the leading number of a blank-free token; no finite number reads 0.
float parseKey(const std::string& token) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') ++first;
    float value = 0.0f;
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0f;
    return value;
}

// The list of a "count" text and a key text: as many values as the count says, but never more
// than the text holds nor than the shader takes, so neither a huge count nor a long text can
// fill memory. A count that is no number, or is below 1, gives an empty list (which the
// seamless unit replaces by its default keys).
std::vector<float> parseColorKeys(const std::string& countText, const std::string& text) {
    std::istringstream countStream(countText);
    long long count = 0; // no number reads 0, an overflow the largest value
    countStream >> count;
    std::vector<float> keys;
    if (count <= 0) return keys;
    count = std::min<long long>(count, Limits::MAX_COLOR_KEYS);
    std::istringstream in(text);
    std::string token;
    while (static_cast<long long>(keys.size()) < count && in >> token)
        keys.push_back(parseKey(token));
    return keys;
}

// A double from the document as a float, clamped into the float range.
float toFloat(double v) {
    if (std::isnan(v)) return 0.0f;
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

float readFloat(const ofxXmlSettings& xml, const std::string& tag, float defaultValue) {
    return toFloat(xml.getValue(tag, static_cast<double>(defaultValue)));
}

// Control-point sources span the widened region 0..1; outside it they would only size the mesh.
float clampSource(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// A window size from the file: one that is no positive number keeps `current`, the rest is
// at most what the kit gives a window (X and the frame buffers take that).
float windowSize(float fromFile, float current) {
    if (!(fromFile >= 1.0f)) return current;
    return std::min(fromFile, static_cast<float>(ofAppBaseWindow::MAX_WINDOW_SIZE));
}

float windowPosition(float fromFile) {
    const float bound = static_cast<float>(Limits::MAX_WINDOW_POSITION);
    return std::clamp(fromFile, -bound, bound);
}

// What the quads of one file may still use.
struct LoadBudget {
    long long points = Limits::MAX_POINTS;
    long long meshVertices = Limits::MAX_MESH_VERTICES;
};

} // namespace

// --- save ---

void qzHomoRendererUI::saveSetting(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) slash = path.rfind('\\');
    if (slash != std::string::npos) {
        const std::string folder = path.substr(0, slash);
        ofDirectory::createDirectory(folder, true, true);
        std::printf("dir = %s\n", folder.c_str());
    }

    while (settings.getPushLevel() > 0)
        settings.popTag();
    settings.clear();
    settings.setValue("MONITOR_MODE", monitorMode ? 1 : 0);
    settings.setValue("LOCK_HOTKEY", lockHotkey ? 1 : 0);
    settings.setValue("MULTI_WIN_FULL_SCREEN", multiwindowFullscreen ? 1 : 0);
    settings.setValue("FULL_SCREEN", fullscreen ? 1 : 0);
    settings.setValue("HIDE_CURSOR_ON_FULL_SCREEN", hideCursor ? 1 : 0);
    settings.setValue("V_SYNC", vSync ? 1 : 0);
    settings.setValue("FLIP_Y", flipY ? 1 : 0);
    settings.setValue("TARGET_FPS", targetFPS.get());
    settings.setValue("X", static_cast<double>(windowRect.x));
    settings.setValue("Y", static_cast<double>(windowRect.y));
    settings.setValue("W", static_cast<double>(windowRect.width));
    settings.setValue("H", static_cast<double>(windowRect.height));

    for (qzHomoUI* homo : homos) {
        const qzHomoGrid grid = homo->getGrid();
        qzSeamlessUnit& unit = homo->getSeamlessUnit();
        settings.pushTag("HOMO", settings.addTag("HOMO"));

        const ofRectangle r = unit.getROI();
        settings.setValue("ROI:X", static_cast<double>(r.x));
        settings.setValue("ROI:Y", static_cast<double>(r.y));
        settings.setValue("ROI:W", static_cast<double>(r.width));
        settings.setValue("ROI:H", static_cast<double>(r.height));

        const qzHomoOverlap o = unit.getOverlap();
        settings.setValue("HALF_LEFT_OVERLAP", static_cast<double>(o.left * 0.5f));
        settings.setValue("HALF_RIGHT_OVERLAP", static_cast<double>(o.right * 0.5f));
        settings.setValue("HALF_BOTTOM_OVERLAP", static_cast<double>(o.bottom * 0.5f));
        settings.setValue("HALF_TOP_OVERLAP", static_cast<double>(o.top * 0.5f));

        settings.pushTag("COLOR_KEYS", settings.addTag("COLOR_KEYS"));
        for (const KeyTag& k : kKeyTags) {
            const std::vector<float> keys = unit.getColorKeys(Border(k.border));
            settings.setValue(k.tag, formatColorKeys(keys));
            settings.setAttribute(k.tag, "count", std::to_string(keys.size()));
        }
        settings.popTag();

        settings.setValue("IS_CTRL_PNT_REARRANGED_BY_HOMO", homo->isCtrlPntRearrangedByHomo() ? 1 : 0);
        settings.setValue("TEX_ROWS", homo->getTexRows());
        settings.setValue("TEX_COLS", homo->getTexCols());
        settings.setValue("ROWS", grid.getRows());
        settings.setValue("COLS", grid.getCols());

        settings.pushTag("CONTROL_POINT", settings.addTag("CONTROL_POINT"));
        for (int i = 0; i < grid.getNumPoints(); ++i) {
            const qzHomoGrid::Point& p = grid.getPoint(i);
            settings.pushTag("POINT", settings.addTag("POINT"));
            settings.setValue("SRC_X", static_cast<double>(p.first.x));
            settings.setValue("SRC_Y", static_cast<double>(p.first.y));
            settings.setValue("DST_X", static_cast<double>(p.second.x));
            settings.setValue("DST_Y", static_cast<double>(p.second.y));
            settings.popTag();
        }
        settings.popTag();
        settings.popTag();
    }
    settings.saveFile(path);
}

// --- load ---

void qzHomoRendererUI::loadSetting(const std::string& path) {
    if (!settings.loadFile(path)) return;
    clearHomos();

    const auto readFlag = [this](const char* tag, ofParameter<bool>& parameter) {
        parameter = settings.getValue(tag, parameter ? 1 : 0) != 0;
    };
    readFlag("MONITOR_MODE", monitorMode);
    readFlag("LOCK_HOTKEY", lockHotkey);
    readFlag("MULTI_WIN_FULL_SCREEN", multiwindowFullscreen);
    readFlag("FULL_SCREEN", fullscreen);
    readFlag("HIDE_CURSOR_ON_FULL_SCREEN", hideCursor);
    readFlag("V_SYNC", vSync);
    if (auto w = managedWindow()) w->setVerticalSync(vSync);
    readFlag("FLIP_Y", flipY);
    targetFPS = settings.getValue("TARGET_FPS", targetFPS.get());
    ofSetFrameRate(targetFPS);

    windowRect.x = windowPosition(readFloat(settings, "X", windowRect.x));
    windowRect.y = windowPosition(readFloat(settings, "Y", windowRect.y));
    windowRect.width = windowSize(readFloat(settings, "W", windowRect.width), windowRect.width);
    windowRect.height = windowSize(readFloat(settings, "H", windowRect.height), windowRect.height);
    if (windowRect.width < minimumWindowSize.x || windowRect.height < minimumWindowSize.y) {
        const ofVec2f saved(windowRect.width, windowRect.height);
        windowRect.width = std::max(windowRect.width, minimumWindowSize.x);
        windowRect.height = std::max(windowRect.height, minimumWindowSize.y);
        ofLogNotice(kModule) << "the saved window size " << saved.x << "x" << saved.y << " is raised to "
                             << windowRect.width << "x" << windowRect.height << ", so that the panel fits";
    }
    restoreWindowRect();
    fullscreenDirty = true;

    LoadBudget budget;
    const int fileHomos = settings.getNumTags("HOMO");
    const int homoCount = std::min(fileHomos, Limits::MAX_HOMOS);
    if (fileHomos > homoCount) {
        ofLogWarning(kModule) << "HOMO " << homoCount << " to " << fileHomos - 1
                              << " refused: a mapping holds at most " << Limits::MAX_HOMOS << " quads";
    }
    for (int j = 0; j < homoCount; ++j) {
        if (!settings.pushTag("HOMO", j)) break;

        const ofRectangle r(readFloat(settings, "ROI:X", 0.0f), readFloat(settings, "ROI:Y", 0.0f),
                            readFloat(settings, "ROI:W", 1.0f), readFloat(settings, "ROI:H", 1.0f));

        const auto readOverlap = [this](const char* half, const char* full) {
            if (settings.getNumTags(half) > 0) return toFloat(settings.getValue(half, 0.0) * 2.0);
            return toFloat(settings.getValue(full, 0.0));
        };
        const float left = readOverlap("HALF_LEFT_OVERLAP", "LEFT_OVERLAP");
        const float right = readOverlap("HALF_RIGHT_OVERLAP", "RIGHT_OVERLAP");
        const float bottom = readOverlap("HALF_BOTTOM_OVERLAP", "BOTTOM_OVERLAP");
        const float top = readOverlap("HALF_TOP_OVERLAP", "TOP_OVERLAP");
        const qzHomoOverlap overlap(left, right, top, bottom);

        std::vector<float> keys[4];
        if (settings.getNumTags("COLOR_KEYS") > 0 && settings.pushTag("COLOR_KEYS")) {
            for (int k = 0; k < 4; ++k) {
                const std::string count = settings.getAttribute(kKeyTags[k].tag, "count", std::string("2"));
                const std::string text = settings.getValue(kKeyTags[k].tag, std::string("1.0 0.0 "));
                keys[k] = parseColorKeys(count, text);
            }
            settings.popTag();
        }

        const bool rearranged = settings.getValue("IS_CTRL_PNT_REARRANGED_BY_HOMO", 1) != 0;
        texRows = std::clamp(settings.getValue("TEX_ROWS", 1), 1, Limits::MAX_TEX_SUBDIVISION);
        texCols = std::clamp(settings.getValue("TEX_COLS", 1), 1, Limits::MAX_TEX_SUBDIVISION);
        const int rows = settings.getValue("ROWS", 1);
        const int cols = settings.getValue("COLS", 1);

        // A grid beyond what is left of the mapping's points is no grid the program could have
        // made: the quad is refused whole, so its points never land on another grid.
        const long long points = rows >= 1 && cols >= 1 ? qzHomoGrid::pointCount(rows, cols, overlap)
                                                        : qzHomoGrid().getNumPoints(); // stays the default
        if (points > budget.points) {
            ofLogWarning(kModule) << "HOMO " << j << " refused: its " << rows << " x " << cols << " grid has "
                                  << points << " control points, " << budget.points << " of "
                                  << Limits::MAX_POINTS << " left in the mapping";
            settings.popTag();
            continue;
        }
        qzHomoGrid grid;
        grid.setup(rows, cols, overlap, ofRectangle(0, 0, 1, 1));
        budget.points -= grid.getNumPoints();

        if (settings.getNumTags("CONTROL_POINT") > 0 && settings.pushTag("CONTROL_POINT")) {
            const int filePoints = settings.getNumTags("POINT");
            // Points are matched by index: another count puts them on the wrong grid positions.
            if (filePoints != grid.getNumPoints()) {
                ofLogWarning(kModule)
                    << "HOMO " << j << ": " << filePoints << " control points for a " << rows << " x " << cols
                    << " grid and its overlaps, which has " << grid.getNumPoints() << "; taken in order";
            }
            const int points = std::min(filePoints, grid.getNumPoints());
            for (int i = 0; i < points; ++i) {
                if (!settings.pushTag("POINT", i)) break;
                qzHomoGrid::Point& p = grid.getPoint(i);
                p.first.set(clampSource(readFloat(settings, "SRC_X", 0.0f)),
                            clampSource(readFloat(settings, "SRC_Y", 0.0f)));
                p.second.set(readFloat(settings, "DST_X", 0.0f), readFloat(settings, "DST_Y", 0.0f));
                settings.popTag();
            }
            settings.popTag();
        }
        grid.updateHomography();

        // The mesh has about (texRows + cells + 1) x (texCols + cells + 1) vertices.
        const long long vertices = (static_cast<long long>(texRows) + grid.getTotalRows() + 1) *
                                   (static_cast<long long>(texCols) + grid.getTotalCols() + 1);
        if (vertices > budget.meshVertices) texRows = texCols = 1;
        budget.meshVertices -= (static_cast<long long>(texRows) + grid.getTotalRows() + 1) *
                               (static_cast<long long>(texCols) + grid.getTotalCols() + 1);

        qzHomoUI* homo = addHomo();
        homo->setCtrlPntRearrangedByHomo(rearranged);
        homo->setGrid(grid);
        homo->getSeamlessUnit().setROI(r);
        homo->setTexSubdivision(texRows, texCols);
        for (int k = 0; k < 4; ++k)
            homo->getSeamlessUnit().setColorKeys(Border(kKeyTags[k].border), keys[k]);
        homo->getSeamlessUnit().yFlip = flipY;

        settings.popTag();
    }
    while (settings.getPushLevel() > 0)
        settings.popTag();

    currentHomo = homos.empty() ? nullptr : homos.front();
    // Only show the first quad's values: applying them would give every quad its keys.
    showCurrentHomo();
}
