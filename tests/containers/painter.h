#pragma once
// A container for drawing tests: fills its rectangle with its own colour and records what GL
// looked like when it was updated and drawn.
#include <GL/glew.h>

#include <array>
#include <functional>

#include "qzContainer.h"

class Painter : public qzContainer {
public:
    Painter(float r, float g, float b) : fill{r, g, b} {}

    void update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }
    void draw() override {
        ++draws;
        glGetFloatv(GL_CURRENT_COLOR, colourAtDraw.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAtDraw.data());
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearAtDraw.data());
        glGetIntegerv(GL_MATRIX_MODE, &modeAtDraw);
        const ofVec2f s = getSize();
        glColor4f(fill[0], fill[1], fill[2], 1); // the next sibling must get white again
        glRectf(0, 0, s.x, s.y);
        if (onDraw) onDraw();
    }

    std::array<float, 3> fill;                 // colour of the rectangle
    int updates = 0;                           // update calls
    int draws = 0;                             // draw calls
    std::array<GLfloat, 4> colourAtDraw{};     // current colour when draw began
    std::array<GLfloat, 16> modelViewAtDraw{}; // model-view matrix when draw began
    std::array<GLfloat, 4> clearAtDraw{};      // clear colour when draw began
    GLint modeAtDraw = 0;                      // matrix mode when draw began
    std::function<void()> onUpdate;            // runs inside update
    std::function<void()> onDraw;              // runs at the end of draw
};
