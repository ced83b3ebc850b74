#include "qzSeamlessUnit.h"

#include <algorithm>
#include <cmath>

#include "ofGLObjects.h"
#include "ofMath.h"
#include "qzColourBuffer.h"
#include "qzSeamlessShaders.h"
#include "qzglstate.h"

namespace {

// Texels covered by a normalised extent: (int)ceilf of the float product. Anything that is not
// a positive size a frame buffer could have (a NaN, an infinity) gives 0, which allocate refuses.
int texelCount(float texels) {
    return texels > 0.0f && texels < 1.0e9f ? static_cast<int>(std::ceil(texels)) : 0;
}

// A stored list: a copy, or the default list for fewer than 2 keys.
std::vector<float> storedKeys(const std::vector<float>& keys) {
    return keys.size() < 2 ? qzSeamlessUnit::defaultColorKeys() : keys;
}

// At most MAX_KEY_NUM keys reach the shader's arrays.
int keysForShader(const std::vector<float>& keys) {
    return static_cast<int>(std::min<std::size_t>(keys.size(), qzSeamlessUnit::MAX_KEY_NUM));
}

float clampUnit(float v, float max) {
    return std::isnan(v) ? 0.0f : ofClamp(v, 0.0f, max);
}

} // namespace

qzSeamlessUnit::qzSeamlessUnit()
    : leftColorKeys(defaultColorKeys()), rightColorKeys(defaultColorKeys()),
      topColorKeys(defaultColorKeys()), bottomColorKeys(defaultColorKeys()) {}

const ofTexture& qzSeamlessUnit::getTexture() const {
    return fbo.isAllocated() ? fbo.getTexture() : texture;
}

ofTexture& qzSeamlessUnit::getTexture() {
    refresh();
    return fbo.isAllocated() ? fbo.getTexture() : texture;
}

void qzSeamlessUnit::setROI(ofRectangle roi_) {
    roi = clampROI(roi_);
    dirty = true;
}

void qzSeamlessUnit::setOverlap(qzHomoOverlap overlap_) {
    overlap = overlap_;
    dirty = true;
}

qzHomoOverlap qzSeamlessUnit::getOverlap() {
    refresh();
    return overlap;
}

void qzSeamlessUnit::setTexture(qzHasTexture* source_) {
    source = source_;
    dirty = true;
}

void qzSeamlessUnit::setColorKeys(const ofxEnum<qzHomoOverlap::BorderType>& border,
                                  const std::vector<float>& keys) {
    switch (border.value) {
    case qzHomoOverlap::LEFT_BORDER: setLeftColorKeys(keys); break;
    case qzHomoOverlap::RIGHT_BORDER: setRightColorKeys(keys); break;
    case qzHomoOverlap::BOTTOM_BORDER: setBottomColorKeys(keys); break;
    case qzHomoOverlap::TOP_BORDER: setTopColorKeys(keys); break;
    default:
        setLeftColorKeys(keys);
        setRightColorKeys(keys);
        setBottomColorKeys(keys);
        setTopColorKeys(keys);
        break;
    }
}

void qzSeamlessUnit::setLeftColorKeys(const std::vector<float>& keys) { leftColorKeys = storedKeys(keys); }
void qzSeamlessUnit::setRightColorKeys(const std::vector<float>& keys) { rightColorKeys = storedKeys(keys); }
void qzSeamlessUnit::setTopColorKeys(const std::vector<float>& keys) { topColorKeys = storedKeys(keys); }
void qzSeamlessUnit::setBottomColorKeys(const std::vector<float>& keys) { bottomColorKeys = storedKeys(keys); }

std::vector<float> qzSeamlessUnit::getColorKeys(const ofxEnum<qzHomoOverlap::BorderType>& border) const {
    switch (border.value) {
    case qzHomoOverlap::LEFT_BORDER: return leftColorKeys;
    case qzHomoOverlap::RIGHT_BORDER: return rightColorKeys;
    case qzHomoOverlap::BOTTOM_BORDER: return bottomColorKeys;
    case qzHomoOverlap::TOP_BORDER: return topColorKeys;
    default:
        if (leftColorKeys == rightColorKeys && rightColorKeys == bottomColorKeys &&
            bottomColorKeys == topColorKeys) {
            return leftColorKeys;
        }
        return defaultColorKeys();
    }
}

ofVec2f qzSeamlessUnit::mapToTexture(ofVec2f p) const {
    return ofVec2f(p.x * extendedROI.width + extendedROI.x, p.y * extendedROI.height + extendedROI.y);
}

void qzSeamlessUnit::refresh() {
    if (!dirty) return;
    updateExtendedROI();
    dirty = false;
}

ofTexture* qzSeamlessUnit::inputTexture() const {
    if (source == nullptr) return nullptr;
    ofTexture& input = static_cast<ofBaseHasTexture*>(source)->getTexture();
    return input.isAllocated() ? &input : nullptr;
}

void qzSeamlessUnit::updateExtendedROI() {
    const float l = overlap.left, r = overlap.right, t = overlap.top, b = overlap.bottom;
    extendedROI = roi;
    extendedROI.x = extendedROI.x - l * 0.5f * roi.width;
    extendedROI.y = extendedROI.y - t * 0.5f * roi.height;
    extendedROI.width = (r * 0.5f + l * 0.5f) * roi.width + extendedROI.width;
    extendedROI.height = (b * 0.5f + t * 0.5f) * roi.height + extendedROI.height;

    const ofTexture* input = inputTexture();
    if (input == nullptr) {
        fbo.destroy();
        return;
    }
    fbo.allocate(qzColourBufferSettings(texelCount(input->getWidth() * extendedROI.width),
                                        texelCount(input->getHeight() * extendedROI.height)));
}

void qzSeamlessUnit::render() {
    refresh();
    ofTexture* input = inputTexture();
    // Without a frame buffer (a region of size 0) begin would leave the current target bound,
    // and the pass would draw over it.
    if (input == nullptr || !fbo.isAllocated()) return;

    const float W = input->getWidth(), H = input->getHeight();
    const float x0 = W * extendedROI.x, y0 = H * extendedROI.y;
    const float w = W * extendedROI.width, h = H * extendedROI.height;
    const float x1 = x0 + w, y1 = y0 + h;
    const float l = overlap.left, r = overlap.right, t = overlap.top, b = overlap.bottom;

    fbo.begin(false);
    // begin refuses a frame buffer of another GL context; never draw over what is bound then.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    if (static_cast<GLuint>(target) != fbo.getId()) return;
    {
        qzGLState state;
        state.push<SingleBooleanAttribute<GL_BLEND>>();
        state.push<qzGLAttributeTemplate<unsigned int, GL_MATRIX_MODE, 1>>();
        state.push<PROJECTION_MatrixAttribute>();
        state.push<MODELVIEW_MatrixAttribute>();
        state.push<qzGLAttributeTemplate<float, GL_CURRENT_COLOR, 4>>();
        state.push<ClientStateAttribute<GL_VERTEX_ARRAY>>();
        state.push<ClientStateAttribute<GL_TEXTURE_COORD_ARRAY>>();

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3f(1.0f, 1.0f, 1.0f);

        static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        GLfloat texCoords[] = {x0, y0, x1, y0, x1, y1, x0, y1};
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
        // The input is sampled with its own wrap mode; the bands fade what lies beyond it.

        if (l == 0.0f && r == 0.0f && t == 0.0f && b == 0.0f) {
            if (yFlip) {
                const GLfloat flipped[] = {x0, y1, x1, y1, x1, y0, x0, y0};
                std::copy(std::begin(flipped), std::end(flipped), texCoords);
            }
            input->bind(0);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
            input->unbind(0);
        } else {
            ofShader* shader = getShader();
            shader->begin();
            shader->setUniform1i("_tex", 0);
            shader->setUniform1i("_y_flip", yFlip ? 1 : 0);
            shader->setUniform4f("_roi", x0, y0, w, h);
            shader->setUniform1f("_left_ov", l / (l * 0.5f + 1.0f + r * 0.5f));
            shader->setUniform1f("_right_ov", r / (l * 0.5f + 1.0f + r * 0.5f));
            shader->setUniform1f("_up_ov", t / (t * 0.5f + 1.0f + b * 0.5f));
            shader->setUniform1f("_down_ov", b / (t * 0.5f + 1.0f + b * 0.5f));
            shader->setUniform1i("_left_key_num", keysForShader(leftColorKeys));
            shader->setUniform1i("_right_key_num", keysForShader(rightColorKeys));
            shader->setUniform1i("_down_key_num", keysForShader(bottomColorKeys));
            shader->setUniform1i("_up_key_num", keysForShader(topColorKeys));
            shader->setUniform1fv("_left_color_key[0]", leftColorKeys.data(), keysForShader(leftColorKeys));
            shader->setUniform1fv("_right_color_key[0]", rightColorKeys.data(), keysForShader(rightColorKeys));
            shader->setUniform1fv("_down_color_key[0]", bottomColorKeys.data(), keysForShader(bottomColorKeys));
            shader->setUniform1fv("_up_color_key[0]", topColorKeys.data(), keysForShader(topColorKeys));
            input->bind(0);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
            input->unbind(0);
            shader->end();
        }
    }
    fbo.end();
}

ofShader* qzSeamlessUnit::getShader() {
    // Shared by every unit and kept to the end of the GL session (the main loop's end), when
    // it is released; the next call after that builds it again.
    static ofShader* shader = nullptr;
    static const bool released = [] {
        ofAddGLCache([] {
            delete shader;
            shader = nullptr;
        });
        return true;
    }();
    (void)released;
    if (shader == nullptr) {
        shader = new ofShader();
        shader->setupShaderFromSource(GL_VERTEX_SHADER, qzSeamlessVertexShader, "");
        shader->setupShaderFromSource(GL_FRAGMENT_SHADER, qzSeamlessFragmentShader, "");
        shader->linkProgram();
    }
    return shader;
}

ofRectangle qzSeamlessUnit::clampROI(ofRectangle r) {
    ofRectangle clamped;
    clamped.x = clampUnit(r.x, 1.0f);
    clamped.y = clampUnit(r.y, 1.0f);
    clamped.width = clampUnit(r.width, 1.0f - clamped.x);
    clamped.height = clampUnit(r.height, 1.0f - clamped.y);
    return clamped;
}

std::vector<float> qzSeamlessUnit::defaultColorKeys() {
    std::vector<float> keys;
    for (int i = 0; i <= 4; ++i) keys.push_back(1.0f - static_cast<float>(i) * 0.25f);
    return keys;
}
