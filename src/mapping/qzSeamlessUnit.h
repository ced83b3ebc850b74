#pragma once
// The edge-blend pass of one quad: copies the quad's region of interest, widened by half of
// each overlap, out of the input texture into a frame buffer of its own, fading each overlap
// band along its colour-key ramp.
#include <cstdint>
#include <vector>

#include "ofFbo.h"
#include "ofRectangle.h"
#include "ofShader.h"
#include "ofTexture.h"
#include "ofVec2f.h"
#include "ofxEnum.h"
#include "qzHomoOverlap.h"
#include "qzPictureVersion.h"
#include "qzTextureSet.h"

//! One quad's seamless pass. The frame buffer's texture is what the quad warps; 0..1 across it
//! is the widened region, the source space of the quad's grid. Region of interest, overlap and
//! input mark the unit dirty; the next render, getTexture or getOverlap recomputes the widened
//! region and releases the frame buffer. The buffer is allocated again only when a pass is
//! drawn into it (a pass the quad draws from the input itself needs none), and only once per
//! change of the settings when the frame memory budget refuses it. Key lists and yFlip are read
//! at every render. All calls run on the thread owning the GL context.
//!
//! A render draws only when something the pass reads changed since it last drew: region,
//! overlap, keys, input (a new wrapper, its texture, its content version), yFlip or the frame
//! buffer. Otherwise the buffer already holds the picture and the call does nothing; so whoever
//! writes new texels into the input must say so (qzHasTexture::contentChanged).
class qzSeamlessUnit : public ofBaseHasTexture {
public:
    //! Region (0, 0, 1, 1), no overlap, no input, default keys on every border, dirty.
    qzSeamlessUnit();
    //! Releases the frame buffer; the shared program stays.
    ~qzSeamlessUnit() override = default;
    qzSeamlessUnit(const qzSeamlessUnit&) = delete;
    qzSeamlessUnit& operator=(const qzSeamlessUnit&) = delete;

    //! The frame buffer as it is now (no refresh): its context tells where it was made.
    const ofFbo& getFbo() const { return fbo; }
    //! The same texture as the non-const form, without refreshing.
    const ofTexture& getTexture() const override;
    //! Refreshes if dirty; the frame buffer's texture (allocated now if need be), or an
    //! unallocated texture without one. Draws a pass that render left to the quad (see
    //! getDrawTexture) first.
    ofTexture& getTexture() override;
    //! The texture the quad warps: while the pass is an exact copy of the whole input (no
    //! overlap, no flip, the region the whole input, a frame buffer of its size, format, target,
    //! filters and wraps), the input itself, whose pixels are the copy's (the output drops
    //! alpha), so render skips the copy; otherwise getTexture.
    ofTexture& getDrawTexture();
    //! Does nothing: the unit always draws into its texture.
    void setUseTexture(bool) override {}
    bool isUsingTexture() const override { return true; }

    //! Stores the region clamped into the unit square (clampROI); marks dirty.
    void setROI(ofRectangle roi);
    ofRectangle getROI() const { return roi; }
    //! Stores the overlap widths; marks dirty.
    void setOverlap(qzHomoOverlap overlap);
    //! Refreshes if dirty; the overlap widths.
    qzHomoOverlap getOverlap();
    //! The input, not owned (null for none); marks dirty.
    void setTexture(qzHasTexture* source);

    //! Stores a copy of `keys` for the border (ALL_BORDER or any unknown number: all four, left,
    //! right, bottom, top); a list of fewer than 2 keys stores the default list.
    void setColorKeys(const ofxEnum<qzHomoOverlap::BorderType>& border, const std::vector<float>& keys);
    void setLeftColorKeys(const std::vector<float>& keys);
    void setRightColorKeys(const std::vector<float>& keys);
    void setTopColorKeys(const std::vector<float>& keys);
    void setBottomColorKeys(const std::vector<float>& keys);
    //! The border's list; for ALL_BORDER or an unknown number the left list when all four are
    //! equal (element-wise, so a NaN never is), else the default list.
    std::vector<float> getColorKeys(const ofxEnum<qzHomoOverlap::BorderType>& border) const;

    //! A position normalised over the widened region as normalised input coordinates, through
    //! the widened region as last computed (no refresh).
    ofVec2f mapToTexture(ofVec2f p) const;

    //! The pass: refreshes if dirty, then redraws the whole frame buffer from the input unless
    //! it holds this pass already. Nothing happens without an allocated input or frame buffer.
    //! Leaves blending, the matrices, the matrix mode, the current colour, the client arrays
    //! and the input's filters as found.
    void render();
    //! A new version (qzNewPictureVersion) whenever the frame buffer's picture may have changed:
    //! each pass drawn, each reallocation or release. No other unit ever has it.
    std::uint64_t getOutputVersion() const { return outputVersion; }
    //! Recomputes the widened region and releases the frame buffer (see above).
    void updateExtendedROI();

    //! The frame memory budget bytes a pass over `input` with these settings holds in its frame
    //! buffer: 0 without an allocated input or for a pass the quad draws from the input itself.
    static std::uint64_t bufferBytesFor(const ofTexture* input, ofRectangle roi, qzHomoOverlap overlap,
                                        bool yFlip);
    //! bufferBytesFor of its own input with these settings.
    std::uint64_t bufferBytesWith(ofRectangle roi, qzHomoOverlap overlap, bool flip) const;
    //! The budget bytes its frame buffer holds now.
    std::uint64_t heldBufferBytes() const;
    //! Whether the budget refused its frame buffer since the last call (then the size refused).
    bool takeBufferRefusal(int& width, int& height);

    //! The edge-blend program shared by every unit, built on the first call, released when
    //! the kit's main loop ends (ofReleaseGLCaches) and built again by the next call.
    static ofShader* getShader();
    //! x, y clamped into 0..1, then width and height into 0..1 - x and 0..1 - y (NaN gives 0).
    static ofRectangle clampROI(ofRectangle roi);
    //! 1, 0.75, 0.5, 0.25, 0.
    static std::vector<float> defaultColorKeys();

    bool yFlip = false;   //!< mirror the picture vertically; owners write it directly

private:
    //! Floats per vertex of the blend mesh: position (2), texel coordinate (2), band gains (4).
    static constexpr int kPassVertexFloats = 8;

    //! What a pass read besides the unit's own settings, to tell whether the buffer holds it.
    struct PassInputs {
        GLuint inputID = 0;
        float inputWidth = 0, inputHeight = 0;
        std::uint64_t inputVersion = 0;
        GLuint outputID = 0;
        bool yFlip = false;
        bool operator==(const PassInputs& o) const {
            return inputID == o.inputID && inputWidth == o.inputWidth &&
                   inputHeight == o.inputHeight && inputVersion == o.inputVersion && outputID == o.outputID &&
                   yFlip == o.yFlip;
        }
    };

    //! updateExtendedROI and clear dirty, when dirty.
    void refresh();
    //! Whether the pass would copy the whole input texel for texel (see getDrawTexture).
    bool copiesWholeInput(const ofTexture& input) const;
    //! The same for any settings, with the widened region `widened`.
    static bool copiesWholeInput(const ofTexture& input, const ofRectangle& widened,
                                 const qzHomoOverlap& overlap, bool yFlip);
    //! The frame buffer's size for a pass over `input`.
    ofVec2f bufferSize(const ofTexture& input) const;
    //! A frame buffer of that size, allocated now if need be; false when it cannot be had.
    bool ensureBuffer(const ofTexture& input);
    //! Draws the pass from `input` into the frame buffer and records what it read.
    void drawPass(ofTexture& input);
    //! The inputs a pass over `input` reads now.
    PassInputs passInputs(const ofTexture& input) const;
    //! The blend mesh over the widened region x0, y0, w, h (texels): cells cut at every band's
    //! segment edges where its gain bends, each vertex with its four band gains.
    void buildPassMesh(float x0, float y0, float w, float h);
    //! The input's texture, or null without an allocated one.
    ofTexture* inputTexture() const;

    ofRectangle roi{0.0f, 0.0f, 1.0f, 1.0f};   //!< normalised input coordinates, inside 0..1
    ofRectangle extendedROI;                     //!< roi widened by half of each overlap
    ofTexture texture;                           //!< never allocated: returned without fbo
    ofFbo fbo;                                   //!< the output
    qzHasTexture* source = nullptr;              //!< the input, not owned
    qzHomoOverlap overlap;                       //!< band widths, fractions of roi's size
    bool dirty = true;                           //!< extendedROI and fbo are stale
    std::vector<float> leftColorKeys;            //!< gain keys, inner edge first
    std::vector<float> rightColorKeys;
    std::vector<float> topColorKeys;
    std::vector<float> bottomColorKeys;
    bool passStale = true;                       //!< a setting changed since the last pass
    bool copyPending = false;                    //!< render left an exact copy to the quad
    bool bufferRefused = false;                  //!< refused since the last change: not asked again
    bool refusalUnread = false;                  //!< for takeBufferRefusal
    int refusedWidth = 0, refusedHeight = 0;     //!< the size last refused
    PassInputs drawnInputs;                      //!< what the last pass read
    std::uint64_t outputVersion = qzNewPictureVersion(); //!< see getOutputVersion
    std::vector<float> passMesh;                 //!< blend mesh vertices, kPassVertexFloats each
    std::vector<unsigned int> passIndices;       //!< two triangles per cell
    //! The widened region (texels) and flip the blend mesh was last built for.
    struct PassMeshKey {
        float x0 = 0, y0 = 0, w = 0, h = 0;
        bool yFlip = false;
        bool operator==(const PassMeshKey& o) const {
            return x0 == o.x0 && y0 == o.y0 && w == o.w && h == o.h && yFlip == o.yFlip;
        }
    };
    PassMeshKey passMeshFor;
};
