#pragma once
// Versions of pictures (an input's texels, a blend pass, a quad's mesh), drawn from one counter
// for the whole process: a new object never restarts a count, so two pictures never share a
// version, wherever their objects live. Main thread only, like everything that draws.
#include <cstdint>

//! A version no picture has had before; each call moves the counter on.
inline std::uint64_t qzNewPictureVersion() {
    static std::uint64_t last = 0;
    return ++last;
}
