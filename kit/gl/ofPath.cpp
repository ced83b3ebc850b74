/*
 * Draws ofPath rectangles in immediate mode, moved by the draw position. Each rectangle goes out
 * as its four corners: a triangle fan for the fill, then a line loop for the outline. draw reads
 * the current colour and line width before it sets its own and puts both back at the end.
 */
#include "ofPath.h"

#include <GL/glew.h>

namespace {

// The corners run (x, y), (x+w, y), (x+w, y+h), (x, y+h), so the same four vertices make a
// two-triangle fan and a closed loop.
void outline(GLenum mode, const ofRectangle& r, float x, float y) {
    glBegin(mode);
    glVertex2f(x + r.x, y + r.y);
    glVertex2f(x + r.x + r.width, y + r.y);
    glVertex2f(x + r.x + r.width, y + r.y + r.height);
    glVertex2f(x + r.x, y + r.y + r.height);
    glEnd();
}

} // namespace

void ofPath::rectangle(float x, float y, float width, float height) {
    rectangles.emplace_back(x, y, width, height);
}

void ofPath::rectangle(const ofRectangle& r) {
    rectangles.push_back(r);
}

void ofPath::draw() const {
    draw(0.0f, 0.0f);
}

void ofPath::draw(float x, float y) const {
    if (rectangles.empty()) return;
    GLfloat color[4];
    GLfloat lineWidth = 1.0f;
    glGetFloatv(GL_CURRENT_COLOR, color);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    if (bFill) {
        glColor4ub(fillColor.r, fillColor.g, fillColor.b, fillColor.a);
        for (const auto& r : rectangles)
            outline(GL_TRIANGLE_FAN, r, x, y);
    }
    if (strokeWidth > 0.0f) {
        glColor4ub(strokeColor.r, strokeColor.g, strokeColor.b, strokeColor.a);
        glLineWidth(strokeWidth);
        for (const auto& r : rectangles)
            outline(GL_LINE_LOOP, r, x, y);
        glLineWidth(lineWidth);
    }
    glColor4fv(color);
}
