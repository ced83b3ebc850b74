#include "qzSeamlessUnit.h"

#include <algorithm>
#include <cmath>

#include "ofFrameMemory.h"
#include "ofGLObjects.h"
#include "ofMath.h"
#include "qzColourBuffer.h"
#include "qzMappingLimits.h"
#include "qzPictureVersion.h"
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

// The keys of a list that shape its band: at most the mapping's limit, the first ones.
int bandKeys(const std::vector<float>& keys) {
    return static_cast<int>(std::min<std::size_t>(keys.size(), qzMappingLimits::MAX_COLOR_KEYS));
}

float clampUnit(float v, float max) {
    return std::isnan(v) ? 0.0f : ofClamp(v, 0.0f, max);
}

// One band of the blend: o is its width as a fraction of the widened region, against position 0
// (near: left, top) or 1 (far: right, bottom), cut into n - 1 equal segments of n keys.
struct Band {
    float o;
    int n;
    const float* keys;
    bool far;

    Band(float width, const std::vector<float>& list, bool farSide)
        : o(width), n(bandKeys(list)), keys(list.data()), far(farSide) {}

    bool active() const { return o > 0.0f && n >= 2; }
    // The edge of segment i at fraction a0 (its outer end) or a1 (its inner end) of the band.
    float a0(int i) const { return static_cast<float>(n - 1 - i) / static_cast<float>(n - 1); }
    float a1(int i) const { return static_cast<float>(n - 2 - i) / static_cast<float>(n - 1); }
    // Where the gain's slope may change, as positions 0..1 across the widened region: the
    // band's two ends and every segment edge but those between segments on one line (the
    // default keys are one ramp), where a cut would only add triangles to the pass.
    void addCuts(std::vector<float>& cuts) const {
        if (!active()) return;
        const auto at = [this](float a) { return far ? 1.0f - o * a : o * a; };
        cuts.push_back(at(a0(0)));
        cuts.push_back(at(a1(n - 2)));
        for (int i = 0; i + 1 <= n - 2; ++i) {
            if (keys[i + 1] - keys[i] != keys[i + 2] - keys[i + 1]) cuts.push_back(at(a1(i)));
        }
    }
    // The segment holding position p (as the loop form tests it), -1 for none.
    int segment(float p) const {
        if (!active()) return -1;
        for (int i = 0; i <= n - 2; ++i) {
            const bool in =
                far ? (1.0f - o * a0(i) <= p && p < 1.0f - o * a1(i)) : (o * a1(i) < p && p <= o * a0(i));
            if (in) return i;
        }
        return -1;
    }
    // Segment i's linear gain extended to position p; 1 for no segment.
    float gain(int i, float p) const {
        if (i < 0) return 1.0f;
        const float step = o / static_cast<float>(n - 1);
        const float f = far ? (p - (1.0f - o * a0(i))) / step : (o * a0(i) - p) / step;
        return f * keys[i + 1] + (1.0f - f) * keys[i];
    }
};

// The positions 0..1 at which a mesh over these bands must be cut, sorted, without repeats.
std::vector<float> cutsOf(const Band& a, const Band& b) {
    std::vector<float> cuts{0.0f, 1.0f};
    a.addCuts(cuts);
    b.addCuts(cuts);
    for (float& c : cuts)
        c = std::min(1.0f, std::max(0.0f, c));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Whether texel coordinates from `origin` over `extent` texels land on a frame buffer `size`
// pixels wide exactly one texel per pixel, at texel centres.
bool texelAligned(float origin, float extent, float size) {
    return extent == size && origin == std::floor(origin);
}

// The texels of an input `width` x `height` that a normalised region covers, as the pass reads
// them.
ofRectangle regionTexels(float width, float height, const ofRectangle& region) {
    return ofRectangle(width * region.x, height * region.y, width * region.width, height * region.height);
}

// A program built on its first use and released with the kit's GL caches (the main loop's
// end); the next use builds it again.
ofShader* cachedProgram(ofShader*& shader, bool& releaseAdded, const char* vertex, const char* fragment) {
    if (!releaseAdded) {
        ofAddGLCache([&shader] {
            delete shader;
            shader = nullptr;
        });
        releaseAdded = true;
    }
    if (shader == nullptr) {
        shader = new ofShader();
        shader->setupShaderFromSource(GL_VERTEX_SHADER, vertex, "");
        shader->setupShaderFromSource(GL_FRAGMENT_SHADER, fragment, "");
        shader->linkProgram();
    }
    return shader;
}

} // namespace

qzSeamlessUnit::qzSeamlessUnit()
    : leftColorKeys(defaultColorKeys()), rightColorKeys(defaultColorKeys()), topColorKeys(defaultColorKeys()),
      bottomColorKeys(defaultColorKeys()) {}

const ofTexture& qzSeamlessUnit::getTexture() const {
    return fbo.isAllocated() ? fbo.getTexture() : texture;
}

ofTexture& qzSeamlessUnit::getTexture() {
    // Someone wants the pass's own buffer (a copy left to the quad included): now it needs one.
    update(true);
    return fbo.isAllocated() ? fbo.getTexture() : texture;
}

void qzSeamlessUnit::setROI(ofRectangle roi_) {
    roi = clampROI(roi_);
    layoutVersion = qzNewPictureVersion();
}

void qzSeamlessUnit::setOverlap(qzHomoOverlap overlap_) {
    overlap = overlap_;
    layoutVersion = qzNewPictureVersion();
}

qzHomoOverlap qzSeamlessUnit::getOverlap() {
    refresh();
    return overlap;
}

void qzSeamlessUnit::setTexture(qzHasTexture* source_) {
    source = source_;
    layoutVersion = qzNewPictureVersion();
}

void qzSeamlessUnit::setColorKeys(const ofxEnum<qzHomoOverlap::BorderType>& border,
                                  const std::vector<float>& keys) {
    switch (border.value) {
    case qzHomoOverlap::LEFT_BORDER:
        setLeftColorKeys(keys);
        break;
    case qzHomoOverlap::RIGHT_BORDER:
        setRightColorKeys(keys);
        break;
    case qzHomoOverlap::BOTTOM_BORDER:
        setBottomColorKeys(keys);
        break;
    case qzHomoOverlap::TOP_BORDER:
        setTopColorKeys(keys);
        break;
    default:
        setLeftColorKeys(keys);
        setRightColorKeys(keys);
        setBottomColorKeys(keys);
        setTopColorKeys(keys);
        break;
    }
}

void qzSeamlessUnit::setLeftColorKeys(const std::vector<float>& keys) {
    leftColorKeys = storedKeys(keys);
    keysVersion = qzNewPictureVersion();
}
void qzSeamlessUnit::setRightColorKeys(const std::vector<float>& keys) {
    rightColorKeys = storedKeys(keys);
    keysVersion = qzNewPictureVersion();
}
void qzSeamlessUnit::setTopColorKeys(const std::vector<float>& keys) {
    topColorKeys = storedKeys(keys);
    keysVersion = qzNewPictureVersion();
}
void qzSeamlessUnit::setBottomColorKeys(const std::vector<float>& keys) {
    bottomColorKeys = storedKeys(keys);
    keysVersion = qzNewPictureVersion();
}

std::vector<float> qzSeamlessUnit::getColorKeys(const ofxEnum<qzHomoOverlap::BorderType>& border) const {
    switch (border.value) {
    case qzHomoOverlap::LEFT_BORDER:
        return leftColorKeys;
    case qzHomoOverlap::RIGHT_BORDER:
        return rightColorKeys;
    case qzHomoOverlap::BOTTOM_BORDER:
        return bottomColorKeys;
    case qzHomoOverlap::TOP_BORDER:
        return topColorKeys;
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
    if (!widened.holds(layoutVersion)) updateExtendedROI();
}

ofTexture* qzSeamlessUnit::inputTexture() const {
    if (source == nullptr) return nullptr;
    ofTexture& input = static_cast<ofBaseHasTexture*>(source)->getTexture();
    return input.isAllocated() ? &input : nullptr;
}

namespace {

// The region widened by half of each overlap.
ofRectangle widenedRegion(const ofRectangle& roi, const qzHomoOverlap& overlap) {
    const float l = overlap.left, r = overlap.right, t = overlap.top, b = overlap.bottom;
    ofRectangle e = roi;
    e.x = e.x - l * 0.5f * roi.width;
    e.y = e.y - t * 0.5f * roi.height;
    e.width = (r * 0.5f + l * 0.5f) * roi.width + e.width;
    e.height = (b * 0.5f + t * 0.5f) * roi.height + e.height;
    return e;
}

ofVec2f bufferSizeOf(const ofTexture& input, const ofRectangle& widened) {
    return ofVec2f(static_cast<float>(texelCount(input.getWidth() * widened.width)),
                   static_cast<float>(texelCount(input.getHeight() * widened.height)));
}

std::uint64_t colourBufferBytes(ofVec2f size) {
    return ofFbo::memoryCost(qzColourBufferSettings(static_cast<int>(size.x), static_cast<int>(size.y)));
}

} // namespace

void qzSeamlessUnit::updateExtendedROI() {
    extendedROI = widenedRegion(roi, overlap);
    widened.made(layoutVersion);
    // Released: the next pass that needs a buffer allocates it, and may ask the budget again.
    bufferRefused = false;
    fbo.destroy();
    buffer.drop();
    buffered.drop();
    pass.drop();
}

ofVec2f qzSeamlessUnit::bufferSize(const ofTexture& input) const {
    return bufferSizeOf(input, extendedROI);
}

bool qzSeamlessUnit::ensureBuffer(const ofTexture& input) {
    const ofVec2f size = bufferSize(input);
    if (fbo.isAllocated() && buffer.holds(size)) return true;
    if (bufferRefused) return false;
    fbo.destroy();
    const ofFbo::Settings settings =
        qzColourBufferSettings(static_cast<int>(size.x), static_cast<int>(size.y));
    const bool fits = ofFrameMemory::process().fits(ofFbo::memoryCost(settings));
    fbo.allocate(settings);
    // A new buffer holds no pass, and the quad may show it before one is drawn.
    buffered.drop();
    pass.drop();
    if (fbo.isAllocated()) {
        buffer.made(size);
        return true;
    }
    buffer.drop();
    // Asked again only after a change (a size of 0 or beyond GL's limit never changes by itself).
    bufferRefused = true;
    if (!fits) {
        refusalUnread = true;
        refusedWidth = settings.width;
        refusedHeight = settings.height;
    }
    return false;
}

bool qzSeamlessUnit::takeBufferRefusal(int& width, int& height) {
    if (!refusalUnread) return false;
    refusalUnread = false;
    width = refusedWidth;
    height = refusedHeight;
    return true;
}

std::uint64_t qzSeamlessUnit::bufferBytesFor(const ofTexture* input, ofRectangle region, qzHomoOverlap bands,
                                             bool flip) {
    if (input == nullptr || !input->isAllocated()) return 0;
    const ofRectangle widened = widenedRegion(clampROI(region), bands);
    const InPlace how = inPlaceDraw(input->getTextureData(), widened, bands, flip);
    if (how != InPlace::No && getInPlaceShader(how)->isLoaded()) return 0;
    return colourBufferBytes(bufferSizeOf(*input, widened));
}

std::uint64_t qzSeamlessUnit::bufferBytesWith(ofRectangle region, qzHomoOverlap bands, bool flip) const {
    return bufferBytesFor(inputTexture(), region, bands, flip);
}

std::uint64_t qzSeamlessUnit::heldBufferBytes() const {
    return fbo.isAllocated() ? colourBufferBytes(ofVec2f(fbo.getWidth(), fbo.getHeight())) : 0;
}

qzSeamlessUnit::PassInputs qzSeamlessUnit::passInputs(const ofTexture& input) const {
    PassInputs p;
    p.layout = layoutVersion;
    p.keys = keysVersion;
    p.input = source->getContentVersion();
    p.inputWidth = input.getWidth();
    p.inputHeight = input.getHeight();
    p.buffer = buffer.version();
    p.yFlip = yFlip;
    return p;
}

void qzSeamlessUnit::buildPassMesh(float x0, float y0, float w, float h) {
    const float l = overlap.left, r = overlap.right, t = overlap.top, b = overlap.bottom;
    const Band left(l / (l * 0.5f + 1.0f + r * 0.5f), leftColorKeys, false);
    const Band right(r / (l * 0.5f + 1.0f + r * 0.5f), rightColorKeys, true);
    const Band top(t / (t * 0.5f + 1.0f + b * 0.5f), topColorKeys, false);
    const Band bottom(b / (t * 0.5f + 1.0f + b * 0.5f), bottomColorKeys, true);
    const std::vector<float> us = cutsOf(left, right), vs = cutsOf(top, bottom);

    // Per column (and row) its two edges' gains in each band of that direction, each band's
    // segment chosen at the cell's middle, where it is linear across the whole cell.
    struct Span {
        float p0, p1, near0, near1, far0, far1;
    };
    const auto spans = [](const std::vector<float>& cuts, const Band& nearBand, const Band& farBand) {
        std::vector<Span> out;
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            const float p0 = cuts[i], p1 = cuts[i + 1], mid = 0.5f * (p0 + p1);
            const int n = nearBand.segment(mid), f = farBand.segment(mid);
            out.push_back({p0, p1, nearBand.gain(n, p0), nearBand.gain(n, p1), farBand.gain(f, p0),
                           farBand.gain(f, p1)});
        }
        return out;
    };
    const std::vector<Span> columns = spans(us, left, right), rows = spans(vs, top, bottom);

    passMesh.clear();
    passIndices.clear();
    passMesh.reserve(columns.size() * rows.size() * 4 * kPassVertexFloats);
    passIndices.reserve(columns.size() * rows.size() * 6);
    const auto vertex = [&](float u, float v, float gl, float gr, float gt, float gb) {
        const float texY = yFlip ? y0 + (1.0f - v) * h : y0 + v * h;
        passMesh.insert(passMesh.end(), {u * 2.0f - 1.0f, v * 2.0f - 1.0f, x0 + u * w, texY, gl, gr, gt, gb});
    };
    for (const Span& row : rows) {
        for (const Span& column : columns) {
            const unsigned int first = static_cast<unsigned int>(passMesh.size() / kPassVertexFloats);
            vertex(column.p0, row.p0, column.near0, column.far0, row.near0, row.far0);
            vertex(column.p1, row.p0, column.near1, column.far1, row.near0, row.far0);
            vertex(column.p1, row.p1, column.near1, column.far1, row.near1, row.far1);
            vertex(column.p0, row.p1, column.near0, column.far0, row.near1, row.far1);
            passIndices.insert(passIndices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
        }
    }
}

qzSeamlessUnit::InPlace qzSeamlessUnit::inPlaceDraw(const ofTexture& input) const {
    return inPlaceDraw(input.getTextureData(), extendedROI, overlap, yFlip);
}

qzSeamlessUnit::InPlace qzSeamlessUnit::inPlaceDraw(const ofTextureData& in, const ofRectangle& widened,
                                                    const qzHomoOverlap& bands, bool flip) {
    if (!bands.isZero()) return InPlace::No;
    // Against the buffer the pass would draw into, read as the buffer is read.
    const ofRectangle texels = regionTexels(in.width, in.height, widened);
    const int w = texelCount(texels.width), h = texelCount(texels.height);
    const ofFbo::Settings out = qzColourBufferSettings(w, h);
    // The quad's programs read the buffer as linear, clamp-to-edge rectangle texels, and the
    // input as the pass does at any scale: linear both ways, rounded to 8 bits as stored.
    const bool bufferRead = out.textureTarget == GL_TEXTURE_RECTANGLE && out.minFilter == GL_LINEAR &&
                            out.maxFilter == GL_LINEAR && out.wrapModeHorizontal == GL_CLAMP_TO_EDGE &&
                            out.wrapModeVertical == GL_CLAMP_TO_EDGE;
    const bool eightBits = in.glInternalFormat == GL_RGBA8 || in.glInternalFormat == GL_RGB8;
    const bool inputRead =
        in.textureTarget == out.textureTarget && in.minFilter == GL_LINEAR && in.magFilter == GL_LINEAR;
    if (w <= 0 || h <= 0 || !bufferRead || !eightBits || !inputRead) return InPlace::No;
    const bool copies = texelAligned(texels.x, texels.width, static_cast<float>(w)) &&
                        texelAligned(texels.y, texels.height, static_cast<float>(h));
    return copies && !flip ? InPlace::Texels : InPlace::Resampled;
}

qzSeamlessUnit::DrawSource qzSeamlessUnit::getDrawSource() {
    refresh();
    ofTexture* input = inputTexture();
    if (input != nullptr) {
        const PassInputs now = passInputs(*input);
        const InPlace how = inPlaceDraw(*input);
        if (pass.holds(now) && !buffered.holds(now) && how != InPlace::No &&
            getInPlaceShader(how)->isLoaded()) {
            const ofTextureData& data = input->getTextureData();
            const ofRectangle region = regionTexels(data.width, data.height, extendedROI);
            if (how == InPlace::Texels) return {input, region, how, ofVec2f(), ofVec2f()};
            // The buffer's texel j as drawPass fills it: the input where the quad's texture
            // coordinates, x0..x1 across the buffer (y1..y0 flipped), put j's centre.
            const ofVec2f size = bufferSize(*input);
            const ofVec2f origin(region.x, yFlip ? region.y + region.height : region.y);
            const ofVec2f step(region.width / size.x, (yFlip ? -region.height : region.height) / size.y);
            return {input, ofRectangle(0, 0, size.x, size.y), how, origin, step};
        }
    }
    ofTexture& out = getTexture();
    return {&out, ofRectangle(0, 0, out.getWidth(), out.getHeight()), InPlace::No, ofVec2f(), ofVec2f()};
}

qzSeamlessUnit::PassStep qzSeamlessUnit::choosePass(const PassFacts& f) {
    if (!f.input) return PassStep::None;
    // Asked for the buffer itself: a pass left to the quad is drawn there now; a stale one
    // waits for render, like any other.
    if (f.bufferWanted) return f.current && !f.buffered ? PassStep::Draw : PassStep::None;
    if (f.current) return PassStep::None;
    // Without its program the quad could not draw it as the buffer shows it.
    return f.inPlace && f.programLoaded ? PassStep::StandIn : PassStep::Draw;
}

void qzSeamlessUnit::update(bool bufferWanted) {
    refresh();
    ofTexture* input = inputTexture();
    PassFacts facts;
    facts.bufferWanted = bufferWanted;
    PassInputs now;
    if (input != nullptr) {
        now = passInputs(*input);
        facts.input = true;
        facts.current = pass.holds(now);
        facts.buffered = buffered.holds(now);
        const InPlace how = inPlaceDraw(*input);
        facts.inPlace = how != InPlace::No;
        facts.programLoaded = facts.inPlace && getInPlaceShader(how)->isLoaded();
    }
    const PassStep step = choosePass(facts);
    // A buffer of the pass's size, for whoever asks for it even when nothing is drawn now.
    // Without one (a region of size 0, a refused one) begin would leave the current target
    // bound, and the pass would draw over it.
    const bool hasBuffer =
        input != nullptr && (bufferWanted || step == PassStep::Draw) && ensureBuffer(*input);
    switch (step) {
    case PassStep::None:
        break;
    case PassStep::StandIn:
        // A buffer is made and filled only when someone asks for it (one made before stays
        // until the settings change: no churn when asked often).
        pass.made(now);
        break;
    case PassStep::Draw:
        if (hasBuffer) drawPass(*input);
        break;
    }
}

void qzSeamlessUnit::render() {
    update(false);
}

void qzSeamlessUnit::drawPass(ofTexture& inputTexture) {
    ofTexture* input = &inputTexture;
    const PassInputs inputs = passInputs(*input);
    const ofRectangle texels = regionTexels(input->getWidth(), input->getHeight(), extendedROI);
    const float x0 = texels.x, y0 = texels.y, w = texels.width, h = texels.height;
    const float x1 = x0 + w, y1 = y0 + h;
    // One texel per pixel at texel centres: nearest sampling gives the same pixels, cheaper.
    const bool aligned = texelAligned(x0, w, fbo.getWidth()) && texelAligned(y0, h, fbo.getHeight());

    if (!qzBeginDrawing(fbo, false)) return;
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
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // The input is sampled with its own wrap mode; the bands fade what lies beyond it.

        input->bind(0);
        const ofTextureData& inputData = input->getTextureData();
        if (aligned) state.texture_filter(inputData.textureTarget, inputData.textureID, GL_NEAREST);
        if (overlap.isZero()) {
            static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
            const GLfloat texCoords[] = {x0, y0, x1, y0, x1, y1, x0, y1};
            const GLfloat flipped[] = {x0, y1, x1, y1, x1, y0, x0, y0};
            glVertexPointer(2, GL_FLOAT, 0, vertices);
            glTexCoordPointer(2, GL_FLOAT, 0, yFlip ? flipped : texCoords);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        } else {
            // Built again after a change of the settings, the input's size or the flip, not
            // for each new input frame.
            const PassMeshInputs key{layoutVersion, keysVersion, x0, y0, w, h, yFlip};
            if (!passMeshFor.holds(key)) {
                buildPassMesh(x0, y0, w, h);
                passMeshFor.made(key);
            }
            ofShader* shader = getShader();
            const GLint gains = glGetAttribLocation(shader->getProgram(), qzSeamlessGainsAttribute);
            shader->begin();
            shader->setUniform1i("_tex", 0);
            const GLsizei stride = kPassVertexFloats * sizeof(float);
            glVertexPointer(2, GL_FLOAT, stride, passMesh.data());
            glTexCoordPointer(2, GL_FLOAT, stride, passMesh.data() + 2);
            if (gains >= 0) {
                glEnableVertexAttribArray(static_cast<GLuint>(gains));
                glVertexAttribPointer(static_cast<GLuint>(gains), 4, GL_FLOAT, GL_FALSE, stride,
                                      passMesh.data() + 4);
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(passIndices.size()), GL_UNSIGNED_INT,
                           passIndices.data());
            if (gains >= 0) glDisableVertexAttribArray(static_cast<GLuint>(gains));
            shader->end();
        }
        input->unbind(0);
    }
    fbo.end();
    buffered.made(inputs);
    pass.made(inputs);
}

ofShader* qzSeamlessUnit::getShader() {
    // Shared by every unit and kept to the end of the GL session.
    static ofShader* shader = nullptr;
    static bool releaseAdded = false;
    return cachedProgram(shader, releaseAdded, qzSeamlessVertexShader, qzSeamlessFragmentShader);
}

ofShader* qzSeamlessUnit::getInPlaceShader(InPlace sampling) {
    static ofShader* clamped = nullptr;
    static ofShader* resampled = nullptr;
    static bool clampedRelease = false, resampledRelease = false;
    switch (sampling) {
    case InPlace::Texels:
        return cachedProgram(clamped, clampedRelease, qzRegionVertexShader, qzRegionFragmentShader);
    case InPlace::Resampled:
        return cachedProgram(resampled, resampledRelease, qzRegionVertexShader, qzResampleFragmentShader);
    case InPlace::No:
        break;
    }
    return nullptr;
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
    for (int i = 0; i <= 4; ++i)
        keys.push_back(1.0f - static_cast<float>(i) * 0.25f);
    return keys;
}
