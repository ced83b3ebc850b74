/*
 * Wraps a GL texture whose name lives in a shared Name, which deletes it when the last holder
 * releases it, next to a plain ofTextureData that describes it. allocate creates storage, fills it
 * with zeros and applies the filter and wrap settings kept from before. loadData reallocates when
 * the size differs, then uploads. readToPixels reads the texture back as RGBA. Set-up calls go
 * through ScopedBinding and ScopedPixelStore, which work on unit 0 and put back the caller's
 * active unit, binding, alignment and buffer state. draw uses immediate mode, with texel
 * coordinates for rectangle targets and 0 to 1 for the others.
 */
#include "ofTexture.h"

#include <algorithm>
#include <vector>

#include "ofAllocationCheck.h"
#include "ofGLObjects.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofLog.h"

// One GL texture name, deleted with the last copy that holds it, unless no context is
// current any more (at process exit the driver takes the names back).
struct ofTexture::Name {
    // Id 0 is neither counted nor deleted.
    GLuint id = 0;
    ofFrameMemory::Share memory; // what a loader counted for the texels, given back with them
    explicit Name(GLuint id_) : id(id_) {
        if (id != 0) kitgl::countGLObjects(kitgl::GLObjectKind::Texture, 1);
    }
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;
    ~Name() {
        // The count goes down only when the texture is really deleted, so a name left for the
        // driver stays counted.
        if (id != 0 && ofIsGLContextCurrent()) {
            glDeleteTextures(1, &id);
            kitgl::countGLObjects(kitgl::GLObjectKind::Texture, -1);
        }
    }
};

namespace {

// Any target other than the rectangle one is asked about through the 2D binding.
GLenum bindingQuery(GLenum target) {
    return target == GL_TEXTURE_RECTANGLE ? GL_TEXTURE_BINDING_RECTANGLE : GL_TEXTURE_BINDING_2D;
}

// Binds a texture on unit 0 for set-up and puts the previous binding back on destruction.
class ScopedBinding {
public:
    // Unit 0 is made active before its binding is read, so previous is unit 0's binding of this
    // target, the one the destructor restores.
    ScopedBinding(GLenum target_, GLuint id) : target(target_) {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
        if (activeUnit != GL_TEXTURE0) glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(bindingQuery(target), &previous);
        glBindTexture(target, id);
    }
    ~ScopedBinding() {
        glBindTexture(target, static_cast<GLuint>(previous));
        if (activeUnit != GL_TEXTURE0) glActiveTexture(static_cast<GLenum>(activeUnit));
    }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    GLenum target;
    GLint activeUnit = GL_TEXTURE0;
    GLint previous = 0;
};

// Rows of any width upload and read back without padding.
class ScopedPixelStore {
public:
    // Alignment 1 is needed for rows such as an RGB row 3 texels wide, which is 9 bytes, not a
    // multiple of 4. With an unpack buffer bound, upload pointers would be read as offsets into
    // it, so it is unbound.
    ScopedPixelStore() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (unpackBuffer != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    ~ScopedPixelStore() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
        glPixelStorei(GL_PACK_ALIGNMENT, pack);
        if (unpackBuffer != 0) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    }
    ScopedPixelStore(const ScopedPixelStore&) = delete;
    ScopedPixelStore& operator=(const ScopedPixelStore&) = delete;

private:
    GLint unpack = 4;
    GLint pack = 4;
    GLint unpackBuffer = 0;
};

// A pixel format that GL accepts for storage of `internalFormat` (contents uploaded later).
GLenum pixelFormatFor(GLint internalFormat) {
    switch (internalFormat) {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
        return GL_DEPTH_COMPONENT;
    case GL_DEPTH24_STENCIL8:
        return GL_DEPTH_STENCIL;
    default:
        return GL_RGBA;
    }
}

// The packed depth-stencil format needs the packed 24/8 type; every other format is given as
// bytes.
GLenum pixelTypeFor(GLint internalFormat) {
    return internalFormat == GL_DEPTH24_STENCIL8 ? GL_UNSIGNED_INT_24_8 : GL_UNSIGNED_BYTE;
}

// Clears the bound texture's level 0 to zeros a band of rows at a time, so that the zeros in
// memory stay small whatever the texture's size (one band is at most 1 MiB, or one row).
void zeroFill(GLenum target, int width, int height, GLenum format, GLenum type) {
    // Example: width 1024 gives 8192-byte rows and bands of 128 rows; a height of 300 then takes
    // bands of 128, 128 and 44. Rows over 1 MiB are cleared one at a time. For 4-byte texels GL
    // reads only the first part of the buffer.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 8; // 8: the widest texel uploaded
    const int rows = static_cast<int>(
        std::clamp<std::size_t>((std::size_t(1) << 20) / rowBytes, 1, static_cast<std::size_t>(height)));
    const std::vector<unsigned char> zeros(rowBytes * static_cast<std::size_t>(rows), 0);
    for (int y = 0; y < height; y += rows) {
        glTexSubImage2D(target, 0, 0, y, width, std::min(rows, height - y), format, type, zeros.data());
    }
}

} // namespace

// The moved-from texture keeps no name and default data, so it reports itself unallocated.
ofTexture::ofTexture(ofTexture&& other) noexcept : name(std::move(other.name)), texData(other.texData) {
    other.texData = ofTextureData();
}

// The old name is released, which deletes the texture if this was its last holder.
ofTexture& ofTexture::operator=(ofTexture&& other) noexcept {
    if (this != &other) {
        name = std::move(other.name);
        texData = other.texData;
        other.texData = ofTextureData();
    }
    return *this;
}

void ofTexture::allocate(int width, int height, int internalFormat) {
    allocate(width, height, internalFormat, GL_TEXTURE_RECTANGLE);
}

void ofTexture::allocate(int width, int height, int internalFormat, GLenum target) {
    allocate(width, height, internalFormat, target, 0);
}

void ofTexture::allocate(int width, int height, int internalFormat, GLenum target, GLenum pixelFormat) {
    ofTextureData data;
    // Copied before clear, because clear resets texData to its defaults.
    data.minFilter = texData.minFilter; // filters and wrap modes survive a reallocation
    data.magFilter = texData.magFilter;
    data.wrapModeHorizontal = texData.wrapModeHorizontal;
    data.wrapModeVertical = texData.wrapModeVertical;
    clear();
    // When refused, the texture stays cleared and unallocated.
    if (!kitgl::canAllocate("ofTexture", width, height, target)) return;
    GLuint id = 0;
    glGenTextures(1, &id);
    name = std::make_shared<Name>(id);
    data.textureID = id;
    data.textureTarget = target;
    data.glInternalFormat = internalFormat;
    data.width = static_cast<float>(width);
    data.height = static_cast<float>(height);
    // Rectangle textures are addressed in texels, so a 640 x 480 one draws with coordinates up to
    // (640, 480); other targets use 1.0.
    data.tex_t = target == GL_TEXTURE_RECTANGLE ? data.width : 1.0f;
    data.tex_u = target == GL_TEXTURE_RECTANGLE ? data.height : 1.0f;
    data.bAllocated = true;
    // Set before binding, because applyParameters below reads the target and filters from texData.
    texData = data;

    ScopedBinding bound(target, id);
    ScopedPixelStore store;
    const GLenum format = pixelFormat != 0 ? pixelFormat : pixelFormatFor(internalFormat);
    const GLenum type = pixelTypeFor(internalFormat);
    // The data pointer is null and no unpack buffer is bound, so this only reserves storage.
    glTexImage2D(target, 0, internalFormat, width, height, 0, format, type, nullptr);
    zeroFill(target, width, height, format, type); // zeros rather than undefined memory
    // Runs while the ScopedBinding above still has the new texture bound.
    applyParameters();
}

void ofTexture::applyParameters() const {
    glTexParameteri(texData.textureTarget, GL_TEXTURE_MIN_FILTER, texData.minFilter);
    glTexParameteri(texData.textureTarget, GL_TEXTURE_MAG_FILTER, texData.magFilter);
    glTexParameteri(texData.textureTarget, GL_TEXTURE_WRAP_S, texData.wrapModeHorizontal);
    glTexParameteri(texData.textureTarget, GL_TEXTURE_WRAP_T, texData.wrapModeVertical);
}

void ofTexture::applyParametersBound() const {
    ScopedBinding bound(texData.textureTarget, texData.textureID);
    applyParameters();
}

void ofTexture::loadData(const unsigned char* data, int width, int height, GLenum format) {
    if (!isAllocated() || texData.width != width || texData.height != height) {
        // A texture never allocated gets RGBA8 on the rectangle target; an allocated one keeps its
        // target at the new size.
        allocate(width, height, GL_RGBA8, texData.bAllocated ? texData.textureTarget : GL_TEXTURE_RECTANGLE);
    }
    // The allocation above may have been refused.
    if (!isAllocated() || data == nullptr) return;
    ScopedBinding bound(texData.textureTarget, texData.textureID);
    ScopedPixelStore store;
    glTexSubImage2D(texData.textureTarget, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, data);
}

void ofTexture::loadData(const ofPixels& pixels) {
    // Indexed by channel count: 1 grey, 2 grey with alpha, 3 RGB, 4 RGBA; slot 0 is never used.
    static const GLenum formats[] = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    int channels = pixels.getNumChannels();
    if (!pixels.isAllocated() || channels < 1 || channels > 4) return;
    loadData(pixels.getData(), pixels.getWidth(), pixels.getHeight(), formats[channels]);
}

bool ofTexture::readToPixels(ofPixels& pixels) const {
    if (!isAllocated()) return false;
    // Always 4 channels, whatever the internal format; the pixels' earlier contents are discarded.
    pixels.allocate(static_cast<int>(texData.width), static_cast<int>(texData.height), 4);
    ScopedBinding bound(texData.textureTarget, texData.textureID);
    ScopedPixelStore store;
    GLint packBuffer = 0;
    // A bound pack buffer would turn the destination pointer into an offset into it, so it is
    // unbound for the read and rebound afterwards.
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    if (packBuffer != 0) glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGetTexImage(texData.textureTarget, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.getData());
    if (packBuffer != 0) glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    return true;
}

// Counted as 4 bytes per texel whatever the format: 4096 x 4096 gives 64 MiB. A width or height of
// 0 or less gives 0.
std::uint64_t ofTexture::memoryCost(int width, int height, GLint internalFormat) {
    (void)internalFormat;
    if (width <= 0 || height <= 0) return 0;
    return std::uint64_t(width) * std::uint64_t(height) * 4;
}

void ofTexture::holdMemory(ofFrameMemory::Share share) {
    // With no name, the share passed in is dropped when this call returns.
    if (name) name->memory = std::move(share);
}

void ofTexture::clear() {
    // Deletes the GL texture if this was the last holder of the name.
    name.reset();
    texData = ofTextureData();
}

bool ofTexture::isAllocated() const {
    return name != nullptr && texData.bAllocated;
}
float ofTexture::getWidth() const {
    return texData.width;
}
float ofTexture::getHeight() const {
    return texData.height;
}

// Unit 0 is active afterwards, whatever unit was active before the call.
void ofTexture::bind(int unit) const {
    if (unit != 0) glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glEnable(texData.textureTarget);
    glBindTexture(texData.textureTarget, texData.textureID);
    if (unit != 0) glActiveTexture(GL_TEXTURE0);
}

// Leaves unit 0 active afterwards, and the target disabled on the given unit.
void ofTexture::unbind(int unit) const {
    if (unit != 0) glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(texData.textureTarget, 0);
    glDisable(texData.textureTarget);
    if (unit != 0) glActiveTexture(GL_TEXTURE0);
}

void ofTexture::draw(float x, float y) const {
    draw(x, y, texData.width, texData.height);
}

void ofTexture::draw(float x, float y, float width, float height) const {
    if (!isAllocated()) return;
    float s0 = 0.0f, t0 = 0.0f, s1 = texData.tex_t, t1 = texData.tex_u;
    // Moves the coordinates in by half a texel so edge texels are sampled at their centres.
    // Example: on a 256-wide 2D texture, halfS is 0.5 / 256, so s runs from about 0.00195 to
    // 0.99805. Rectangle targets are left alone.
    if (ofIsTextureEdgeHackEnabled() && texData.textureTarget == GL_TEXTURE_2D) {
        float halfS = 0.5f * texData.tex_t / texData.width;
        float halfT = 0.5f * texData.tex_u / texData.height;
        s0 += halfS;
        s1 -= halfS;
        t0 += halfT;
        t1 -= halfT;
    }
    bind(0);
    glBegin(GL_TRIANGLE_FAN);
    // t0 goes with the y edge, so texture row 0 is drawn at y.
    glTexCoord2f(s0, t0);
    glVertex2f(x, y);
    glTexCoord2f(s1, t0);
    glVertex2f(x + width, y);
    glTexCoord2f(s1, t1);
    glVertex2f(x + width, y + height);
    glTexCoord2f(s0, t1);
    glVertex2f(x, y + height);
    glEnd();
    unbind(0);
}

// Stored even when unallocated, so the next allocate applies them.
void ofTexture::setTextureMinMagFilter(GLint minFilter, GLint magFilter) {
    texData.minFilter = minFilter;
    texData.magFilter = magFilter;
    if (isAllocated()) applyParametersBound();
}

// Like the filters, kept for the next allocate when no texture exists yet.
void ofTexture::setTextureWrap(GLint wrapS, GLint wrapT) {
    texData.wrapModeHorizontal = wrapS;
    texData.wrapModeVertical = wrapT;
    if (isAllocated()) applyParametersBound();
}
