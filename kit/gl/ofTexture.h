#pragma once
// A GL texture. Copies share one GL name: the texture is deleted when the last copy lets go
// of it (`clear` or destruction). Each copy keeps its own description (`ofTextureData`).
//
// The default target is GL_TEXTURE_RECTANGLE, addressed in texels. Row 0 of a texture is its
// top row: images upload top row first and frame buffers draw y = 0 into row 0, so `draw`
// shows every texture upright. A default-constructed texture makes no GL call.
#include <GL/glew.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ofFrameMemory.h"

class ofPixels;

//! The description of a texture: its GL name, target, formats and sizes.
struct ofTextureData {
    GLuint textureID = 0;                        //!< the GL name, 0 when not allocated
    GLenum textureTarget = GL_TEXTURE_RECTANGLE; //!< GL_TEXTURE_RECTANGLE or GL_TEXTURE_2D
    GLint glInternalFormat = GL_RGBA8;           //!< internal format given to allocate
    float width = 0.0f;                          //!< width in texels
    float height = 0.0f;                         //!< height in texels
    float tex_t = 0.0f;                          //!< right edge in texture coordinates
    float tex_u = 0.0f;                          //!< bottom edge in texture coordinates
    bool bAllocated = false;                     //!< storage exists
    GLint minFilter = GL_LINEAR;                 //!< minification filter
    GLint magFilter = GL_LINEAR;                 //!< magnification filter
    GLint wrapModeHorizontal = GL_CLAMP_TO_EDGE; //!< wrap mode along s
    GLint wrapModeVertical = GL_CLAMP_TO_EDGE;   //!< wrap mode along t
};

class ofTexture {
public:
    ofTexture() = default;
    //! Shares `other`'s GL texture and copies its description.
    ofTexture(const ofTexture& other) = default;
    ofTexture& operator=(const ofTexture& other) = default;
    ofTexture(ofTexture&& other) noexcept;
    ofTexture& operator=(ofTexture&& other) noexcept;
    ~ofTexture() = default;

    //! New storage of w x h texels on the kit's default target (always a new GL name; this
    //! copy's old one is released). Contents start cleared to 0. An empty size, a side beyond
    //! the GL's texture limit or no current context logs one line and leaves it unallocated.
    void allocate(int width, int height, int internalFormat = GL_RGBA8);
    //! The same on an explicit target (GL_TEXTURE_RECTANGLE or GL_TEXTURE_2D).
    void allocate(int width, int height, int internalFormat, GLenum target);
    //! The same, specified in the client layout `pixelFormat` (GL_RGBA, GL_BGRA...; 0: the one
    //! the internal format implies), which with an unsized internal format lets the GL store the
    //! texels in that order.
    void allocate(int width, int height, int internalFormat, GLenum target, GLenum pixelFormat);
    //! Uploads w x h pixels, top row first, in `format` (GL_RGBA, GL_RGB, GL_LUMINANCE...),
    //! allocating first when the size differs.
    void loadData(const unsigned char* data, int width, int height, GLenum format);
    void loadData(const ofPixels& pixels);
    //! Reads the texture back into `pixels` as RGBA, top row first.
    bool readToPixels(ofPixels& pixels) const;
    //! Keeps `share` until the last copy lets go of this GL texture, so that the texels a loader
    //! counted against the frame memory budget go back with them; dropped when not allocated.
    void holdMemory(ofFrameMemory::Share share);
    //! Releases this copy's reference; other copies keep the texture.
    void clear();
    bool isAllocated() const;
    float getWidth() const;
    float getHeight() const;

    //! Selects `unit`, enables the texture's target there and binds it; unit 0 stays active.
    void bind(int unit = 0) const;
    //! Unbinds and disables the target on `unit`.
    void unbind(int unit = 0) const;
    //! Draws the texture at its own size, top-left at (x, y), in the GL current colour.
    void draw(float x, float y) const;
    void draw(float x, float y, float width, float height) const;

    //! Filters, also stored in the description.
    void setTextureMinMagFilter(GLint minFilter, GLint magFilter);
    void setTextureWrap(GLint wrapS, GLint wrapT);
    ofTextureData& getTextureData() { return texData; }
    const ofTextureData& getTextureData() const { return texData; }
    //! How many copies share this GL texture (0 when not allocated).
    long getUseCount() const { return name.use_count(); }

    //! The resident bytes a w x h texture of `internalFormat` costs the process, as the frame
    //! memory budget counts it.
    static std::uint64_t memoryCost(int width, int height, GLint internalFormat = GL_RGBA8);

private:
    void applyParameters() const;      // filters and wraps of texData, texture bound
    void applyParametersBound() const; // the same, binding the texture for it

    struct Name;                // owns one GL texture name
    std::shared_ptr<Name> name; //!< shared by every copy
    ofTextureData texData;      //!< this copy's description
};

//! The kit's "has a texture" interface.
class ofBaseHasTexture {
public:
    virtual ~ofBaseHasTexture() = default;
    virtual const ofTexture& getTexture() const = 0;
    virtual ofTexture& getTexture() = 0;
    virtual void setUseTexture(bool use) = 0;
    virtual bool isUsingTexture() const = 0;
};

//! Bytes an image of w x h must leave in the frame memory budget beside its own texels.
using ofImageRoom = std::function<std::uint64_t(int width, int height)>;

//! Loads a PNG (or another format stb_image reads) from `path`, relative to the data folder,
//! into `texture` on the default target; false and one log line when it cannot be read, or
//! when the size it declares passes the GL's texture limit or the frame memory budget (checked
//! before anything is decoded), with `room` of the image's size besides (e.g. the first buffer
//! that will show it). The texels stay counted against the budget while the texture lives.
bool ofLoadImage(ofTexture& texture, const std::string& path, const ofImageRoom& room = nullptr);
