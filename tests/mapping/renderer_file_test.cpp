// The mapping file without GL: what a save writes, what a load rebuilds, and hostile files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "qzFileSizeLimit.h"
#include "renderer_support.h"

using namespace renderertest;

namespace {

using Keys = std::vector<float>;
// The list each border holds when its file gives no COLOR_KEYS at all, or a list that cannot be
// used: a count that is negative, not a number or empty, a single value, or fewer values than a
// count above them. A fresh quad saves it as "1 0.75 0.5 0.25 0 ".
const Keys kDefaultKeys{1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
// Index k of QuadState::keys follows this order: left, right, bottom, top. The overlap array uses
// a different order, but each array is compared with itself index by index, so the two orders
// never meet.
constexpr qzHomoOverlap::BorderType kBorders[] = {qzHomoOverlap::LEFT_BORDER, qzHomoOverlap::RIGHT_BORDER,
                                                  qzHomoOverlap::BOTTOM_BORDER, qzHomoOverlap::TOP_BORDER};

// The top-level elements of a file in front of its HOMO elements.
const char* kHead =
    "<MONITOR_MODE>0</MONITOR_MODE><LOCK_HOTKEY>0</LOCK_HOTKEY><MULTI_WIN_FULL_SCREEN>0</"
    "MULTI_WIN_FULL_SCREEN>"
    "<FULL_SCREEN>0</FULL_SCREEN><HIDE_CURSOR_ON_FULL_SCREEN>0</HIDE_CURSOR_ON_FULL_SCREEN><V_SYNC>1</V_SYNC>"
    "<FLIP_Y>0</FLIP_Y><TARGET_FPS>60</TARGET_FPS><X>0</X><Y>0</Y><W>800</W><H>600</H>";

// Everything a file keeps of one quad.
struct QuadState {
    ofRectangle roi;
    // Full overlap widths as getOverlap reports them, stored left, right, top, bottom. The file
    // stores halves of these.
    float overlap[4];
    // One list per border, in kBorders order, as keysOf returns it.
    Keys keys[4];
    bool rearranged;
    // texRows and texCols are the texture subdivision. rows and cols are the grid's cells; its
    // points run one past them in each direction.
    int texRows, texCols, rows, cols;
    // Each pair's first member is the source position and its second the destination, as the SRC_
    // and DST_ elements load them.
    std::vector<qzHomoGrid::Point> points;
};

// Copies out everything a save writes for one quad into plain values, so a snapshot taken before a
// save can be compared field by field with the quad a later load rebuilds.
QuadState stateOf(qzHomoUI* homo) {
    QuadState s;
    qzSeamlessUnit& unit = homo->getSeamlessUnit();
    s.roi = unit.getROI();
    const qzHomoOverlap o = unit.getOverlap();
    // Reordered to left, right, top, bottom. Only equality against another snapshot is tested, so
    // any fixed order would do.
    const float widths[] = {o.left, o.right, o.top, o.bottom};
    std::copy(std::begin(widths), std::end(widths), s.overlap);
    for (int k = 0; k < 4; ++k)
        s.keys[k] = keysOf(homo, kBorders[k]);
    s.rearranged = homo->isCtrlPntRearrangedByHomo();
    s.texRows = homo->getTexRows();
    s.texCols = homo->getTexCols();
    // The grid is copied into a local, and every point up to getNumPoints is read. That count
    // includes the border points an overlap adds, so they are compared too.
    const qzHomoGrid g = homo->getGrid();
    s.rows = g.getRows();
    s.cols = g.getCols();
    for (int i = 0; i < g.getNumPoints(); ++i)
        s.points.push_back(g.getPoint(i));
    return s;
}

// Floats are compared exactly. A round trip must therefore bring every value back bit for bit,
// unless the test first patches a known rounding into the expected state.
void expectSameState(const QuadState& a, const QuadState& b) {
    EXPECT_EQ(a.roi, b.roi);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(a.overlap[k], b.overlap[k]) << k;
        EXPECT_EQ(a.keys[k], b.keys[k]) << k;
    }
    EXPECT_EQ(a.rearranged, b.rearranged);
    EXPECT_EQ(a.texRows, b.texRows);
    EXPECT_EQ(a.texCols, b.texCols);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.cols, b.cols);
    // ASSERT returns only from this helper. The point loop then never indexes past the shorter
    // list, and the calling test goes on to its next case.
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].first, b.points[i].first) << i;
        EXPECT_EQ(a.points[i].second, b.points[i].second) << i;
    }
}

// Runs the renderer without a window. Files it saves and loads by a relative name are read and
// written through data under the same name.
class RendererFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = std::make_unique<qzHomoRendererUI>(1, 1);
        // Gives the renderer a size before any quad is edited or saved. The window values a save
        // writes come from the renderer, not from any screen.
        renderer->setSize(ofVec2f(1000, 800));
    }
    // at() throws on an index past the last quad, so a test that expected more quads fails with an
    // exception instead of reading past the list.
    qzHomoUI* homo(int i) const { return renderer->getHomos().at(i); }
    // Loads a file made of the standard head and the given HOMO elements.
    void loadHomos(const std::string& homos) {
        // Overwrites m.xml every call, so each case in a loop loads only its own quads behind the
        // same head.
        data.write("m.xml", std::string(kHead) + homos);
        renderer->loadSetting("m.xml");
    }

    // Declared before renderer, so the renderer is destroyed first and the data root outlives it.
    TempDataRoot data;
    std::unique_ptr<qzHomoRendererUI> renderer;
};

} // namespace

TEST_F(RendererFileTest, SaveLoadSaveGivesTheSameFileAndTheSameQuads) {
    // Two adds make three quads. Each one below gets different settings so that a load mixing them
    // up would show.
    renderer->add = true;
    renderer->add = true;
    renderer->flipY = true;
    renderer->targetFPS = 45;
    renderer->monitorMode = true;
    renderer->globalApplying = true; // the load must not spread the first quad's keys
    qzSeamlessUnit& a = homo(0)->getSeamlessUnit();
    a.setROI(ofRectangle(0.1f, 0.2f, 0.3f, 0.4f));
    homo(0)->setOverlap(qzHomoOverlap(0.3f, 0.1f, 0.05f, 0.7f));
    // 0.1234567 has more digits than the file keeps. It comes back as 0.123457, which the expected
    // state is patched with below.
    a.setColorKeys(Border(qzHomoOverlap::LEFT_BORDER), Keys{1.0f, 0.1234567f, 0.0f});
    a.setColorKeys(Border(qzHomoOverlap::TOP_BORDER), Keys{0.9f, 0.6f, 0.3f, 0.2f, 0.1f, 0.05f, 0.0f});
    homo(0)->setCtrlPntRearrangedByHomo(false);
    // A texture subdivision of 7 by 9 that differs from the default, so a load that fell back to
    // defaults would fail the comparison.
    homo(0)->setTexSubdivision(7, 9);
    homo(1)->setOverlap(qzHomoOverlap(0, 0.2f, 0, 0));
    homo(1)->splitHorizontal();
    homo(1)->splitHorizontal();
    homo(1)->splitVertical();
    homo(1)->getSeamlessUnit().setColorKeys(Border(qzHomoOverlap::RIGHT_BORDER), Keys{0.8f, 0.2f});
    homo(2)->splitVertical();
    homo(2)->getCtrlRects()[1]->setPosition(ofVec2f(333.3f, 77.7f)); // a dragged handle

    std::vector<QuadState> before;
    for (qzHomoUI* q : renderer->getHomos())
        before.push_back(stateOf(q));

    testing::internal::CaptureStdout();
    renderer->saveSetting(qzHomoRendererUI::SETTINGS_PATH);
    // Saving under SETTINGS_PATH logs its folder on standard output. A save to a bare file name
    // logs nothing, as a later test checks.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "dir = settings\n");
    const std::string first = data.read(qzHomoRendererUI::SETTINGS_PATH);

    // These values are changed after the save, so only the load can bring back the saved ones.
    // remove drops a quad, so three quads after the load show the file rebuilt them.
    renderer->flipY = false;
    renderer->targetFPS = 10;
    renderer->remove = true;
    renderer->loadSetting(qzHomoRendererUI::SETTINGS_PATH);
    ASSERT_EQ(renderer->getHomos().size(), 3u);
    // After a load the first quad is the current one.
    EXPECT_EQ(renderer->getCurrentHomo(), homo(0));
    EXPECT_TRUE(renderer->flipY);
    EXPECT_TRUE(renderer->monitorMode);
    EXPECT_EQ(renderer->targetFPS, 45);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QuadState expected = before[i];
        // The value as written with six significant digits, which is all the file keeps of a key.
        if (i == 0) expected.keys[0] = Keys{1.0f, 0.123457f, 0.0f}; // six significant digits
        expectSameState(stateOf(homo(i)), expected);
        // Every quad's yFlip follows the FLIP_Y the file loaded.
        EXPECT_TRUE(homo(i)->getSeamlessUnit().yFlip);
    }

    renderer->saveSetting("again.xml");
    // The same state saves to the same bytes, so a load lost nothing that a save writes.
    EXPECT_EQ(data.read("again.xml"), first);
}

// Saves, loads and saves again: the two files must be the same bytes, and the quads the same.
void expectRoundTrip(qzHomoRendererUI& renderer, const TempDataRoot& data) {
    // Snapshots every quad before the save; they are compared after the reload.
    std::vector<QuadState> before;
    for (qzHomoUI* q : renderer.getHomos())
        before.push_back(stateOf(q));
    renderer.saveSetting("round.xml");
    testing::internal::CaptureStderr();
    renderer.loadSetting("round.xml");
    // An empty standard error shows that the load refused no quad and logged no point-count
    // mismatch.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // nothing refused
    // ASSERT returns from the helper before the index loop can read past the reloaded quads.
    ASSERT_EQ(renderer.getHomos().size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        expectSameState(stateOf(renderer.getHomos()[i]), before[i]);
    renderer.saveSetting("again.xml");
    // Compares whole files. Anything the snapshot leaves out but the file keeps is covered here.
    EXPECT_EQ(data.read("again.xml"), data.read("round.xml"));
}

// The splits go as far as the mapping's points allow, refuse the next one with a log line, and
// what they made loads back exactly; with an overlap its border cells count.
TEST_F(RendererFileTest, TheLargestGridTheSplitsMakeLoadsBack) {
    const struct {
        qzHomoOverlap overlap;
        int rows, cols;
    } cases[] = {
        {{0, 0, 0, 0}, 128, 64}, // 129 x 65 points; 128 x 128 would be 129 x 129
        {{1, 1, 1, 1}, 64, 32},  // 129 x 65 with the border cells
        {{0.3f, 0, 0.05f, 0.7f}, 64, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
        // A new renderer for each case, so every case starts from one quad with a 1 x 1 grid.
        renderer = std::make_unique<qzHomoRendererUI>(1, 1);
        renderer->setSize(ofVec2f(1000, 800));
        homo(0)->setOverlap(c.overlap);
        renderer->keyPressed('h'); // leaves rearranged mode when there is an overlap
        testing::internal::CaptureStderr();
        // Sixteen alternating splits ask for more than the point limit allows. At least one must
        // be refused, and the log is checked for that line.
        for (int i = 0; i < 16; ++i)
            renderer->keyPressed(i % 2 == 0 ? 'h' : 'v');
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("split refused"), std::string::npos);
        EXPECT_EQ(homo(0)->getGrid().getRows(), c.rows);
        EXPECT_EQ(homo(0)->getGrid().getCols(), c.cols);
        // Whatever the splits made stays within the mapping's point limit.
        EXPECT_LE(renderer->countPoints(), qzMappingLimits::MAX_POINTS);
        // Neither split fits any more.
        EXPECT_GT(homo(0)->pointsAfterSplit(true), qzMappingLimits::MAX_POINTS);
        EXPECT_GT(homo(0)->pointsAfterSplit(false), qzMappingLimits::MAX_POINTS);
        // Moves one control point off its place, so the round trip also covers a point that is not
        // where the grid set it.
        homo(0)->getCtrlRects()[7]->setPosition(ofVec2f(333.3f, 77.7f)); // a dragged handle
        expectRoundTrip(*renderer, data);
    }
}

// A split that brings the mapping to exactly its most points goes through, for one grid and
// summed over quads, and loads back.
TEST_F(RendererFileTest, ASplitToExactlyTheMostPointsGoesThrough) {
    // Each grid has (rows + 1) x (cols + 1) points, and 'h' doubles the rows, from 32 to 64 in
    // both cases. 65 x 130 = 8450, and 2 x 65 x 65 = 8450, which the assertion below requires to
    // be exactly MAX_POINTS.
    const struct {
        const char* what;
        std::string homos; // the first quad is split
        int rows, cols;    // its grid after the split
    } cases[] = {
        {"one grid of 65 x 130 points", "<HOMO><ROWS>32</ROWS><COLS>129</COLS></HOMO>", 64, 129},
        {"two grids of 65 x 65 points",
         "<HOMO><ROWS>32</ROWS><COLS>64</COLS></HOMO><HOMO><ROWS>64</ROWS><COLS>64</COLS></HOMO>", 64, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The loaded file replaces the quads, so each case starts from its own grids.
        loadHomos(c.homos);
        testing::internal::CaptureStderr();
        renderer->keyPressed('h');
        // Nothing is logged: a split that lands exactly on the limit is allowed, not refused.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(homo(0)->getGrid().getRows(), c.rows);
        EXPECT_EQ(homo(0)->getGrid().getCols(), c.cols);
        EXPECT_EQ(renderer->countPoints(), qzMappingLimits::MAX_POINTS);
        expectRoundTrip(*renderer, data);
    }
}

// An overlap whose border cells the mapping cannot hold is refused; the quad keeps its grid.
TEST_F(RendererFileTest, AnOverlapBeyondThePointsIsRefused) {
    // Six 'h' and six 'v' presses double each direction six times, from 1 to 64.
    for (int i = 0; i < 12; ++i)
        renderer->keyPressed(i % 2 == 0 ? 'h' : 'v'); // 64 x 64
    ASSERT_EQ(homo(0)->getGrid().getCols(), 64);
    // The point count before any overlap, 65 x 65. The accepted overlap at the end must leave more
    // than this.
    const int points = homo(0)->getGrid().getNumPoints();
    renderer->halfTopOverlap = 0.5f; // 32 border rows: 97 x 65 points
    ASSERT_EQ(homo(0)->getGrid().getNumPoints(), 97 * 65);
    testing::internal::CaptureStderr();
    renderer->halfLeftOverlap = 0.5f; // 32 border columns more: 97 x 97 points
    EXPECT_NE(testing::internal::GetCapturedStderr().find("overlap refused"), std::string::npos);
    // The refused overlap leaves both the grid and the left width as they were.
    EXPECT_EQ(homo(0)->getGrid().getNumPoints(), 97 * 65);
    EXPECT_EQ(homo(0)->getSeamlessUnit().getOverlap().left, 0.0f);
    // A half width of 0.1 is a full width of 0.2, which is what getOverlap reports next.
    renderer->halfLeftOverlap = 0.1f; // 7 border columns fit: 97 x 72
    EXPECT_FLOAT_EQ(homo(0)->getSeamlessUnit().getOverlap().left, 0.2f);
    EXPECT_EQ(homo(0)->getGrid().getNumPoints(), 97 * 72);
    EXPECT_GT(homo(0)->getGrid().getNumPoints(), points);
    expectRoundTrip(*renderer, data);
}

// "Add" stops at the most quads a mapping holds, with a log line, and all of them load back.
TEST_F(RendererFileTest, TheMostQuadsAddMakesLoadBack) {
    // Starts at 1 because the renderer was built with one quad. The loop brings it to exactly
    // MAX_HOMOS.
    for (int i = 1; i < qzMappingLimits::MAX_HOMOS; ++i)
        renderer->add = true;
    ASSERT_EQ(static_cast<int>(renderer->getHomos().size()), qzMappingLimits::MAX_HOMOS);
    testing::internal::CaptureStderr();
    renderer->add = true;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Add refused"), std::string::npos);
    // A refused Add also turns the add flag back off.
    EXPECT_FALSE(renderer->add);
    EXPECT_EQ(static_cast<int>(renderer->getHomos().size()), qzMappingLimits::MAX_HOMOS);
    // Index 255 is the last quad, since the constructor below reports 256 made. Giving it an
    // overlap puts border points on the final quad of the file.
    homo(255)->setOverlap(qzHomoOverlap(0.2f, 0, 0, 0));
    expectRoundTrip(*renderer, data);

    testing::internal::CaptureStderr();
    // A 20 x 20 layout asks for 400 quads. The constructor makes only MAX_HOMOS and logs the
    // difference.
    qzHomoRendererUI crowded(20, 20);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("400 quads asked for, 256 made"),
              std::string::npos);
    EXPECT_EQ(static_cast<int>(crowded.getHomos().size()), qzMappingLimits::MAX_HOMOS);
}

// The mapping holds the operator's set-up: a umask that keeps files private keeps it private.
TEST_F(RendererFileTest, ANewMappingFileTakesTheUmask) {
    // A new file gets mode 0666 with the umask's bits cleared: 0666 & ~077 = 0600, and 0666 & ~022
    // = 0644.
    const struct { mode_t mask, mode; } cases[] = {{077, 0600}, {022, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // A different folder for each case, so every save creates a new file that takes the
        // current umask.
        const std::string path = "m" + std::to_string(c.mask) + "/homo_setting.xml";
        const mode_t previous = umask(c.mask);
        renderer->saveSetting(path);
        // The previous umask is restored at once, so the rest of the process keeps its mask.
        umask(previous);
        struct stat st {};
        ASSERT_EQ(stat(data.path(path).c_str(), &st), 0);
        // Only the permission bits are compared; the file-type bits are masked off.
        EXPECT_EQ(st.st_mode & 0777, c.mode);
    }
}

TEST_F(RendererFileTest, SavedFileHasTheElementsInOrder) {
    // A full left width of 0.3 is saved as the half, 0.15.
    homo(0)->setOverlap(qzHomoOverlap(0.3f, 0, 0, 0));
    renderer->saveSetting("plain.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(data.path("plain.xml").c_str()));
    std::vector<std::string> top;
    for (pugi::xml_node n : doc.children())
        top.push_back(n.name());
    EXPECT_EQ(top, (std::vector<std::string>{"MONITOR_MODE", "LOCK_HOTKEY", "MULTI_WIN_FULL_SCREEN",
                                             "FULL_SCREEN", "HIDE_CURSOR_ON_FULL_SCREEN", "V_SYNC", "FLIP_Y",
                                             "TARGET_FPS", "X", "Y", "W", "H", "HOMO"}));
    EXPECT_STREQ(doc.child("V_SYNC").text().get(), "1");
    pugi::xml_node homoNode = doc.child("HOMO");
    std::vector<std::string> children;
    for (pugi::xml_node n : homoNode.children())
        children.push_back(n.name());
    EXPECT_EQ(children, (std::vector<std::string>{"ROI", "HALF_LEFT_OVERLAP", "HALF_RIGHT_OVERLAP",
                                                  "HALF_BOTTOM_OVERLAP", "HALF_TOP_OVERLAP", "COLOR_KEYS",
                                                  "IS_CTRL_PNT_REARRANGED_BY_HOMO", "TEX_ROWS", "TEX_COLS",
                                                  "ROWS", "COLS", "CONTROL_POINT"}));
    EXPECT_STREQ(homoNode.child("HALF_LEFT_OVERLAP").text().get(), "0.15");
    // A fresh quad saves a texture subdivision of 25 rows.
    EXPECT_STREQ(homoNode.child("TEX_ROWS").text().get(), "25");
    std::vector<std::string> roi;
    for (pugi::xml_node n : homoNode.child("ROI").children())
        roi.push_back(n.name());
    EXPECT_EQ(roi, (std::vector<std::string>{"X", "Y", "W", "H"}));
    std::vector<std::string> keys;
    for (pugi::xml_node n : homoNode.child("COLOR_KEYS").children()) {
        keys.push_back(n.name());
        // Every list keeps a trailing space after its last key and states its length in a count
        // attribute.
        EXPECT_STREQ(n.text().get(), "1 0.75 0.5 0.25 0 ");
        EXPECT_STREQ(n.attribute("count").value(), "5");
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"LEFT_COLOR_KEYS", "RIGHT_COLOR_KEYS", "BOTTOM_COLOR_KEYS",
                                              "TOP_COLOR_KEYS"}));
    // One border column: two rows of three points, each with its four values.
    pugi::xml_node points = homoNode.child("CONTROL_POINT");
    // A 1 x 1 grid has 2 x 2 points. One border column widens that to 2 rows of 3, which gives six
    // POINT elements.
    EXPECT_EQ(std::distance(points.children("POINT").begin(), points.children("POINT").end()), 6);
    std::vector<std::string> fields;
    for (pugi::xml_node n : points.child("POINT").children())
        fields.push_back(n.name());
    EXPECT_EQ(fields, (std::vector<std::string>{"SRC_X", "SRC_Y", "DST_X", "DST_Y"}));

    renderer->loadSetting("plain.xml");
    // The load reads the half back and doubles it to 0.3.
    EXPECT_FLOAT_EQ(homo(0)->getSeamlessUnit().getOverlap().left, 0.3f);
}

TEST_F(RendererFileTest, SavingWithoutQuadsOrFolderWritesOnlyTheTopLevel) {
    // Drops the only quad, so the file has no HOMO element.
    renderer->remove = true;
    testing::internal::CaptureStdout();
    renderer->saveSetting("flat.xml");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(data.path("flat.xml").c_str()));
    // The twelve top-level elements of the head, without any HOMO.
    EXPECT_EQ(std::distance(doc.children().begin(), doc.children().end()), 12);
}

TEST_F(RendererFileTest, AWriteCutShortKeepsThePreviousFile) {
    renderer->saveSetting("keep.xml");
    const std::string previous = data.read("keep.xml");
    // Nine quads make a file far larger than the 2048-byte limit the next save runs under, so the
    // write must fail partway.
    for (int i = 0; i < 8; ++i)
        renderer->add = true; // a file far beyond the limit below
    ASSERT_NO_FATAL_FAILURE(qztest::underFileSizeLimit(2048, [&] { renderer->saveSetting("keep.xml"); }));
    // The failed save leaves the earlier file whole: its bytes are unchanged and it still loads as
    // one quad.
    EXPECT_EQ(data.read("keep.xml"), previous);
    renderer->loadSetting("keep.xml");
    EXPECT_EQ(renderer->getHomos().size(), 1u);
}

TEST_F(RendererFileTest, LegacyFullWidthsAreReadWhenTheHalfIsAbsent) {
    // In order: only the full width is given and used; the half wins over the full width; a half
    // of 0.7 doubles to 1.4 and is limited to 1.0; a half that is no number still shadows the
    // legacy value and gives 0; a negative width gives 0.
    const struct {
        const char* elements;
        float left;
    } cases[] = {
        {"<LEFT_OVERLAP>0.2</LEFT_OVERLAP>", 0.2f},
        {"<LEFT_OVERLAP>0.2</LEFT_OVERLAP><HALF_LEFT_OVERLAP>0.05</HALF_LEFT_OVERLAP>", 0.1f},
        {"<HALF_LEFT_OVERLAP>0.7</HALF_LEFT_OVERLAP>", 1.0f},
        {"<HALF_LEFT_OVERLAP>junk</HALF_LEFT_OVERLAP><LEFT_OVERLAP>0.4</LEFT_OVERLAP>", 0.0f},
        {"<LEFT_OVERLAP>-3</LEFT_OVERLAP>", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        loadHomos(std::string("<HOMO>") + c.elements + "</HOMO>");
        ASSERT_EQ(renderer->getHomos().size(), 1u);
        EXPECT_FLOAT_EQ(homo(0)->getSeamlessUnit().getOverlap().left, c.left);
        // The renderer's half-width control mirrors half of the loaded quad's width.
        EXPECT_FLOAT_EQ(renderer->halfLeftOverlap, c.left * 0.5f);
    }
}

TEST_F(RendererFileTest, MissingElementsTakeTheirDefaults) {
    // The first HOMO has no elements at all. The second gives three left keys, a one-key right
    // list, a bottom list without a count, and no top list.
    loadHomos(
        "<HOMO/><HOMO><COLOR_KEYS><LEFT_COLOR_KEYS count=\"3\">1 0.5 0 </LEFT_COLOR_KEYS>"
        "<RIGHT_COLOR_KEYS count=\"1\">0.5 </RIGHT_COLOR_KEYS><BOTTOM_COLOR_KEYS>0.8 0.2</BOTTOM_COLOR_KEYS>"
        "</COLOR_KEYS></HOMO>");
    ASSERT_EQ(renderer->getHomos().size(), 2u);
    const QuadState empty = stateOf(homo(0));
    EXPECT_EQ(empty.roi, ofRectangle(0, 0, 1, 1));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(empty.overlap[k], 0.0f);
        EXPECT_EQ(empty.keys[k], kDefaultKeys);
    }
    EXPECT_TRUE(empty.rearranged);
    EXPECT_EQ(empty.texRows, 1);
    EXPECT_EQ(empty.texCols, 1);
    EXPECT_EQ(empty.rows, 1);
    ASSERT_EQ(empty.points.size(), 4u);
    // The last point of a 1 x 1 grid's destinations is at (1, 1).
    EXPECT_EQ(empty.points[3].second, ofVec2f(1, 1));

    EXPECT_EQ(keysOf(homo(1), qzHomoOverlap::LEFT_BORDER), (Keys{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(keysOf(homo(1), qzHomoOverlap::RIGHT_BORDER), kDefaultKeys); // one value
    // Without a count attribute both values are still read.
    EXPECT_EQ(keysOf(homo(1), qzHomoOverlap::BOTTOM_BORDER), (Keys{0.8f, 0.2f}));
    EXPECT_EQ(keysOf(homo(1), qzHomoOverlap::TOP_BORDER), (Keys{1.0f, 0.0f})); // element missing
}

TEST_F(RendererFileTest, KeyListsHoldAtMostWhatTheTextHas) {
    // count is the attribute text and text the list. In each case the keys loaded are what the
    // text holds, up to a count that parses; unusable input gives kDefaultKeys.
    const struct {
        const char* count;
        const char* text;
        Keys keys;
    } cases[] = {
        {"1000000000", "0.9 0.1 ", {0.9f, 0.1f}},
        {"99999999999999999999", "0.5 0.25 0.125", {0.5f, 0.25f, 0.125f}},
        {"3.7", "1 2 3 4", {1, 2, 3}},
        {"-3", "0.9 0.1", kDefaultKeys},
        {"abc", "0.9 0.1", kDefaultKeys},
        {"", "0.9 0.1", kDefaultKeys},
        {"3", "0.9 nan inf", {0.9f, 0, 0}},
        {"2", "1e999 -1e999", {0, 0}},
        {"3", "0.5x zz +0.25", {0.5f, 0, 0.25f}},
        {"4", "0.9", kDefaultKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " / " + c.text);
        loadHomos(std::string("<HOMO><COLOR_KEYS><LEFT_COLOR_KEYS count=\"") + c.count + "\">" + c.text +
                  "</LEFT_COLOR_KEYS></COLOR_KEYS></HOMO>");
        ASSERT_EQ(renderer->getHomos().size(), 1u);
        // Values such as 1, 2, 3 outside 0 to 1 are kept as read. NaN, infinities and overflow
        // become 0.
        EXPECT_EQ(keysOf(homo(0), qzHomoOverlap::LEFT_BORDER), c.keys);
    }
}

TEST_F(RendererFileTest, TopLevelValuesApplyWithoutAnyQuad) {
    // A file of top-level values only. FLIP_Y of 7 reads as true, and V_SYNC, X and Y are partly
    // absent.
    data.write("top.xml", "<FLIP_Y>7</FLIP_Y><TARGET_FPS>30</TARGET_FPS><HIDE_CURSOR_ON_FULL_SCREEN>0"
                          "</HIDE_CURSOR_ON_FULL_SCREEN><X>12.9</X><W>nan</W><H>1e39</H>");
    renderer->hideCursor = true;
    renderer->loadSetting("top.xml");
    // No HOMO element, so the load leaves no quads and no current quad.
    EXPECT_TRUE(renderer->getHomos().empty());
    EXPECT_EQ(renderer->getCurrentHomo(), nullptr);
    EXPECT_TRUE(renderer->flipY);
    EXPECT_FALSE(renderer->hideCursor);
    EXPECT_TRUE(renderer->vSync); // missing: the current value
    EXPECT_EQ(renderer->targetFPS, 30);
    // The load marks the full-screen state dirty even though no quad came with it. The loads of
    // malformed files in a later test leave it clean.
    EXPECT_TRUE(renderer->isFullscreenDirty());
    // The position keeps its fraction; only sizes are clamped to whole limits.
    EXPECT_EQ(renderer->getWindowRect().x, 12.9f);
    EXPECT_EQ(renderer->getWindowRect().width, 0.0f); // non-finite: the current value
    EXPECT_EQ(renderer->getWindowRect().height, 16384.0f);
}

// Sizes X refuses (65536 and more) or wraps (70000 became 4464) and positions beyond any screen
// are clamped; a size that is no positive number keeps the current one.
TEST_F(RendererFileTest, WindowValuesAreClampedToWhatXTakes) {
    const struct {
        const char* elements;
        ofRectangle rect;
    } cases[] = {
        {"<X>10</X><Y>20</Y><W>65536</W><H>70000</H>", {10, 20, 16384, 16384}},
        {"<X>-1e9</X><Y>40000</Y><W>1</W><H>16384</H>", {-16384, 16384, 1, 16384}},
        {"<X>0</X><Y>0</Y><W>0</W><H>-5</H>", {0, 0, 640, 480}},
        {"<X>0</X><Y>0</Y><W>0.5</W><H>1e39</H>", {0, 0, 640, 16384}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        // Loads 640 x 480 first, so a size the case leaves alone reads back as 640 or 480.
        data.write("w.xml", std::string("<W>640</W><H>480</H>"));
        renderer->loadSetting("w.xml");
        data.write("w.xml", c.elements);
        renderer->loadSetting("w.xml");
        EXPECT_EQ(renderer->getWindowRect(), c.rect);
    }
}

TEST_F(RendererFileTest, PointsBeyondEitherListAreLeftAlone) {
    // Writes the same value for all four coordinates of one POINT.
    auto point = [](float v) {
        const std::string t = std::to_string(v);
        return "<POINT><SRC_X>" + t + "</SRC_X><SRC_Y>" + t + "</SRC_Y><DST_X>" + t + "</DST_X><DST_Y>" + t +
               "</DST_Y></POINT>";
    };
    loadHomos("<HOMO><CONTROL_POINT>" + point(0.25f) + "</CONTROL_POINT></HOMO><HOMO><CONTROL_POINT>" +
              point(0.1f) + point(0.2f) + point(0.3f) + point(0.4f) + point(0.5f) +
              "</CONTROL_POINT></HOMO>");
    ASSERT_EQ(renderer->getHomos().size(), 2u);
    const qzHomoGrid few = homo(0)->getGrid();
    EXPECT_EQ(few.getPoint(0).second, ofVec2f(0.25f, 0.25f));
    // The first quad's file gives one point, so only its first point moves. The second still has
    // the grid's place, (1, 0).
    EXPECT_EQ(few.getPoint(1).second, ofVec2f(1, 0));
    const qzHomoGrid many = homo(1)->getGrid();
    // Five points for a 1 x 1 grid load only the first four; the fifth is dropped.
    ASSERT_EQ(many.getNumPoints(), 4);
    EXPECT_EQ(many.getPoint(3).second, ofVec2f(0.4f, 0.4f));
}

// Points are matched to the grid by index: a hand-edited count that is not the grid's (with its
// overlap's border points) puts them in the wrong places, and the quad says so.
TEST_F(RendererFileTest, APointCountThatIsNotTheGridsIsLoggedNamingTheQuad) {
    // Writes only destinations; the sources stay where the grid puts them.
    auto points = [](int n) {
        std::string s = "<CONTROL_POINT>";
        for (int i = 0; i < n; ++i)
            s += "<POINT><DST_X>0.5</DST_X><DST_Y>0.5</DST_Y></POINT>";
        return s + "</CONTROL_POINT>";
    };
    // A well-formed quad first, so the quad under test is index 1. The log names quads counting
    // from zero.
    const std::string good = "<HOMO>" + points(4) + "</HOMO>";
    const struct {
        const char* what;
        std::string homo;
        std::string line; // empty: nothing logged
    } cases[] = {
        {"as many as the grid has", "<HOMO><ROWS>2</ROWS><COLS>2</COLS>" + points(9) + "</HOMO>", ""},
        {"no points: the grid as set up", "<HOMO><ROWS>2</ROWS><COLS>2</COLS></HOMO>", ""},
        {"fewer", "<HOMO><ROWS>2</ROWS><COLS>2</COLS>" + points(5) + "</HOMO>",
         "HOMO 1: 5 control points for a 2 x 2 grid and its overlaps, which has 9"},
        {"more", "<HOMO>" + points(6) + "</HOMO>", "HOMO 1: 6 control points for a 1 x 1 grid"},
        {"the grid's count without its overlap",
         "<HOMO><HALF_LEFT_OVERLAP>0.25</HALF_LEFT_OVERLAP>" + points(4) + "</HOMO>",
         "HOMO 1: 4 control points for a 1 x 1 grid and its overlaps, which has 6"},
        {"an empty list", "<HOMO>" + points(0) + "</HOMO>", "HOMO 1: 0 control points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        loadHomos(good + c.homo);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(renderer->getHomos().size(), 2u) << "the quad still loads";
        if (c.line.empty()) {
            EXPECT_EQ(log, "");
        } else {
            // Exactly one line per bad quad, and none for the good one in front of it.
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
    }
}

TEST_F(RendererFileTest, MissingOrMalformedFilesChangeNothing) {
    renderer->add = true;
    // Pointers, not copies: the comparison below holds only if a failed load keeps the very same
    // quad objects.
    const std::vector<qzHomoUI*> quads = renderer->getHomos();
    renderer->targetFPS = 33;
    data.write("broken.xml", std::string(kHead) + "<HOMO><ROI>");
    data.write("empty.xml", "");
    // A missing file, a file cut off inside a HOMO, and an empty one. None of them may touch the
    // quads, targetFPS or the full-screen flag.
    for (const char* path : {"absent.xml", "broken.xml", "empty.xml"}) {
        SCOPED_TRACE(path);
        renderer->loadSetting(path);
        EXPECT_EQ(renderer->getHomos(), quads);
        EXPECT_EQ(renderer->targetFPS, 33);
        EXPECT_FALSE(renderer->isFullscreenDirty());
    }
}

TEST_F(RendererFileTest, HostileSizesStayBounded) {
    const struct {
        const char* elements;
        bool loaded;
        int rows, cols, texRows, texCols;
    } cases[] = {
        {"<ROWS>100000</ROWS><COLS>3</COLS>", false, 0, 0, 0, 0},
        {"<ROWS>2000</ROWS><COLS>2000</COLS>", false, 0, 0, 0, 0},
        {"<ROWS>-4</ROWS><COLS>2</COLS><TEX_ROWS>-9</TEX_ROWS>", true, 1, 1, 1, 1},
        {"<ROWS>3</ROWS><COLS>2</COLS><TEX_ROWS>1000000000</TEX_ROWS><TEX_COLS>5</TEX_COLS>", true, 3, 2, 512,
         5},
        {"<ROWS>nan</ROWS><TEX_COLS>99999999999</TEX_COLS>", true, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        testing::internal::CaptureStderr();
        loadHomos(std::string("<HOMO>") + c.elements + "</HOMO>");
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(renderer->getHomos().size(), c.loaded ? 1u : 0u);
        // A refused quad is logged by its index in the file, here 0.
        EXPECT_EQ(log.find("HOMO 0 refused") != std::string::npos, !c.loaded) << log;
        if (!c.loaded) continue;
        const QuadState s = stateOf(homo(0));
        EXPECT_EQ(s.rows, c.rows);
        EXPECT_EQ(s.cols, c.cols);
        EXPECT_EQ(s.texRows, c.texRows);
        EXPECT_EQ(s.texCols, c.texCols);
    }
}

TEST_F(RendererFileTest, AFileSharesOneMeshBudgetOverItsQuads) {
    std::string many;
    for (int i = 0; i < 17; ++i)
        many += "<HOMO><TEX_ROWS>9999</TEX_ROWS><TEX_COLS>512</TEX_COLS></HOMO>";
    loadHomos(many);
    ASSERT_EQ(renderer->getHomos().size(), 17u);
    int full = 0;
    for (qzHomoUI* q : renderer->getHomos())
        full += q->getTexRows() == 512 ? 1 : 0;
    // Fifteen full meshes take 15 x 514^2 = 3,962,940 of 4,194,304 vertices. The 231,364 left
    // cannot hold another full one, and the last quad is held to a subdivision of 1.
    EXPECT_EQ(full, 15); // (512 + 2)^2 vertices each, 2^22 in all
    EXPECT_EQ(homo(16)->getTexRows(), 1);
}

// A file over a limit: what is beyond it is refused quad by quad, one log line each, and no
// refused quad's points land on another grid; the rest loads.
TEST_F(RendererFileTest, QuadsBeyondTheLimitsAreRefusedWhole) {
    // Builds a grid whose points all have the destination dst. That value shows afterwards which
    // quad's points landed on which grid.
    auto grid = [](int rows, int cols, float dst) {
        std::string s = "<HOMO><ROWS>" + std::to_string(rows) + "</ROWS><COLS>" + std::to_string(cols) +
                        "</COLS><CONTROL_POINT>";
        const std::string v = std::to_string(dst);
        // As many points as the grid has, so that only the refusals are logged.
        for (int i = 0; i < (rows + 1) * (cols + 1); ++i)
            s += "<POINT><SRC_X>0</SRC_X><SRC_Y>0</SRC_Y><DST_X>" + v + "</DST_X><DST_Y>" + v +
                 "</DST_Y></POINT>";
        return s + "</CONTROL_POINT></HOMO>";
    };
    std::string crowd;
    // Two more quads than a mapping holds. The two beyond the limit are refused together in one
    // line, indices 256 to 257.
    for (int i = 0; i < qzMappingLimits::MAX_HOMOS + 2; ++i)
        crowd += "<HOMO/>";
    const struct {
        std::string homos;
        std::vector<int> rows; // of the quads loaded
        std::vector<std::string> refused;
    } cases[] = {
        // One grid beyond what a mapping holds (16641 points), between two that fit.
        {grid(2, 2, 0.3f) + grid(128, 128, 0.7f) + grid(1, 1, 0.9f), {2, 1}, {"HOMO 1 refused"}},
        // Two largest grids fill the mapping; the third, however small, is beyond it.
        {grid(64, 64, 0.1f) + grid(64, 64, 0.2f) + grid(1, 1, 0.9f), {64, 64}, {"HOMO 2 refused"}},
        // The overlap's border cells count: 32 x 32 at the widest overlap is 65 x 65 points.
        {"<HOMO><ROWS>32</ROWS><COLS>32</COLS><HALF_LEFT_OVERLAP>0.5</"
         "HALF_LEFT_OVERLAP><HALF_RIGHT_OVERLAP>0.5"
         "</HALF_RIGHT_OVERLAP><HALF_TOP_OVERLAP>0.5</HALF_TOP_OVERLAP><HALF_BOTTOM_OVERLAP>0.5</"
         "HALF_BOTTOM_OVERLAP>"
         "</HOMO>" +
             grid(64, 64, 0.1f) + grid(64, 32, 0.2f),
         {32, 64},
         {"HOMO 2 refused"}},
        {crowd, std::vector<int>(qzMappingLimits::MAX_HOMOS, 1), {"HOMO 256 to 257 refused"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.homos.substr(0, 120));
        testing::internal::CaptureStderr();
        loadHomos(c.homos);
        const std::string log = testing::internal::GetCapturedStderr();
        std::vector<int> rows;
        for (qzHomoUI* q : renderer->getHomos())
            rows.push_back(q->getGrid().getRows());
        EXPECT_EQ(rows, c.rows);
        // One line per refusal and nothing else. Each grid carries exactly its point count, so no
        // mismatch line is added.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(c.refused.size())) << log;
        for (const std::string& line : c.refused)
            EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_LE(renderer->countPoints(), qzMappingLimits::MAX_POINTS);
    }
    // The refused 128 x 128 grid's points (0.7) are on no quad.
    loadHomos(cases[0].homos);
    ASSERT_EQ(renderer->getHomos().size(), 2u);
    EXPECT_EQ(homo(0)->getGrid().getPoint(0).second, ofVec2f(0.3f, 0.3f));
    EXPECT_EQ(homo(1)->getGrid().getPoint(0).second, ofVec2f(0.9f, 0.9f));
}

// Lists longer than the shader's 20 keys are read up to that many; the saved form stays.
TEST_F(RendererFileTest, KeyListsHoldAtMostWhatTheShaderTakes) {
    std::string text;
    Keys expected;
    // Fifty keys; the expected list keeps only the first MAX_COLOR_KEYS of them.
    for (int i = 0; i < 50; ++i) {
        const float key = static_cast<float>(50 - i) / 64.0f; // exact in text and in float
        text += std::to_string(key) + " ";
        if (i < qzMappingLimits::MAX_COLOR_KEYS) expected.push_back(key);
    }
    loadHomos("<HOMO><COLOR_KEYS><LEFT_COLOR_KEYS count=\"50\">" + text +
              "</LEFT_COLOR_KEYS><RIGHT_COLOR_KEYS count="
              "\"99999999\">" +
              text + "</RIGHT_COLOR_KEYS></COLOR_KEYS></HOMO>");
    ASSERT_EQ(renderer->getHomos().size(), 1u);
    // Both a count of 50 and a count of 99999999 load the same first keys of the text.
    EXPECT_EQ(keysOf(homo(0), qzHomoOverlap::LEFT_BORDER), expected);
    EXPECT_EQ(keysOf(homo(0), qzHomoOverlap::RIGHT_BORDER), expected);
    renderer->saveSetting("keys.xml");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(data.path("keys.xml").c_str()));
    EXPECT_STREQ(doc.child("HOMO").child("COLOR_KEYS").child("LEFT_COLOR_KEYS").attribute("count").value(),
                 "20");
}

TEST_F(RendererFileTest, DegenerateAndHugePointsStillGiveASafeMesh) {
    auto points = [](const char* src, const char* dst, int n) {
        std::string s = "<CONTROL_POINT>";
        for (int i = 0; i < n; ++i)
            s += std::string("<POINT><SRC_X>") + src + "</SRC_X><SRC_Y>" + src + "</SRC_Y><DST_X>" + dst +
                 "</DST_X><DST_Y>" + dst + "</DST_Y></POINT>";
        return s + "</CONTROL_POINT>";
    };
    // The first quad asks for a 1024 x 1024 subdivision with every destination at 0.5. The second
    // puts destinations at 3e38, and the third has an overlap with two points at -1e30.
    loadHomos("<HOMO><TEX_ROWS>1024</TEX_ROWS><TEX_COLS>1024</TEX_COLS>" + points("0.5", "0.5", 4) +
              "</HOMO><HOMO><ROWS>2</ROWS><COLS>2</COLS>" + points("0", "3e38", 9) +
              "</HOMO><HOMO><HALF_TOP_OVERLAP>0.4</HALF_TOP_OVERLAP>" + points("1", "-1e30", 2) + "</HOMO>");
    ASSERT_EQ(renderer->getHomos().size(), 3u);
    // Builds the meshes from the loaded points so their sizes and indices can be checked.
    renderer->refresh();
    for (qzHomoUI* q : renderer->getHomos()) {
        const std::size_t vertices = q->getMeshVertices().size();
        EXPECT_LE(vertices, std::size_t(1) << 22);
        for (unsigned int index : q->getMeshIndices())
            ASSERT_LT(index, vertices);
    }
}

TEST_F(RendererFileTest, SourcesOutsideTheWidenedRegionAreClamped) {
    loadHomos("<HOMO><CONTROL_POINT><POINT><SRC_X>-5</SRC_X><SRC_Y>1e30</SRC_Y><DST_X>-2.5</DST_X>"
              "<DST_Y>inf</DST_Y></POINT></CONTROL_POINT></HOMO>");
    const qzHomoGrid g = homo(0)->getGrid();
    // Sources are clamped: -5 to 0 and 1e30 to 1.
    EXPECT_EQ(g.getPoint(0).first, ofVec2f(0, 1));
    // A finite destination outside the unit square, -2.5, is kept. An infinite one becomes 0.
    EXPECT_EQ(g.getPoint(0).second, ofVec2f(-2.5f, 0));
}
