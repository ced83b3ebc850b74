#pragma once
// The mapping layer's one cache idiom: work kept from frame to frame (a blend pass, a quad's
// mesh, the output buffer) is redone when the inputs it was made from differ from today's, and
// each redo gives its output a new version.
//
// Inputs are a plain struct with operator==, made of versions (qzNewPictureVersion, the one
// process-wide counter) and values (sizes, flags, places). Never an address or a GL name: a
// freed object's address or name comes back for another one, which would look like the old
// inputs. Whatever owns a GL object takes a new version when it makes the object anew, and
// that version stands for it. A setting whose every set must redo the work (an equal value
// included) is kept as the version its setter takes.
//
// A consumer keys its own work on the output's version, so a chain of caches redoes exactly
// what a change reaches. Typical use:
//
//     const Inputs now = inputsNow();
//     if (!cache.holds(now)) { make(); cache.made(now); }
#include <cstdint>

#include "qzPictureVersion.h"

//! What an output was last made from, and the output's version.
template <class Inputs> class qzCache {
public:
    //! Holds nothing; a version no output had before.
    qzCache() = default;
    //! Holds an output already made from `inputs` (an object built consistent from the start).
    explicit qzCache(const Inputs& inputs) : from(inputs), held(true) {}

    //! Whether the output was made from inputs equal to `inputs` and kept since.
    bool holds(const Inputs& inputs) const { return held && from == inputs; }
    //! The output was just made from `inputs`: held, and its version moves on.
    void made(const Inputs& inputs) {
        from = inputs;
        held = true;
        outputVersion = qzNewPictureVersion();
    }
    //! The output is gone or was changed in a way no inputs tell: nothing is held, and its
    //! version moves on.
    void drop() {
        held = false;
        outputVersion = qzNewPictureVersion();
    }
    //! The output's version: new at construction and at every made and drop, never one any
    //! other output had.
    std::uint64_t version() const { return outputVersion; }

private:
    Inputs from{};                                       //!< what the output was made from
    bool held = false;                                   //!< the output matches `from`
    std::uint64_t outputVersion = qzNewPictureVersion(); //!< see version
};
