// GL state scopes against a real compatibility context: every saved kind comes back, the save
// rules of matrices and blending, nesting, misuse texts and exceptions.
#include "qzglstate.h"

#include <gtest/gtest.h>

#include "error_capture.h"
#include "qzGLTest.h"

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using Matrix = std::array<GLfloat, 16>;
using Color = std::array<GLfloat, 4>;

// Fixture for every test below. Each test starts from identity texture, projection and model-view
// matrices, a white current colour, a black clear colour, blending off with add and one/zero, and
// both client arrays off. It also notes the shared stack memory's owner count and top, so TearDown
// can check that each scope gave back what it took from that stack.
class GLStateTest : public qzGLTest {
protected:
    // The early return keeps any GL call from running when the base fixture skipped or failed to
    // make a context.
    void SetUp() override {
        qzGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // GL_MODELVIEW comes last, so every test starts in model-view mode, and a bare
        // load_translation edits the model-view matrix.
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glLoadIdentity();
        }
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 0);
        glDisable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ZERO);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        // Taken after the GL reset. TearDown compares against these, and so do the tests that
        // expect owner_count() to be owners + 1 while a refused scope is still registered.
        owners = qzStackMemory::instance().owner_count();
        top = qzStackMemory::instance().top();
    }
    // The checks run only when the base fixture's window is set. A test that leaves an owner on
    // the stack must remove it itself, as drop_refused_scope does, or these expectations fail.
    void TearDown() override {
        if (window) {
            EXPECT_EQ(qzStackMemory::instance().owner_count(), owners);
            EXPECT_EQ(qzStackMemory::instance().top(), top);
        }
        qzGLTest::TearDown();
    }

    static GLint integer(GLenum query) {
        GLint value = 0;
        glGetIntegerv(query, &value);
        return value;
    }
    // Zero-initialised, so any slot that GL leaves unwritten reads as 0 and not as garbage.
    static Matrix matrix(GLenum query) {
        Matrix m{};
        glGetFloatv(query, m.data());
        return m;
    }
    // Also used for single-float queries such as GL_LINE_WIDTH, where only element 0 is filled and
    // the rest stay 0.
    static Color color(GLenum query) {
        Color c{};
        glGetFloatv(query, c.data());
        return c;
    }
    // Loads a translation by (x, 0, 0) into the current matrix.
    static void load_translation(float x) {
        glLoadIdentity();
        glTranslatef(x, 0, 0);
    }
    // GL returns matrices in column-major order, so element 12 is the x translation. After
    // load_translation(2) this reads 2.
    static float translation(GLenum query) { return matrix(query)[12]; }

    std::size_t owners = 0;
    std::uint64_t top = 0;
};

// One saved kind: how to change its state to a value, and how to read it back.
struct Kind {
    const char* name;
    std::function<void(qzGLState&)> save;
    std::function<void(float)> change; // sets a state distinct for each value
    std::function<double()> read;      // reads it back as one number
};

// For each kind the test sets the value for 0.25 and reads it as the baseline. It then opens a
// scope, saves, switches to 0.75 and saves again. It switches once more to 1.0 and checks that the
// end of the scope brings the baseline back.
TEST_F(GLStateTest, EverySavedKindComesBackAtTheEnd) {
    const Kind kinds[] = {
        {"current colour", [](qzGLState& s) { s.push<qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>>(); },
         [](float v) { glColor4f(v, 0.5f, 0.25f, v); },
         [] {
             Color c = color(GL_CURRENT_COLOR);
             // Packs three channels into one number, so that a change to any of them shows. At
             // 0.25 the colour is (0.25, 0.5, 0.25, 0.25), which gives 0.25 + 2.5 + 50 = 52.75. At
             // 0.75 it gives 0.75 + 7.5 + 50 = 58.25.
             return c[0] + 10 * c[3] + 100 * c[1];
         }},
        {"clear colour",
         [](qzGLState& s) { s.push<qzGLAttributeTemplate<float, GL_COLOR_CLEAR_VALUE, 4>>(); },
         [](float v) { glClearColor(0.25f, v, 0.5f, v); },
         [] {
             Color c = color(GL_COLOR_CLEAR_VALUE);
             return c[1] + 10 * c[3] + 100 * c[0];
         }},
        {"matrix mode",
         [](qzGLState& s) { s.push<qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>>(); },
         [](float v) { glMatrixMode(v < 0.5f ? GL_PROJECTION : GL_TEXTURE); },
         [] { return static_cast<float>(integer(GL_MATRIX_MODE)); }},
        {"model-view matrix", [](qzGLState& s) { s.push<MODELVIEW_MatrixAttribute>(); },
         [](float v) {
             // The change leaves a mode other than the one it edited. The read queries the matrix
             // by name, so it does not depend on which mode is current.
             glMatrixMode(GL_MODELVIEW);
             load_translation(v);
             glMatrixMode(GL_PROJECTION);
         },
         [] { return translation(GL_MODELVIEW_MATRIX); }},
        {"projection matrix", [](qzGLState& s) { s.push<PROJECTION_MatrixAttribute>(); },
         [](float v) {
             glMatrixMode(GL_PROJECTION);
             load_translation(v);
             glMatrixMode(GL_MODELVIEW);
         },
         [] { return translation(GL_PROJECTION_MATRIX); }},
        {"texture matrix", [](qzGLState& s) { s.push<TEXTURE_MatrixAttribute>(); },
         [](float v) {
             glMatrixMode(GL_TEXTURE);
             load_translation(v);
             glMatrixMode(GL_MODELVIEW);
         },
         [] { return translation(GL_TEXTURE_MATRIX); }},
        {"blend flag", [](qzGLState& s) { s.push<SingleBooleanAttribute<GL_BLEND>>(); },
         [](float v) { v < 0.5f ? glEnable(GL_BLEND) : glDisable(GL_BLEND); },
         [] { return static_cast<float>(glIsEnabled(GL_BLEND)); }},
        {"blend equations", [](qzGLState& s) { s.push<BlendEquationAttribute>(); },
         [](float v) {
             v < 0.5f ? glBlendEquationSeparate(GL_MAX, GL_MIN)
                      : glBlendEquationSeparate(GL_MIN, GL_FUNC_SUBTRACT);
         },
         [] { return integer(GL_BLEND_EQUATION_RGB) * 65536.0 + integer(GL_BLEND_EQUATION_ALPHA); }},
        {"blend factors", [](qzGLState& s) { s.push<BlendFuncAttribute>(); },
         [](float v) {
             v < 0.5f ? glBlendFuncSeparate(GL_SRC_COLOR, GL_DST_COLOR, GL_ONE, GL_SRC_ALPHA)
                      : glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE, GL_ZERO, GL_SRC_COLOR);
         },
         [] {
             // Packs the four factors as digits in base 4096. The factor enums used here are all
             // below 4096, so each one fills its own digit.
             return ((integer(GL_BLEND_SRC_RGB) * 4096.0 + integer(GL_BLEND_DST_RGB)) * 4096.0 +
                     integer(GL_BLEND_SRC_ALPHA)) *
                        4096.0 +
                    integer(GL_BLEND_DST_ALPHA);
         }},
        {"line width", [](qzGLState& s) { s.push<qzGLAttributeTemplate<float, GL_LINE_WIDTH, 1>>(); },
         [](float v) { glLineWidth(1 + 4 * v); },
         [] { return static_cast<double>(color(GL_LINE_WIDTH)[0]); }},
        {"polygon mode", [](qzGLState& s) { s.push<PolygonModeAttribute>(); },
         [](float v) {
             // Front faces get line, point and fill for 0.25, 0.75 and 1.0. Back faces get point
             // for 0.25 and line otherwise. The compatibility query then returns front and back as
             // a pair.
             glPolygonMode(GL_FRONT, v < 0.5f ? GL_LINE : v < 0.9f ? GL_POINT : GL_FILL);
             glPolygonMode(GL_BACK, v < 0.5f ? GL_POINT : GL_LINE);
         },
         [] {
             GLint modes[2] = {};
             glGetIntegerv(GL_POLYGON_MODE, modes);
             return modes[0] * 65536.0 + modes[1];
         }},
        {"colour mask", [](qzGLState& s) { s.push<ColorMaskAttribute>(); },
         [](float v) {
             // At 0.25 the mask is (1, 1, 0, 0), which reads as 3. At 0.75 it is (0, 1, 1, 0),
             // which reads as 6. At 1.0 it is (0, 1, 1, 1), which reads as 14.
             const GLboolean low = v<0.5f, high = v> 0.9f;
             glColorMask(low, GL_TRUE, !low, high);
         },
         [] {
             GLboolean m[4];
             glGetBooleanv(GL_COLOR_WRITEMASK, m);
             return m[0] + 2.0 * m[1] + 4.0 * m[2] + 8.0 * m[3];
         }},
        {"scissor", [](qzGLState& s) { s.push<ScissorAttribute>(); },
         [](float v) {
             // Scissoring is on only at 0.25. The box x is truncated from 10v, which gives 2, 7
             // and 10.
             v < 0.5f ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
             glScissor(static_cast<GLint>(10 * v), 2, 30, 40);
         },
         [] {
             GLint box[4] = {};
             glGetIntegerv(GL_SCISSOR_BOX, box);
             // At 0.25 this reads 2·2 + 1 = 5. At 0.75 it reads 2·7 + 0 = 14.
             return box[0] * 2.0 + glIsEnabled(GL_SCISSOR_TEST);
         }},
        {"bound texture's min filter",
         [](qzGLState& s) { s.push<TextureParameterAttribute<GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER>>(); },
         [](float v) {
             // This acts on whatever texture is bound to GL_TEXTURE_2D. The test binds a fresh
             // texture before the loop, so the default texture is left alone.
             glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                             v < 0.5f   ? GL_NEAREST
                             : v < 0.9f ? GL_LINEAR
                                        : GL_NEAREST_MIPMAP_LINEAR);
         },
         [] {
             GLint filter = 0;
             glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
             return static_cast<double>(filter);
         }},
    };
    // A texture of the test's own is bound first, so the min-filter kind changes only that object.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        kind.change(0.25f);
        const double before = kind.read();
        {
            qzGLState scope;
            kind.save(scope);
            kind.change(0.75f);
            // The ASSERT ends the test if the change made no difference. Without it, the restore
            // check at the end of the scope would pass with nothing tested.
            ASSERT_NE(kind.read(), before);
            kind.save(scope); // a second unforced save reads nothing
            EXPECT_EQ(scope.size(), 1u);
            kind.change(1.0f);
        }
        EXPECT_EQ(kind.read(), before);
        EXPECT_NO_GL_ERROR();
    }
    // The scissor and colour-mask kinds leave their 0.25 values behind, which are scissor on and a
    // partial mask. SetUp resets neither, so they are put back here for later tests.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// A scope with no saves still registers one owner in the stack memory. At its end it puts nothing
// back, so the colour set inside it and the projection mode both remain.
TEST_F(GLStateTest, EmptyScopeChangesNothing) {
    glColor4f(0.5f, 0.25f, 0.125f, 1);
    glMatrixMode(GL_PROJECTION);
    {
        qzGLState scope;
        EXPECT_EQ(qzStackMemory::instance().owner_count(), owners + 1);
        glColor4f(0, 1, 0, 1);
    }
    EXPECT_EQ(color(GL_CURRENT_COLOR), (Color{0, 1, 0, 1}));
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
}

TEST_F(GLStateTest, UnforcedMatrixSavesOncePerKind) {
    // The scope below is not in a block. It ends at the end of the test, after the expectations.
    load_translation(1);
    qzGLState scope;
    // The first unforced save records both the matrix mode and the model-view matrix, with its
    // translation of 1.
    scope.push_matrix(false);
    load_translation(2);
    scope.push_matrix(false);
    EXPECT_EQ(scope.size(), 2u); // mode and matrix, once each
    // Restores translation 1 and removes the matrix entry, which leaves only the mode. The kind
    // stays recorded, so the next unforced save adds nothing.
    scope.pop_matrix();
    EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 1);
    scope.push_matrix(false); // already recorded: saves nothing
    EXPECT_EQ(scope.size(), 1u);
    // The newest entry is now the mode and not a matrix, so pop_matrix refuses. printed_by_failure
    // captures the message, and error_text builds the expected text naming the header that raises
    // it.
    EXPECT_EQ(
        printed_by_failure([&] { scope.pop_matrix(); }, "Must call push_matrix() before pop_matrix()!!!"),
        error_text("qzglstate.h", 220, "Must call push_matrix() before pop_matrix()!!!"));
}

// Forced saves add one matrix entry per call, on top of the single mode entry. Each pop restores
// the newest of them.
TEST_F(GLStateTest, ForcedMatrixSavesArePoppedNewestFirst) {
    load_translation(1);
    {
        qzGLState scope;
        scope.push_matrix(true);
        load_translation(2);
        scope.push_matrix(true);
        load_translation(3);
        EXPECT_EQ(scope.size(), 3u); // the mode once, the matrix twice
        scope.pop_matrix();
        EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 2);
        scope.pop_matrix();
        EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 1);
        // Both matrix entries have been popped, so only the mode entry is left at the end.
        // Translation 4 therefore survives.
        load_translation(4);
    }
    EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 4); // nothing left to restore
}

// A forced save does not mark the kind as saved. The unforced save that follows records a second
// copy, this one holding translation 2.
TEST_F(GLStateTest, ForcedSaveIsNotRecorded) {
    load_translation(1);
    {
        qzGLState scope;
        scope.push_matrix(true);
        load_translation(2);
        scope.push_matrix(false); // saves again: the forced save was not recorded
        EXPECT_EQ(scope.size(), 3u);
        load_translation(3);
        // Pops the newest entry, the unforced copy, which holds 2. The forced copy, holding 1, is
        // restored when the scope ends.
        scope.pop_matrix();
        EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 2);
    }
    EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 1);
}

// push_matrix_pair stores two copies of the same matrix, both with translation 1. Popping one
// leaves the other for the end of the scope.
TEST_F(GLStateTest, MatrixPairSavesAsAForcedThenAnUnforcedSave) {
    load_translation(1);
    {
        qzGLState scope;
        scope.push_matrix_pair();
        EXPECT_EQ(scope.size(), 3u); // mode, forced matrix, recorded matrix
        load_translation(2);
        scope.push_matrix(false); // recorded already
        EXPECT_EQ(scope.size(), 3u);
        scope.pop_matrix();
        EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 1);
        load_translation(3);
    }
    EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 1);
}

// The mode and matrix are recorded while projection is current. The later model-view save adds
// only its own matrix, because the mode kind is already recorded.
TEST_F(GLStateTest, PopMatrixLeavesThePoppedModeUntilTheEnd) {
    glMatrixMode(GL_PROJECTION);
    load_translation(5);
    {
        qzGLState scope;
        scope.push_matrix(false); // saves the mode (projection) and the projection matrix
        glMatrixMode(GL_MODELVIEW);
        load_translation(1);
        scope.push_matrix(false);
        load_translation(2);
        glMatrixMode(GL_TEXTURE);
        // The pop restores the model-view matrix and switches to model-view mode, even though
        // texture mode was current. The saved projection mode is applied only when the scope ends.
        scope.pop_matrix();
        EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 1);
        glMatrixMode(GL_PROJECTION);
        // A projection edit made after the pop is still undone at the end: the projection matrix
        // returns to 5 and the mode to projection.
        load_translation(6);
        glMatrixMode(GL_TEXTURE);
    }
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_EQ(translation(GL_PROJECTION_MATRIX), 5);
}

// pop_matrix requires a matrix as the newest entry. It refuses both on an empty scope and when a
// colour save sits above the matrix.
TEST_F(GLStateTest, PopMatrixNeedsAMatrixLast) {
    load_translation(1);
    qzGLState scope;
    EXPECT_EQ(
        printed_by_failure([&] { scope.pop_matrix(); }, "Must call push_matrix() before pop_matrix()!!!"),
        error_text("qzglstate.h", 220, "Must call push_matrix() before pop_matrix()!!!"));
    scope.push_matrix(false);
    load_translation(2);
    scope.color(ofFloatColor(1, 0, 0, 1));
    EXPECT_EQ(
        printed_by_failure([&] { scope.pop_matrix(); }, "Must call push_matrix() before pop_matrix()!!!"),
        error_text("qzglstate.h", 220, "Must call push_matrix() before pop_matrix()!!!"));
    // The refused pop removed nothing. The mode, the matrix and the colour remain, and translation
    // 2 stands until the scope ends.
    EXPECT_EQ(scope.size(), 3u);
    EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 2);
}

// A snapshot of the blend flag, the separate RGB and alpha equations, and the four separate
// factors. operator== lets EXPECT_EQ compare two snapshots.
struct BlendState {
    GLboolean enabled;
    GLint rgb_equation, alpha_equation, src_rgb, dst_rgb, src_alpha, dst_alpha;
    bool operator==(const BlendState& o) const {
        return enabled == o.enabled && rgb_equation == o.rgb_equation && alpha_equation == o.alpha_equation &&
               src_rgb == o.src_rgb && dst_rgb == o.dst_rgb && src_alpha == o.src_alpha &&
               dst_alpha == o.dst_alpha;
    }
};

// Sets all seven values through the separate equation and factor calls. This lets RGB and alpha
// differ, which blend modes never produce.
void apply(const BlendState& s) {
    s.enabled ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendEquationSeparate(s.rgb_equation, s.alpha_equation);
    glBlendFuncSeparate(s.src_rgb, s.dst_rgb, s.src_alpha, s.dst_alpha);
}

BlendState read_blend() {
    BlendState s{};
    s.enabled = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s.rgb_equation);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s.alpha_equation);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.src_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.dst_alpha);
    return s;
}

TEST_F(GLStateTest, BlendModesApplyTheirTableAndComeBack) {
    // Distinct separate equations and factors, so that any change shows.
    const BlendState initial_on = {GL_TRUE, GL_MAX, GL_MIN, GL_SRC_COLOR, GL_DST_ALPHA, GL_ONE, GL_SRC_ALPHA};
    BlendState initial_off = initial_on;
    initial_off.enabled = GL_FALSE;
    // Modes with changes set true enable blending and use one equation and one factor pair for
    // both RGB and alpha. Mode 0 only disables blending. Modes 6 and -1 leave everything as it
    // was.
    struct Case {
        int mode;
        bool changes; // enabled with the equation and factors below
        GLint equation, source, destination;
    };
    const Case cases[] = {
        {1, true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {2, true, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},
        {3, true, GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE},
        {4, true, GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO},
        {5, true, GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE},
        {0, false, 0, 0, 0},
        {6, false, 0, 0, 0},
        {-1, false, 0, 0, 0},
    };
    for (const BlendState& initial : {initial_on, initial_off}) {
        for (const Case& c : cases) {
            // The trace reads, for example, "mode 3, was off", naming both loop values of a
            // failing case.
            SCOPED_TRACE("mode " + std::to_string(c.mode) + (initial.enabled ? ", was on" : ", was off"));
            apply(initial);
            {
                qzGLState scope;
                scope.blend(c.mode);
                // Three entries for every mode, including those that change nothing. These are the
                // flag, the equations and the factors.
                EXPECT_EQ(scope.size(), 3u);
                BlendState expected = initial;
                if (c.changes) {
                    expected = {GL_TRUE,       c.equation, c.equation,   c.source,
                                c.destination, c.source,   c.destination};
                } else if (c.mode == 0) {
                    expected.enabled = GL_FALSE;
                }
                EXPECT_EQ(read_blend(), expected);
                scope.blend(1).blend(2); // saved once: the end restores the first state
            }
            EXPECT_EQ(read_blend(), initial);
        }
    }
}

// blend returns the scope, so calls chain. The four entries are blend's three plus the colour, and
// the end of the scope brings back the colour from before.
TEST_F(GLStateTest, ColorSetsAndChains) {
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    {
        qzGLState scope;
        scope.blend(1).color(ofFloatColor(1, 0, 0, 0.5f));
        EXPECT_EQ(color(GL_CURRENT_COLOR), (Color{1, 0, 0, 0.5f}));
        EXPECT_EQ(scope.size(), 4u);
    }
    EXPECT_EQ(color(GL_CURRENT_COLOR), (Color{0.25f, 0.5f, 0.75f, 1}));
}

// Whether the arrays were on or off before, both client arrays are off after the scope. The
// attribute ends in the disabled state rather than the earlier one. The disabled-before pass runs
// first, starting from SetUp's state.
TEST_F(GLStateTest, ClientArraysEndDisabled) {
    for (bool enabled_before : {false, true}) {
        SCOPED_TRACE(enabled_before ? "enabled before" : "disabled before");
        if (enabled_before) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        {
            qzGLState scope;
            scope.push<ClientStateAttribute<GL_VERTEX_ARRAY>>();
            scope.push<ClientStateAttribute<GL_TEXTURE_COORD_ARRAY>>();
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }
}

// The outer scope saves a colour, then the matrix mode and the matrix, for three entries. While
// the inner scope is the newest owner, every allocation or removal that outer attempts is refused
// with a printed message.
TEST_F(GLStateTest, NestedScopesRestoreInnerFirstAndLockTheOuter) {
    glColor4f(0.25f, 0, 0, 1);
    load_translation(1);
    {
        qzGLState outer;
        outer.color(ofFloatColor(0.5f, 0, 0, 1));
        outer.push_matrix(false);
        load_translation(2);
        {
            qzGLState inner;
            inner.color(ofFloatColor(0.75f, 0, 0, 1));
            EXPECT_EQ(printed_by_failure([&] { outer.push_matrix(true); },
                                         "Can't allocate other owner's memory!!!"),
                      error_text("qzstackmemory.h", 65, "Can't allocate other owner's memory!!!"));
            EXPECT_EQ(printed_by_failure([&] { outer.blend(1); }, "Can't allocate other owner's memory!!!"),
                      error_text("qzstackmemory.h", 65, "Can't allocate other owner's memory!!!"));
            load_translation(3);
            EXPECT_EQ(
                printed_by_failure([&] { outer.pop_matrix(); }, "Can't deallocate other owner's object!!!"),
                error_text("qzstackmemory.h", 85, "Can't deallocate other owner's object!!!"));
            // The refused pop left both the matrix and outer's entries alone.
            EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 3); // not restored
            EXPECT_EQ(outer.size(), 3u);
        }
        // The inner scope's end restored the colour that was current when it saved, which is
        // outer's 0.5.
        EXPECT_EQ(color(GL_CURRENT_COLOR)[0], 0.5f);
        // The refused blend save recorded the flag's kind, so this scope never saves the flag.
        outer.blend(1);
        // 3 + 2: the equations and the factors are saved now, and the flag is not.
        EXPECT_EQ(outer.size(), 5u);
    }
    EXPECT_EQ(color(GL_CURRENT_COLOR)[0], 0.25f);
    EXPECT_EQ(translation(GL_MODELVIEW_MATRIX), 1);
    // The flag was never saved, so blend(1)'s enable outlives the scope. SetUp turns blending off
    // for the next test.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

// The scope ends during stack unwinding, and everything is still restored. That includes the
// projection mode, even though texture mode was current at the throw.
TEST_F(GLStateTest, ScopeLeftByAnExceptionRestores) {
    glMatrixMode(GL_PROJECTION);
    load_translation(1);
    glColor4f(0.25f, 0, 0, 1);
    try {
        qzGLState scope;
        scope.color(ofFloatColor(1, 1, 1, 1));
        scope.push_matrix(false);
        load_translation(2);
        glMatrixMode(GL_TEXTURE);
        throw std::logic_error("draw failed");
    } catch (const std::logic_error&) {
    }
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_PROJECTION);
    EXPECT_EQ(translation(GL_PROJECTION_MATRIX), 1);
    EXPECT_EQ(color(GL_CURRENT_COLOR), (Color{0.25f, 0, 0, 1}));
}

// A scope ended while a newer one is open keeps its entry and its saved colour; this takes
// both off again (the colour attribute is the newest object, 32 bytes at the top).
void drop_refused_scope(std::uint64_t top_before) {
    qzStackMemory& memory = qzStackMemory::instance();
    // Removes the owner entry that the refused scope left behind.
    memory.pop_owner();
    // The refused scope's colour attribute is the only object above the baseline, and it takes 32
    // bytes.
    ASSERT_EQ(memory.top(), top_before + 32);
    // The stack is addressed in 1024-byte blocks, so the block index is top_before / 1024 and the
    // offset is the remainder. For example, a top of 2100 means block 2, offset 52.
    auto* stale = reinterpret_cast<qzGLAttribute*>(
        const_cast<unsigned char*>(memory.block_data(top_before / 1024)) + top_before % 1024);
    memory.deallocate(stale, nullptr);
}

TEST_F(GLStateTest, EndOfAScopeThatIsNotNewestRaises) {
    // Makes sure the 32-byte colour attribute sits inside one block. Otherwise the block and
    // offset arithmetic in drop_refused_scope would not find it.
    ASSERT_LT(top % 1024 + 32, 1024u);
    glColor4f(0.25f, 0, 0, 1);
    // Both scopes are on the heap, so the test can end them in the wrong order.
    qzGLState* outer = new qzGLState;
    outer->color(ofFloatColor(0.5f, 0, 0, 1));
    qzGLState* inner = new qzGLState;
    EXPECT_EQ(printed_by_failure([&] { delete outer; }, "The last pushed owner must be popped first!!!"),
              error_text("qzstackmemory.h", 129, "The last pushed owner must be popped first!!!"));
    EXPECT_EQ(color(GL_CURRENT_COLOR)[0], 0.5f); // nothing restored
    delete inner;
    // Deleting inner succeeds, but outer's owner entry and colour attribute are still on the
    // stack. drop_refused_scope takes them off so TearDown's checks hold.
    EXPECT_EQ(qzStackMemory::instance().owner_count(), owners + 1);
    drop_refused_scope(top);
}

// Here the out-of-order end happens during unwinding. The test expects no output and no new
// exception, so the original logic_error reaches the catch intact. Nothing is restored, so the
// colour stays 0.5.
TEST_F(GLStateTest, ScopeThatIsNotNewestStaysQuietWhileUnwinding) {
    ASSERT_LT(top % 1024 + 32, 1024u);
    glColor4f(0.25f, 0, 0, 1);
    qzGLState* outlives = nullptr;
    testing::internal::CaptureStdout();
    try {
        qzGLState outer;
        outer.color(ofFloatColor(0.5f, 0, 0, 1));
        outlives = new qzGLState; // still open when outer ends
        throw std::logic_error("draw failed");
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "draw failed");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(color(GL_CURRENT_COLOR)[0], 0.5f);
    delete outlives;
    EXPECT_EQ(qzStackMemory::instance().owner_count(), owners + 1);
    drop_refused_scope(top);
}

} // namespace

// The colour mask, the scissor and the clear colour are saved and put back, whether the scissor
// was on or off; meanwhile a clear reaches only the box and the unmasked channels.
TEST_F(GLStateTest, ColourMaskScissorAndClearComeBack) {
    for (const bool scissorOn : {false, true}) {
        SCOPED_TRACE(scissorOn ? "scissor on before" : "scissor off before");
        // Clears the whole buffer to black first, with the full mask and scissoring off. Only the
        // scope's own clear can then light any pixel.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0.25f, 0.5f, 0.75f, 1);
        glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
        glScissor(1, 2, 3, 4);
        if (scissorOn) glEnable(GL_SCISSOR_TEST);
        {
            qzGLState scope;
            // The scoped clear reaches only the 8..11 box and the red, green and alpha channels.
            // So a pixel inside the box turns (255, 255, 0), and (20, 20) stays black.
            scope.scissor(8, 8, 4, 4).color_mask(true, true, false, true).clear_to(ofFloatColor(1, 1, 1, 1));
            EXPECT_EQ(scope.size(), 3u);
        }
        const auto rgb = [](const qzgltest::RGBA& p) { return std::array<int, 3>{p.r, p.g, p.b}; };
        EXPECT_EQ(rgb(qzgltest::windowPixel(9, height - 1 - 9)), (std::array<int, 3>{255, 255, 0}));
        EXPECT_EQ(rgb(qzgltest::windowPixel(20, 20)), (std::array<int, 3>{0, 0, 0}));
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && mask[3]);
        // The scissor flag returns to its value from before, on or off, and the box returns to (1,
        // 2, 3, 4). The clear colour and the mask without green come back as well.
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), scissorOn ? GL_TRUE : GL_FALSE);
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], 1);
        EXPECT_EQ(box[1], 2);
        EXPECT_EQ(box[2], 3);
        EXPECT_EQ(box[3], 4);
        EXPECT_EQ(color(GL_COLOR_CLEAR_VALUE), (Color{0.25f, 0.5f, 0.75f, 1}));
        // Scissoring and the full mask are reset by hand, because SetUp resets neither of them.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    EXPECT_NO_GL_ERROR();
}

namespace {

// Reads a parameter of a named texture without changing what is bound. The current binding for the
// target is saved through qz_gl_binding_of, the texture is bound and read, and the old binding is
// put back.
GLint texture_parameter(GLenum target, GLuint texture, GLenum parameter) {
    GLint bound = 0, value = 0;
    glGetIntegerv(qz_gl_binding_of(target), &bound);
    glBindTexture(target, texture);
    glGetTexParameteriv(target, parameter, &value);
    glBindTexture(target, static_cast<GLuint>(bound));
    return value;
}

} // namespace

// Texture filters are set and put back on the texture named, bound or not, and every binding is
// left as it stands; a texture set twice gets its first filters back, an unknown target nothing.
TEST_F(GLStateTest, TextureFiltersComeBackOnTheirOwnTexture) {
    // rect is used only on the rectangle target, plain on the 2D target, and other only as the 2D
    // binding in force while the scope runs.
    GLuint textures[3] = {};
    glGenTextures(3, textures);
    const GLuint rect = textures[0], plain = textures[1], other = textures[2];
    // Filters before: linear (rect), nearest from the nearest mipmap and nearest (plain).
    const auto filters_before = [&](GLuint t) {
        return t == rect ? std::array<GLint, 2>{GL_LINEAR, GL_LINEAR}
                         : std::array<GLint, 2>{GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST};
    };
    for (GLuint t : {rect, plain}) {
        const GLenum target = t == rect ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
        glBindTexture(target, t);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filters_before(t)[0]);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filters_before(t)[1]);
    }
    // Rect ends up unbound and 2D ends up bound to other. texture_filter must therefore reach
    // textures that are not bound, and must leave both bindings as they stand.
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glBindTexture(GL_TEXTURE_2D, other);
    {
        qzGLState scope;
        scope.texture_filter(GL_TEXTURE_RECTANGLE, rect, GL_NEAREST)
            .texture_filter(GL_TEXTURE_2D, plain, GL_NEAREST);
        scope.texture_filter(GL_TEXTURE_2D, plain, GL_LINEAR);
        scope.texture_filter(GL_TEXTURE_3D, plain, GL_NEAREST);
        // Six entries over the four calls.
        EXPECT_EQ(scope.size(), 6u);
        // The rectangle texture's mag filter reads nearest, and plain's min filter reads linear,
        // the value from the later of its two calls.
        EXPECT_EQ(texture_parameter(GL_TEXTURE_RECTANGLE, rect, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        EXPECT_EQ(texture_parameter(GL_TEXTURE_2D, plain, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(other));
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_RECTANGLE), 0);
        glBindTexture(GL_TEXTURE_2D, plain); // a binding changed inside the scope stays
    }
    for (GLuint t : {rect, plain}) {
        const GLenum target = t == rect ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
        EXPECT_EQ(texture_parameter(target, t, GL_TEXTURE_MIN_FILTER), filters_before(t)[0]);
        EXPECT_EQ(texture_parameter(target, t, GL_TEXTURE_MAG_FILTER), filters_before(t)[1]);
    }
    // The binding to plain made inside the scope survives, because the scope never saved bindings.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(plain));
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_RECTANGLE), 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(3, textures);
    EXPECT_NO_GL_ERROR();
}

// style_blend switches blending through the kit, so the style says what GL does; at the end GL
// and the style are each as they were, also when raw GL had left them apart.
TEST_F(GLStateTest, StyleBlendKeepsTheKitsStyleInStepAndPutsBothBack) {
    // The openFrameworks style says alpha blending. The raw GL calls that follow then set factors,
    // a line width and a current colour that differ from the style.
    ofEnableBlendMode(OF_BLENDMODE_ALPHA);
    ofSetColor(ofColor(10, 20, 30, 255));
    ofSetLineWidth(1);
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE); // GL apart from the style's mode
    glLineWidth(2);
    glColor4f(0.5f, 0.25f, 1, 1);
    {
        qzGLState scope;
        // Switches the blend mode through openFrameworks, so the style's blendingMode and GL's
        // factors agree inside the scope.
        scope.style_blend(OF_BLENDMODE_ADD);
        EXPECT_EQ(ofGetStyle().blendingMode, OF_BLENDMODE_ADD);
        EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
        EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE);
        // These style changes inside the scope are undone by its end, along with the blend mode.
        ofSetColor(ofColor(200, 100, 50, 255));
        ofSetLineWidth(4);
        ofNoFill();
    }
    const ofStyle& style = ofGetStyle();
    // The style comes back whole: blend mode, colour, line width and fill. The GL values come back
    // as the raw calls left them, not as the style describes.
    EXPECT_EQ(style.blendingMode, OF_BLENDMODE_ALPHA);
    EXPECT_EQ(style.color, ofColor(10, 20, 30, 255));
    EXPECT_EQ(style.lineWidth, 1.0f);
    EXPECT_TRUE(style.bFill);
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GL_ONE);
    EXPECT_EQ(color(GL_LINE_WIDTH)[0], 2.0f);
    EXPECT_EQ(color(GL_CURRENT_COLOR), (Color{0.5f, 0.25f, 1, 1}));
    // Resets the openFrameworks style, because SetUp resets only raw GL.
    ofEnableBlendMode(OF_BLENDMODE_DISABLED);
    ofSetColor(255);
    EXPECT_NO_GL_ERROR();
}
