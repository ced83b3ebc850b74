#pragma once
// The kinds of GL state a qzGLState saves. Each is a small attribute object: constructing it
// reads its state from GL, destroying it writes that state back. They live in qzStackMemory, so
// each fills whole 8-byte steps.
//
// The kinds in use, and what saves them:
//   qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>        color(); every drawing
//   qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>   push_matrix(); quads, frames
//   qzGLAttributeTemplate<float, GL_COLOR_CLEAR_VALUE, 4>    clear_to(); frames, output buffer
//   qzGLAttributeTemplate<float, GL_LINE_WIDTH, 1>           line_width()
//   MODELVIEW_ / PROJECTION_ / TEXTURE_MatrixAttribute       push_matrix()
//   SingleBooleanAttribute<GL_BLEND>, BlendEquationAttribute,
//   BlendFuncAttribute                                       blend(); quads
//   ClientStateAttribute<GL_VERTEX_ARRAY>,
//   ClientStateAttribute<GL_TEXTURE_COORD_ARRAY>             quads
//   ColorMaskAttribute                                       color_mask(); output buffer
//   ScissorAttribute                                         scissor(); output buffer
//   PolygonModeAttribute                                     polygon_mode()
//   TextureParameterAttribute<target, parameter>             texture_filter(); output buffer,
//                                                            seamless pass
//   StyleAttribute                                           style_blend(); the preview

#include <GL/glew.h>

#include <cstddef>
#include <type_traits>
#include <utility>

#include "ofGraphics.h"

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
template <> struct qzGLAttributeSetter<float, GL_LINE_WIDTH, 1> {
    typedef void(GLAPIENTRY* type)(GLfloat);
    static type get() { return &glLineWidth; }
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

// A GL enum state read with glGetIntegerv.
inline GLenum qz_gl_read_enum(GLenum query) {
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
        : _rgb(qz_gl_read_enum(GL_BLEND_EQUATION_RGB)), _alpha(qz_gl_read_enum(GL_BLEND_EQUATION_ALPHA)) {}
    ~BlendEquationAttribute() override { glBlendEquationSeparate(_rgb, _alpha); }

private:
    GLenum _rgb;   // RGB equation
    GLenum _alpha; // alpha equation
};

// The four blend factors: source and destination RGB, source and destination alpha.
class BlendFuncAttribute : public qzGLAttribute {
public:
    BlendFuncAttribute()
        : _src_rgb(qz_gl_read_enum(GL_BLEND_SRC_RGB)), _dst_rgb(qz_gl_read_enum(GL_BLEND_DST_RGB)),
          _src_alpha(qz_gl_read_enum(GL_BLEND_SRC_ALPHA)), _dst_alpha(qz_gl_read_enum(GL_BLEND_DST_ALPHA)) {}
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

// How front and back faces are rasterised (GL_FILL, GL_LINE or GL_POINT).
class PolygonModeAttribute : public qzGLAttribute {
public:
    PolygonModeAttribute() { glGetIntegerv(GL_POLYGON_MODE, _modes); }
    ~PolygonModeAttribute() override {
        glPolygonMode(GL_FRONT, static_cast<GLenum>(_modes[0]));
        glPolygonMode(GL_BACK, static_cast<GLenum>(_modes[1]));
    }

private:
    GLint _modes[2]; // front, back
};

// The binding query of a texture target (0 for a target these scopes do not handle).
constexpr GLenum qz_gl_binding_of(GLenum target) {
    return target == GL_TEXTURE_2D          ? GL_TEXTURE_BINDING_2D
           : target == GL_TEXTURE_RECTANGLE ? GL_TEXTURE_BINDING_RECTANGLE
                                            : 0;
}

// Binds `texture` to `target` on the active unit while it lives, then the texture bound before.
class qzGLBoundTexture {
public:
    qzGLBoundTexture(GLenum target, GLuint texture) : _target(target), _previous(0) {
        glGetIntegerv(qz_gl_binding_of(target), &_previous);
        _rebind = static_cast<GLuint>(_previous) != texture;
        if (_rebind) glBindTexture(target, texture);
    }
    ~qzGLBoundTexture() {
        if (_rebind) glBindTexture(_target, static_cast<GLuint>(_previous));
    }
    qzGLBoundTexture(const qzGLBoundTexture&) = delete;
    qzGLBoundTexture& operator=(const qzGLBoundTexture&) = delete;

private:
    GLenum _target;  // the target bound
    GLint _previous; // the texture it held before
    bool _rebind;    // whether that was another one
};

// One integer parameter (a filter, a wrap mode) of the texture bound to `Target` on the active
// unit at the save. It is set again on that same texture, whatever is bound then, and the
// binding is left as it was; the texture must outlive the scope.
template <GLenum Target, GLenum Parameter> class TextureParameterAttribute : public qzGLAttribute {
    static_assert(qz_gl_binding_of(Target) != 0, "a 2D or rectangle texture target");

public:
    TextureParameterAttribute() : _texture(0), _value(0) {
        GLint bound = 0;
        glGetIntegerv(qz_gl_binding_of(Target), &bound);
        _texture = static_cast<GLuint>(bound);
        glGetTexParameteriv(Target, Parameter, &_value);
    }
    ~TextureParameterAttribute() override {
        const qzGLBoundTexture bound(Target, _texture);
        glTexParameteri(Target, Parameter, _value);
    }

private:
    GLuint _texture; // the texture it belongs to
    GLint _value;    // the parameter's value at the save
};

// The kit's style together with the GL state it stands for, as ofScopedStyle saves them: code
// that sets state through the kit's style calls gets GL and the kit's copy back in step.
class StyleAttribute : public qzGLAttribute {
private:
    ofScopedStyle _style; // puts both back when it ends
};
