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
#include "qzCache.h"
#include "qzHomoOverlap.h"
#include "qzPictureVersion.h"
#include "qzTextureSet.h"

//! One quad's seamless pass. The frame buffer's texture is what the quad warps; 0..1 across it
//! is the widened region, the source space of the quad's grid. Setting the region of interest,
//! the overlap or the input takes a new layout version; the next render, getTexture or
//! getOverlap then recomputes the widened region and releases the frame buffer. The buffer is
//! allocated again only when a pass is drawn into it (a pass the quad draws from the input
//! itself needs none), and only once per layout when the frame memory budget refuses it. Each
//! set of a key list takes a new keys version; yFlip is read at every render. All calls run on
//! the thread owning the GL context.
//!
//! The pass is a qzCache (see qzCache.h) keyed on PassInputs: a render draws only when they
//! differ from those it last drew from (layout and keys versions, the input's content version
//! and size, the buffer's version, yFlip). Otherwise the call does nothing; so whoever writes
//! new texels into the input must say so (qzHasTexture::contentChanged). choosePass makes the
//! choice from plain facts.
class qzSeamlessUnit : public ofBaseHasTexture {
public:
    //! Region (0, 0, 1, 1), no overlap, no input, default keys on every border, no pass.
    qzSeamlessUnit();
    //! Releases the frame buffer; the shared program stays.
    ~qzSeamlessUnit() override = default;
    qzSeamlessUnit(const qzSeamlessUnit&) = delete;
    qzSeamlessUnit& operator=(const qzSeamlessUnit&) = delete;

    //! The frame buffer as it is now (no refresh): its context tells where it was made.
    const ofFbo& getFbo() const { return fbo; }
    //! The same texture as the non-const form, without refreshing.
    const ofTexture& getTexture() const override;
    //! Refreshes the layout; the frame buffer's texture (allocated now if need be), or an
    //! unallocated texture without one. Draws a pass that render left to the quad (see
    //! getDrawSource) first.
    ofTexture& getTexture() override;
    //! How the quad may draw a pass from the input itself, in place of the pass's buffer.
    enum class InPlace {
        No,        //!< it warps the buffer
        Texels,    //!< the pass copies input texels one for one: sampled, clamped to the part
        Resampled, //!< the pass resamples: each pixel works out the buffer's four texels around it
    };
    //! What the quad warps: a texture, the texels that 0..1 of the widened region covers, and
    //! how they are sampled.
    struct DrawSource {
        ofTexture* texture = nullptr;   //!< never null
        ofRectangle texels;             //!< in the texture's texels; Resampled: in the buffer's
        InPlace sampling = InPlace::No; //!< No: the texture as it is (the buffer, or unallocated)
        ofVec2f origin, step; //!< Resampled: buffer texel j is the input at origin + (j + 0.5) * step
    };
    //! While the pass is left to the quad (choosePass), the input itself, sampled as the buffer
    //! the pass would fill reads (clamped to the region's edge texel centres, or resampled), so
    //! render skips the pass and the quad holds no buffer; otherwise getTexture, all of it.
    DrawSource getDrawSource();
    //! getDrawSource's texture.
    ofTexture& getDrawTexture() { return *getDrawSource().texture; }
    //! Does nothing: the unit always draws into its texture.
    void setUseTexture(bool) override {}
    bool isUsingTexture() const override { return true; }

    //! Stores the region clamped into the unit square (clampROI); a new layout.
    void setROI(ofRectangle roi);
    ofRectangle getROI() const { return roi; }
    //! Stores the overlap widths; a new layout.
    void setOverlap(qzHomoOverlap overlap);
    //! Refreshes the layout; the overlap widths.
    qzHomoOverlap getOverlap();
    //! The input, not owned (null for none); a new layout.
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

    //! The pass: refreshes the layout, then redraws the whole frame buffer from the input unless
    //! it holds this pass already. Nothing happens without an allocated input or frame buffer.
    //! Leaves blending, the matrices, the matrix mode, the current colour, the client arrays
    //! and the input's filters as found.
    void render();
    //! A new version (qzNewPictureVersion) whenever the picture the quad draws may have changed:
    //! each pass drawn or left to the quad, each reallocation or release. No other unit has it.
    std::uint64_t getOutputVersion() const { return pass.version(); }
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

    //! What decides a render's step (or getTexture's: a buffer wanted).
    struct PassFacts {
        bool input = false;         //!< an allocated input
        bool current = false;       //!< the quad's picture was made from the inputs of now
        bool buffered = false;      //!< ... and drawn into the buffer (not left to the quad)
        bool inPlace = false;       //!< the quad could draw the pass from the input (inPlaceDraw)
        bool programLoaded = false; //!< ... and the program it draws that with is loaded
        bool bufferWanted = false;  //!< someone asks for the buffer itself (getTexture)
    };
    //! What a render does.
    enum class PassStep {
        None,    //!< nothing: no input, or the picture is current
        StandIn, //!< the quad draws the input itself; nothing is drawn, no buffer is needed
        Draw,    //!< the pass is drawn into the buffer, allocated first if need be
    };
    //! The step for these facts: nothing while the picture is current; else a pass the quad can
    //! draw with a loaded program is left to it and any other pass drawn. Asked for the buffer,
    //! only a pass left to the quad is drawn (a stale one waits for render).
    static PassStep choosePass(const PassFacts& facts);

    //! How the quad can draw a pass with these settings over an input of that description:
    //! without overlap, from an 8-bit input on the buffer's target with the buffer's (linear)
    //! filters, a region of at least one texel each way. Texels when the widened region starts
    //! on a texel corner and spans as many whole texels as the buffer has, unflipped (drawPass
    //! then copies texels one for one); otherwise Resampled.
    static InPlace inPlaceDraw(const ofTextureData& input, const ofRectangle& widened,
                               const qzHomoOverlap& overlap, bool yFlip);

    //! The edge-blend program shared by every unit, built on the first call, released when
    //! the kit's main loop ends (ofReleaseGLCaches) and built again by the next call.
    static ofShader* getShader();
    //! The program the quad draws a DrawSource sampled that way with (qzSeamlessShaders.h), null
    //! for No; shared and released as getShader's.
    static ofShader* getInPlaceShader(InPlace sampling);
    //! x, y clamped into 0..1, then width and height into 0..1 - x and 0..1 - y (NaN gives 0).
    static ofRectangle clampROI(ofRectangle roi);
    //! 1, 0.75, 0.5, 0.25, 0.
    static std::vector<float> defaultColorKeys();

    bool yFlip = false; //!< mirror the picture vertically; owners write it directly

private:
    //! Floats per vertex of the blend mesh: position (2), texel coordinate (2), band gains (4).
    static constexpr int kPassVertexFloats = 8;

    //! Everything a pass reads: equal inputs draw equal pixels.
    struct PassInputs {
        std::uint64_t layout = 0;              //!< region, overlap and input wrapper
        std::uint64_t keys = 0;                //!< the four key lists
        std::uint64_t input = 0;               //!< the input's content version
        float inputWidth = 0, inputHeight = 0; //!< the input's size
        std::uint64_t buffer = 0;              //!< the frame buffer's version
        bool yFlip = false;
        bool operator==(const PassInputs& o) const {
            return layout == o.layout && keys == o.keys && input == o.input && inputWidth == o.inputWidth &&
                   inputHeight == o.inputHeight && buffer == o.buffer && yFlip == o.yFlip;
        }
    };
    //! What the blend mesh is built from: the settings and the widened region in texels.
    struct PassMeshInputs {
        std::uint64_t layout = 0, keys = 0;
        float x0 = 0, y0 = 0, w = 0, h = 0;
        bool yFlip = false;
        bool operator==(const PassMeshInputs& o) const {
            return layout == o.layout && keys == o.keys && x0 == o.x0 && y0 == o.y0 && w == o.w && h == o.h &&
                   yFlip == o.yFlip;
        }
    };

    //! updateExtendedROI, when the layout moved since it last ran.
    void refresh();
    //! render (bufferWanted false) and getTexture's refresh: takes choosePass's step.
    void update(bool bufferWanted);
    //! inPlaceDraw of the input with the settings of now.
    InPlace inPlaceDraw(const ofTexture& input) const;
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

    ofRectangle roi{0.0f, 0.0f, 1.0f, 1.0f}; //!< normalised input coordinates, inside 0..1
    ofRectangle extendedROI;                 //!< roi widened by half of each overlap
    ofTexture texture;                       //!< never allocated: returned without fbo
    ofFbo fbo;                               //!< the output
    qzHasTexture* source = nullptr;          //!< the input, not owned
    qzHomoOverlap overlap;                   //!< band widths, fractions of roi's size
    std::vector<float> leftColorKeys;        //!< gain keys, inner edge first
    std::vector<float> rightColorKeys;
    std::vector<float> topColorKeys;
    std::vector<float> bottomColorKeys;
    std::uint64_t layoutVersion = qzNewPictureVersion(); //!< new at each set of roi, overlap, input
    std::uint64_t keysVersion = qzNewPictureVersion();   //!< new at each set of a key list
    qzCache<std::uint64_t> widened;                      //!< extendedROI, from layoutVersion
    qzCache<ofVec2f> buffer;                             //!< fbo, allocated at that size
    qzCache<PassInputs> buffered;                        //!< the pass fbo holds
    qzCache<PassInputs> pass;                //!< the pass the quad draws (fbo, or the input itself)
    bool bufferRefused = false;              //!< refused for this layout: not asked again
    bool refusalUnread = false;              //!< for takeBufferRefusal
    int refusedWidth = 0, refusedHeight = 0; //!< the size last refused
    std::vector<float> passMesh;             //!< blend mesh vertices, kPassVertexFloats each
    std::vector<unsigned int> passIndices;   //!< two triangles per cell
    qzCache<PassMeshInputs> passMeshFor;     //!< what passMesh was built from
};
