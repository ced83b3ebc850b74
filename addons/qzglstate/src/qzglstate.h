#pragma once
// GL state scopes. Draw code that is about to change fixed-function GL state opens a qzGLState
// on the stack, asks it to save each piece of state before changing that piece with plain GL
// calls, and lets it end: every saved piece is then written back, the last saved first. Each kind
// of state is saved at most once per scope (the state at the first save comes back) unless a
// matrix save is forced. The saved pieces are small attribute objects, constructed by reading GL
// and destroyed by writing GL; they live in qzStackMemory, where the scope is the newest owner for
// its whole life. Scopes nest strictly: while an inner scope is open, the outer one can neither
// save nor pop. All of it runs on the thread whose GL context is current.

#include <GL/glew.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "ofColor.h"
#include "qzsmalllist.h"
#include "qzstackmemory.h"

// Base of every saved piece of GL state: constructing a subclass reads the state, destroying it
// writes the state back.
class qzGLAttribute {
public:
    virtual ~qzGLAttribute() {}
};

// The GL function that sets the state read by `Query`, taking `Count` values of `Value`.
template <class Value, GLenum Query, int Count> struct qzGLAttributeSetter;
template <> struct qzGLAttributeSetter<float, GL_CURRENT_COLOR, 4> {
    typedef void(GLAPIENTRY* type)(GLfloat, GLfloat, GLfloat, GLfloat);
    static type get() { return &glColor4f; }
};
template <> struct qzGLAttributeSetter<float, GL_COLOR_CLEAR_VALUE, 4> {
    typedef void(GLAPIENTRY* type)(GLfloat, GLfloat, GLfloat, GLfloat);
    static type get() { return &glClearColor; }
};
template <> struct qzGLAttributeSetter<unsigned int, GL_MATRIX_MODE, 1> {
    typedef void(GLAPIENTRY* type)(GLenum);
    static type get() { return &glMatrixMode; }
};

// `Count` values read with glGetFloatv (float) or glGetIntegerv (unsigned int) of `Query`,
// written back through the setter that belongs to the query.
template <class Value, GLenum Query, int Count> class qzGLAttributeTemplate : public qzGLAttribute {
    static_assert(std::is_same<Value, float>::value || std::is_same<Value, unsigned int>::value,
                  "values are read as floats or as integers");

public:
    qzGLAttributeTemplate() : _setter(qzGLAttributeSetter<Value, Query, Count>::get()) {
        if constexpr (std::is_same<Value, float>::value) {
            glGetFloatv(Query, _values);
        } else {
            glGetIntegerv(Query, reinterpret_cast<GLint*>(_values));
        }
    }
    ~qzGLAttributeTemplate() override { apply(std::make_index_sequence<Count>()); }

private:
    template <std::size_t... I> void apply(std::index_sequence<I...>) const { _setter(_values[I]...); }

    Value _values[Count];                                            // the saved values
    typename qzGLAttributeSetter<Value, Query, Count>::type _setter; // writes them back
};

// A capability's enabled flag (glIsEnabled), set again with glEnable or glDisable.
template <GLenum Capability> class SingleBooleanAttribute : public qzGLAttribute {
public:
    SingleBooleanAttribute() : _enabled(glIsEnabled(Capability)) {}
    ~SingleBooleanAttribute() override {
        if (_enabled) {
            glEnable(Capability);
        } else {
            glDisable(Capability);
        }
    }

private:
    GLboolean _enabled; // the flag at the save
};

// A saved 4x4 matrix, column-major; pop_matrix recognises saved matrices by this class.
class MatrixAttribute : public qzGLAttribute {
protected:
    MatrixAttribute() {}
    void read(GLenum query) { glGetFloatv(query, _matrix); }
    // Selects `mode` and loads the saved matrix, leaving the matrix mode at `mode`.
    void load(GLenum mode) const {
        glMatrixMode(mode);
        glLoadMatrixf(_matrix);
    }

private:
    GLfloat _matrix[16]; // the matrix at the save
};

// The model-view matrix.
class MODELVIEW_MatrixAttribute : public MatrixAttribute {
public:
    MODELVIEW_MatrixAttribute() { read(GL_MODELVIEW_MATRIX); }
    ~MODELVIEW_MatrixAttribute() override { load(GL_MODELVIEW); }
};

// The projection matrix.
class PROJECTION_MatrixAttribute : public MatrixAttribute {
public:
    PROJECTION_MatrixAttribute() { read(GL_PROJECTION_MATRIX); }
    ~PROJECTION_MatrixAttribute() override { load(GL_PROJECTION); }
};

// The texture matrix.
class TEXTURE_MatrixAttribute : public MatrixAttribute {
public:
    TEXTURE_MatrixAttribute() { read(GL_TEXTURE_MATRIX); }
    ~TEXTURE_MatrixAttribute() override { load(GL_TEXTURE); }
};

// The attribute kinds in use, and what saves them:
//   qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>        color(); every drawing
//   qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>   push_matrix(); quads, frames
//   qzGLAttributeTemplate<float, GL_COLOR_CLEAR_VALUE, 4>    frame drawing
//   MODELVIEW_ / PROJECTION_ / TEXTURE_MatrixAttribute       push_matrix()
//   SingleBooleanAttribute<GL_BLEND>, BlendEquationAttribute,
//   BlendFuncAttribute                                       blend(); quads
//   ClientStateAttribute<GL_VERTEX_ARRAY>,
//   ClientStateAttribute<GL_TEXTURE_COORD_ARRAY>             quads
//
// A child drawn with its own transform, each matrix save undone by its own pop:
//   qzGLState scope;
//   scope.push_matrix(true);
//   glMultMatrixf(child_matrix);
//   draw_child(scope);
//   scope.pop_matrix();
// The matrix mode, and everything else saved, comes back when the scope ends.
//
// A scope of saved GL state. Its address is its identity on the owner stack, so it is neither
// copied nor moved: it lives on the stack and ends with its block, also when an exception
// leaves the block.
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
    // 5 screen; any other value changes nothing.
    qzGLState& blend(int mode);

    // Saves the current colour and sets it to `c`.
    qzGLState& color(const ofFloatColor& c) {
        push<qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>>();
        glColor4f(c.r, c.g, c.b, c.a);
        return *this;
    }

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

inline qzGLState& qzGLState::pop_matrix() {
    const bool last_is_matrix = !_attributes.empty() && _attributes.back().matrix;
    if (!last_is_matrix) {
        QZ_GLSTATE_FAIL_AT(220, "Must call push_matrix() before pop_matrix()!!!");
    }
    qzStackMemory::instance().deallocate(_attributes.back().attribute, this);
    _attributes.pop_back();
    return *this;
}

// The remaining attribute kinds: client arrays, blending, the colour mask and the scissor (the
// last two saved by qzGLColorMask and qzGLScissor below, used by the output buffer).

// A GL enum state read with glGetIntegerv.
inline GLenum qzGLReadEnum(GLenum query) {
    GLint value = 0;
    glGetIntegerv(query, &value);
    return static_cast<GLenum>(value);
}

// A client array that the saving code is about to enable: reads nothing and disables the array
// at the end, whatever its earlier state.
template <GLenum Array> class ClientStateAttribute : public qzGLAttribute {
public:
    ClientStateAttribute() {}
    ~ClientStateAttribute() override { glDisableClientState(Array); }
};

// The RGB and alpha blend equations.
class BlendEquationAttribute : public qzGLAttribute {
public:
    BlendEquationAttribute()
        : _rgb(qzGLReadEnum(GL_BLEND_EQUATION_RGB)), _alpha(qzGLReadEnum(GL_BLEND_EQUATION_ALPHA)) {}
    ~BlendEquationAttribute() override { glBlendEquationSeparate(_rgb, _alpha); }

private:
    GLenum _rgb;   // RGB equation
    GLenum _alpha; // alpha equation
};

// The four blend factors: source and destination RGB, source and destination alpha.
class BlendFuncAttribute : public qzGLAttribute {
public:
    BlendFuncAttribute()
        : _src_rgb(qzGLReadEnum(GL_BLEND_SRC_RGB)), _dst_rgb(qzGLReadEnum(GL_BLEND_DST_RGB)),
          _src_alpha(qzGLReadEnum(GL_BLEND_SRC_ALPHA)), _dst_alpha(qzGLReadEnum(GL_BLEND_DST_ALPHA)) {}
    ~BlendFuncAttribute() override { glBlendFuncSeparate(_src_rgb, _dst_rgb, _src_alpha, _dst_alpha); }

private:
    GLenum _src_rgb;   // source RGB factor
    GLenum _dst_rgb;   // destination RGB factor
    GLenum _src_alpha; // source alpha factor
    GLenum _dst_alpha; // destination alpha factor
};

// The colour write mask of the four channels.
class ColorMaskAttribute : public qzGLAttribute {
public:
    ColorMaskAttribute() { glGetBooleanv(GL_COLOR_WRITEMASK, _mask); }
    ~ColorMaskAttribute() override { glColorMask(_mask[0], _mask[1], _mask[2], _mask[3]); }

private:
    GLboolean _mask[4]; // red, green, blue, alpha
};

// The scissor test's flag and box.
class ScissorAttribute : public qzGLAttribute {
public:
    ScissorAttribute() : _enabled(glIsEnabled(GL_SCISSOR_TEST)) { glGetIntegerv(GL_SCISSOR_BOX, _box); }
    ~ScissorAttribute() override {
        glScissor(_box[0], _box[1], _box[2], _box[3]);
        if (_enabled) {
            glEnable(GL_SCISSOR_TEST);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
    }

private:
    GLboolean _enabled; // the test's flag
    GLint _box[4];      // x, y, width, height
};

// Saves the colour write mask in `state` and sets it.
inline void qzGLColorMask(qzGLState& state, bool red, bool green, bool blue, bool alpha) {
    state.push<ColorMaskAttribute>();
    glColorMask(red, green, blue, alpha);
}

// Saves the scissor test and box in `state`, then lets only the box x, y, width x height (window
// coordinates) be drawn.
inline void qzGLScissor(qzGLState& state, GLint x, GLint y, GLsizei width, GLsizei height) {
    state.push<ScissorAttribute>();
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
}

// Saves the clear colour in `state`, sets it to `c` and clears the colour buffer (within the
// scissor and colour mask in force).
inline void qzGLClearColour(qzGLState& state, const ofFloatColor& c) {
    state.push<qzGLAttributeTemplate<float, GL_COLOR_CLEAR_VALUE, 4>>();
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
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
