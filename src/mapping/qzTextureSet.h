#pragma once
// The input textures handed from the application to the renderer and on to the quads.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "ofTexture.h"
#include "qzPictureVersion.h"

//! One copy of a kit texture behind the kit's has-texture interface. The copy shares the GL
//! texture of its source, so wrapping costs no GPU memory. Made only by qzTextureSet.
//!
//! The wrapper also carries a content version: whoever writes new texels into the texture or
//! gives it new storage (the application, when a new frame arrived) calls contentChanged, and
//! consumers that keep work made from the texture redo it only when the version moved (the
//! version stands for the GL texture too: see qzCache.h). Wrappers copied from this one
//! share its version, as they share its GL texture; every other wrapper has versions of its own
//! (qzNewPictureVersion), never one this one had.
class qzHasTexture : public ofBaseHasTexture {
public:
    ~qzHasTexture() override = default;

    //! The texels changed: moves the version seen by this wrapper and by every copy of it.
    void contentChanged() { *version = qzNewPictureVersion(); }
    //! A new version at the wrapper's making and at every contentChanged on it or a copy of it.
    std::uint64_t getContentVersion() const { return *version; }

    //! The wrapped copy; both forms return the same texture.
    const ofTexture& getTexture() const override { return texture; }
    ofTexture& getTexture() override { return texture; }
    //! Does nothing: a wrapper always uses its texture.
    void setUseTexture(bool) override {}
    bool isUsingTexture() const override { return true; }

private:
    friend class qzTextureSet;
    explicit qzHasTexture(const ofTexture& source)
        : texture(source), version(std::make_shared<std::uint64_t>(qzNewPictureVersion())) {}
    // A wrapper over the same texture that shares `original`'s content version.
    qzHasTexture(const qzHasTexture& original, const ofTexture& source)
        : texture(source), version(original.version) {}
    qzHasTexture(const qzHasTexture&) = delete;
    qzHasTexture& operator=(const qzHasTexture&) = delete;

    ofTexture texture;                      //!< shares its GL texture with the texture it was made from
    std::shared_ptr<std::uint64_t> version; //!< content version, shared with the copies
};

//! An ordered set of owned texture wrappers and the ordered list of active ones that consumers
//! pick by index. Copies are deep: new wrappers sharing the same GL textures. A consumer holding
//! a wrapper pointer must fetch it again after the owning set was cleared or copied into.
class qzTextureSet {
public:
    qzTextureSet() = default;
    //! A deep copy of `other` (see copyFrom).
    qzTextureSet(const qzTextureSet& other);
    //! Becomes a deep copy of `other`; works on a copy, so self-assignment is safe.
    qzTextureSet& operator=(const qzTextureSet& other);
    //! Deletes every owned wrapper; wrappers activated from outside are left alone.
    ~qzTextureSet();

    //! Wraps a copy of `texture`, owns the wrapper and activates it (it becomes the last active).
    void add(const ofTexture& texture);
    //! Appends `wrapper` to the active list; counts the activation when the set owns it. A
    //! wrapper the set does not own is never deleted by it.
    void activate(qzHasTexture* wrapper);
    //! Deletes every owned wrapper and empties the active list.
    void clear();
    //! The active texture at `index`, which must be below size().
    qzHasTexture* get(int index) const { return activeTextures[index]; }
    //! Number of active textures.
    int size() const { return static_cast<int>(activeTextures.size()); }

private:
    //! Deletes every owned wrapper and forgets them; the active list stays as it is.
    void deleteAll();
    //! Replaces this set's content by new wrappers over `source`'s textures, with the same use
    //! counts and the same active list (owned entries mapped by position, others shared).
    void copyFrom(const qzTextureSet& source);

    std::vector<qzHasTexture*> textures;       //!< owned wrappers, in the order they were added
    std::map<qzHasTexture*, int> useCounts;    //!< activations of each owned wrapper
    std::vector<qzHasTexture*> activeTextures; //!< offered to consumers; entries may repeat
};
