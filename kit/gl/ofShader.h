#pragma once
// A GLSL program built from source strings. Compile and link errors go to the kit's log with
// the driver's message; a failed program can still be begun (GL then draws nothing useful)
// but never stops the frame loop. A default-constructed shader makes no GL call.
#include <GL/glew.h>

#include <map>
#include <string>

class ofShader {
public:
    ofShader() = default;
    ofShader(const ofShader&) = delete;
    ofShader& operator=(const ofShader&) = delete;
    ~ofShader();

    //! Compiles one stage (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, ...); false and a log line on
    //! a compile error. `sourceDirectoryPath` is accepted for the kit's signature and unused.
    bool setupShaderFromSource(GLenum type, const std::string& source,
                               const std::string& sourceDirectoryPath = "");
    //! Links the compiled stages; false and a log line on a link error.
    bool linkProgram();
    bool isLoaded() const { return linked; }
    //! Uses the program; end puts back the program that was in use before.
    void begin();
    void end();
    GLuint getProgram() const { return program; }
    //! Deletes the program and its stages.
    void unload();

    //! Uniforms of the program in use (set them between begin and end); unknown names are
    //! ignored, as GL does with location -1.
    void setUniform1i(const std::string& name, int v) const;
    void setUniform1f(const std::string& name, float v) const;
    void setUniform2f(const std::string& name, float x, float y) const;
    void setUniform3f(const std::string& name, float x, float y, float z) const;
    void setUniform4f(const std::string& name, float x, float y, float z, float w) const;
    void setUniform1fv(const std::string& name, const float* v, int count = 1) const;
    GLint getUniformLocation(const std::string& name) const;

private:
    GLuint program = 0;
    std::map<GLenum, GLuint> stages;
    bool linked = false;
    GLint previousProgram = 0;
    mutable std::map<std::string, GLint> locations;
};
