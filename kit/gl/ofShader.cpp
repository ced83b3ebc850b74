/*
 * Builds a GL program one stage at a time. Each setupShaderFromSource call creates the program on
 * first use, removes any earlier stage of the same type, then compiles and attaches the new one.
 * linkProgram links whatever is attached and empties the uniform location cache. Every program and
 * shader name created is added to the kit's GL object counts through counted, and every deletion
 * subtracts from them.
 */
#include "ofShader.h"

#include <vector>

#include "ofGLObjects.h"
#include "ofGraphics.h"
#include "ofLog.h"

namespace {

const char* stageName(GLenum type) {
    switch (type) {
    case GL_VERTEX_SHADER:
        return "vertex";
    case GL_FRAGMENT_SHADER:
        return "fragment";
    case GL_GEOMETRY_SHADER:
        return "geometry";
    default:
        return "unknown";
    }
}

// The buffer holds at least one zeroed character, so a log of length 0 gives an empty string
// rather than a read from an empty vector.
std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

// Name 0, a failed creation, is never counted, so the increments and the decrements made for the
// same names stay equal.
void counted(kitgl::GLObjectKind kind, GLuint name, int delta) {
    if (name != 0) kitgl::countGLObjects(kind, delta);
}

} // namespace

ofShader::~ofShader() {
    unload();
}

bool ofShader::setupShaderFromSource(GLenum type, const std::string& source,
                                     const std::string& /*sourceDirectoryPath*/) {
    // The program is created lazily on the next lines, which needs a current context.
    if (!ofIsGLContextCurrent()) {
        ofLogError("ofShader") << "setupShaderFromSource(): no GL context is current";
        return false;
    }
    if (program == 0) {
        program = glCreateProgram();
        counted(kitgl::GLObjectKind::Program, program, 1);
    }
    // GL only uses changed attachments after the next link, so linkProgram must run again after a
    // stage is replaced.
    auto old = stages.find(type);
    if (old != stages.end()) {
        glDetachShader(program, old->second);
        glDeleteShader(old->second);
        counted(kitgl::GLObjectKind::Shader, old->second, -1);
        stages.erase(old);
    }
    GLuint shader = glCreateShader(type);
    counted(kitgl::GLObjectKind::Shader, shader, 1);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // The old stage of this type was already removed above, so after a failed compile the program
    // has no stage of this type at all.
    if (ok != GL_TRUE) {
        ofLogError("ofShader") << "setupShaderFromSource(): " << stageName(type)
                               << " shader failed to compile: " << shaderLog(shader);
        glDeleteShader(shader);
        counted(kitgl::GLObjectKind::Shader, shader, -1);
        return false;
    }
    glAttachShader(program, shader);
    stages[type] = shader;
    return true;
}

bool ofShader::linkProgram() {
    if (program == 0) {
        ofLogError("ofShader") << "linkProgram(): no shader stage was set up";
        return false;
    }
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // The cache is emptied whether or not the link succeeded, because uniform locations can change
    // with each link.
    linked = ok == GL_TRUE;
    locations.clear();
    if (!linked) {
        ofLogError("ofShader") << "linkProgram(): program failed to link: " << programLog(program);
    }
    return linked;
}

void ofShader::begin() {
    // Each shader saves only one earlier program, so a second begin before end replaces the one
    // saved by the first.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glUseProgram(program);
}

void ofShader::end() {
    glUseProgram(static_cast<GLuint>(previousProgram));
}

void ofShader::unload() {
    // Without a current context nothing is deleted or uncounted, but the fields are still reset.
    if (program != 0 && ofIsGLContextCurrent()) {
        for (auto& stage : stages) {
            glDeleteShader(stage.second);
            counted(kitgl::GLObjectKind::Shader, stage.second, -1);
        }
        glDeleteProgram(program);
        counted(kitgl::GLObjectKind::Program, program, -1);
    }
    program = 0;
    stages.clear();
    linked = false;
    locations.clear();
}

// Misses are cached too, -1 included, so a name is asked of GL once per link; the map is mutable
// so the const setters can fill it. With no program, -1 is returned and nothing is cached.
GLint ofShader::getUniformLocation(const std::string& name) const {
    if (program == 0) return -1;
    auto found = locations.find(name);
    if (found != locations.end()) return found->second;
    GLint location = glGetUniformLocation(program, name.c_str());
    locations[name] = location;
    return location;
}

// glUniform writes to the program in use, not to this shader's program, so these setters take
// effect here only between begin and end.
void ofShader::setUniform1i(const std::string& name, int v) const {
    glUniform1i(getUniformLocation(name), v);
}

void ofShader::setUniform1f(const std::string& name, float v) const {
    glUniform1f(getUniformLocation(name), v);
}

void ofShader::setUniform2f(const std::string& name, float x, float y) const {
    glUniform2f(getUniformLocation(name), x, y);
}

void ofShader::setUniform3f(const std::string& name, float x, float y, float z) const {
    glUniform3f(getUniformLocation(name), x, y, z);
}

void ofShader::setUniform4f(const std::string& name, float x, float y, float z, float w) const {
    glUniform4f(getUniformLocation(name), x, y, z, w);
}

void ofShader::setUniform1fv(const std::string& name, const float* v, int count) const {
    // A null array or a count of 0 or less returns without a GL call.
    if (v == nullptr || count <= 0) return;
    glUniform1fv(getUniformLocation(name), count, v);
}
