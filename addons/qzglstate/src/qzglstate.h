#pragma once
// GL state scopes. Draw code that is about to change fixed-function GL state opens a qzGLState
// on the stack, asks it to save each piece of state before changing that piece with plain GL
// calls, and lets it end: every saved piece is then written back, the last saved first. Each kind
// of state is saved at most once per scope (the state at the first save comes back) unless a
// save is forced. The saved pieces are the attribute kinds of qzglattributes.h; they live in
// qzStackMemory, where the scope is the newest owner for its whole life. Scopes nest strictly:
// while an inner scope is open, the outer one can neither save nor pop. All of it runs on the
// thread whose GL context is current.
//
// A child drawn with its own transform, each matrix save undone by its own pop:
//   qzGLState scope;
//   scope.push_matrix(true);
//   glMultMatrixf(child_matrix);
//   draw_child(scope);
//   scope.pop_matrix();
// The matrix mode, and everything else saved, comes back when the scope ends.

#include <GL/glew.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "ofColor.h"
#include "ofGraphics.h"
#include "qzglattributes.h"
#include "qzsmalllist.h"
#include "qzstackmemory.h"

// A scope of saved GL state. Its address is its identity on the owner stack, so it is neither
// copied nor moved: it lives on the stack and ends with its block, also when an exception
// leaves the block. The setters below save their state, then set it, and return the scope.
class qzGLState {
public:
    // An empty scope, now the newest owner of qzStackMemory::instance().
    qzGLState() { qzStackMemory::instance().push_owner(this); }
    qzGLState(const qzGLState&) = delete;
    qzGLState& operator=(const qzGLState&) = delete;

    // Writes back everything still saved, newest first, and leaves the owner stack. A scope that
    // is not the newest owner restores nothing, stays on the owner stack and raises "The last
    // pushed owner must be popped first!!!" - except while an exception unwinds the stack, when
    // it restores nothing and raises nothing (a second exception would end the process).
    ~qzGLState() noexcept(false);

    // Saves the state of attribute kind T, unless this scope already saved T and `force` is
    // false. A forced save is not recorded, so a later unforced one saves again.
    template <class T> void push(bool force = false) {
        if (!force && !record(&typeid(T))) return;
        _attributes.reserve(_attributes.size() + 1);
        void* storage = qzStackMemory::instance().allocate<T>(this);
        _attributes.push_back(Saved{new (storage) T(), std::is_base_of<MatrixAttribute, T>::value});
    }

    // Saves the matrix mode (once per scope) and the matrix of the current mode (always when
    // forced, else once per scope and mode). Changes no GL state; GL_COLOR saves no matrix.
    void push_matrix(bool force);
    // push_matrix(true) then push_matrix(false), reading the matrix mode once: the save that
    // the container tree makes before each child it draws.
    void push_matrix_pair();

    // Restores and drops the last saved attribute, which must be a matrix. Leaves the matrix
    // mode at that matrix's kind; the saved mode comes back when the scope ends.
    qzGLState& pop_matrix();

    // Saves blending (flag, equations, factors) and applies a blend mode numbered as the kit's
    // ofBlendMode: 0 disabled, 1 alpha, 2 add, 3 subtract, 4 multiply (GL_DST_COLOR, GL_ZERO),
    // 5 screen; any other value changes nothing. The kit's style is not told: see style_blend.
    qzGLState& blend(int mode);

    // Saves the kit's style and the GL state it stands for (colour, line width, blending) and
    // switches to `mode` through the kit (ofEnableBlendMode, the kit's own table), so the style
    // says what GL does; the style calls made until the scope ends come back with it.
    qzGLState& style_blend(ofBlendMode mode) {
        push<StyleAttribute>();
        ofEnableBlendMode(mode);
        return *this;
    }

    // Saves the current colour and sets it to `c`.
    qzGLState& color(const ofFloatColor& c) {
        push<qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>>();
        glColor4f(c.r, c.g, c.b, c.a);
        return *this;
    }

    // Saves the colour write mask and sets it.
    qzGLState& color_mask(bool red, bool green, bool blue, bool alpha) {
        push<ColorMaskAttribute>();
        glColorMask(red, green, blue, alpha);
        return *this;
    }

    // Saves the scissor test and box, then lets only the box x, y, width x height (window
    // coordinates) be drawn.
    qzGLState& scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
        push<ScissorAttribute>();
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
        return *this;
    }

    // Clears the colour buffer to `c` (within the scissor and colour mask in force); the clear
    // colour it sets for that is saved first.
    qzGLState& clear_to(const ofFloatColor& c) {
        push<qzGLAttributeTemplate<float, GL_COLOR_CLEAR_VALUE, 4>>();
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT);
        return *this;
    }

    // Saves the line width and sets it to `width`.
    qzGLState& line_width(float width) {
        push<qzGLAttributeTemplate<float, GL_LINE_WIDTH, 1>>();
        glLineWidth(width);
        return *this;
    }

    // Saves how polygons are rasterised and sets both faces to `mode` (GL_FILL, GL_LINE,
    // GL_POINT).
    qzGLState& polygon_mode(GLenum mode) {
        push<PolygonModeAttribute>();
        glPolygonMode(GL_FRONT_AND_BACK, mode);
        return *this;
    }

    // Saves the min and mag filters of `texture` on `target` (GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE;
    // another target changes nothing) and sets both to `filter` (GL_NEAREST or GL_LINEAR), leaving
    // the bindings as they are. Every call saves anew, so that each texture's filters come back; the
    // texture must outlive the scope.
    qzGLState& texture_filter(GLenum target, GLuint texture, GLint filter);

    // Saved attributes, oldest first (for diagnostics and tests).
    std::size_t size() const { return _attributes.size(); }

private:
    // Enters `type` into the saved kinds, ordered by address; false when it was there already.
    bool record(const std::type_info* type);
    // Saves the matrix of the current mode, read once from GL; with `then_unforced` the forced
    // save is followed by an unforced one of the same kind.
    void push_current_matrix(bool force, bool then_unforced = false);
    template <class Matrix> void push_matrix_kind(bool force, bool then_unforced) {
        push<Matrix>(force);
        if (then_unforced) push<Matrix>(false);
    }
    // Frees every attribute, newest first, writing its state back.
    void restore_all();

    // Kinds saved through unforced saves, ordered by address; it never shrinks while the scope
    // lives, not even when pop_matrix frees a matrix.
    qzSmallList<const std::type_info*, 16> _saved_types;

    // A saved attribute and whether its class is a MatrixAttribute (known at the save, so
    // pop_matrix's type test needs no dynamic_cast per child drawn).
    struct Saved {
        qzGLAttribute* attribute;
        bool matrix;
    };
    qzSmallList<Saved, 16> _attributes; // saved attributes, in save order
};

inline qzGLState& qzGLState::texture_filter(GLenum target, GLuint texture, GLint filter) {
    if (qz_gl_binding_of(target) == 0) return *this;
    const qzGLBoundTexture bound(target, texture);
    if (target == GL_TEXTURE_2D) {
        push<TextureParameterAttribute<GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER>>(true);
        push<TextureParameterAttribute<GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER>>(true);
    } else {
        push<TextureParameterAttribute<GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER>>(true);
        push<TextureParameterAttribute<GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER>>(true);
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    return *this;
}

inline bool qzGLState::record(const std::type_info* type) {
    const std::less<const std::type_info*> before;
    std::size_t at = 0;
    while (at < _saved_types.size() && before(_saved_types[at], type))
        ++at;
    if (at < _saved_types.size() && _saved_types[at] == type) return false;
    _saved_types.insert(at, type);
    return true;
}

inline qzGLState& qzGLState::blend(int mode) {
    push<SingleBooleanAttribute<GL_BLEND>>();
    push<BlendEquationAttribute>();
    push<BlendFuncAttribute>();
    struct Mode {
        GLenum equation, source, destination;
    };
    static const Mode modes[] = {
        {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, // 1 alpha
        {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE},                 // 2 add
        {GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE},    // 3 subtract
        {GL_FUNC_ADD, GL_DST_COLOR, GL_ZERO},                // 4 multiply
        {GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE},       // 5 screen
    };
    if (mode == 0) {
        glDisable(GL_BLEND);
    } else if (mode >= 1 && mode <= 5) {
        const Mode& m = modes[mode - 1];
        glEnable(GL_BLEND);
        glBlendEquation(m.equation);
        glBlendFunc(m.source, m.destination);
    }
    return *this;
}

// pop_matrix's check reports its line, which users look up in this header: it stays on it.
inline qzGLState& qzGLState::pop_matrix() {
    const bool last_is_matrix = !_attributes.empty() && _attributes.back().matrix;
    if (!last_is_matrix) {
        QZ_GLSTATE_FAIL_AT(220, "Must call push_matrix() before pop_matrix()!!!");
    }
    qzStackMemory::instance().deallocate(_attributes.back().attribute, this);
    _attributes.pop_back();
    return *this;
}

inline void qzGLState::restore_all() {
    while (!_attributes.empty()) {
        qzStackMemory::instance().deallocate(_attributes.back().attribute, this);
        _attributes.pop_back();
    }
}

inline void qzGLState::push_matrix(bool force) {
    push<qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>>();
    push_current_matrix(force);
}

inline void qzGLState::push_matrix_pair() {
    push<qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>>();
    push_current_matrix(true, true);
}

inline void qzGLState::push_current_matrix(bool force, bool then_unforced) {
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    switch (mode) {
    case GL_MODELVIEW:
        push_matrix_kind<MODELVIEW_MatrixAttribute>(force, then_unforced);
        break;
    case GL_PROJECTION:
        push_matrix_kind<PROJECTION_MatrixAttribute>(force, then_unforced);
        break;
    case GL_TEXTURE:
        push_matrix_kind<TEXTURE_MatrixAttribute>(force, then_unforced);
        break;
    default:
        break; // GL_COLOR: only the mode is saved
    }
}

inline qzGLState::~qzGLState() noexcept(false) {
    qzStackMemory& memory = qzStackMemory::instance();
    if (std::uncaught_exceptions() > 0) {
        // Unwinding: a throw from here would end the process. Restore only a consistent scope.
        if (!memory.is_last_owner(this)) return;
        try {
            restore_all();
        } catch (...) {
        }
        memory.pop_owner();
        return;
    }
    memory.check_last_owner(this);
    restore_all();
    memory.pop_owner();
}
