#pragma once
// The limits of one mapping, in one place. Everything that makes a mapping (the layout, the
// splits, overlap changes, "Add") refuses to go beyond them, and the mapping-file loader takes
// exactly what they allow, so whatever the program makes and saves it loads back as it was.
// A file beyond them is refused quad by quad (or value by value where a value is clamped) and
// never sizes anything past them.
//
// Chosen for this kind of machine (software GL, as few as 2 cores): every control point is also a handle
// container of about 2.2 KB; with every handle shown, routing one pointer move over the whole
// mapping has to stay within 50 us, and saving or loading the whole mapping within 200 ms.
// Pure numbers: no GL, no window.
struct qzMappingLimits {
    //! Quads in one mapping ("Add", the renderer's start-up count, the file's HOMO elements).
    static constexpr int MAX_HOMOS = 256;
    //! Control points over all quads of a mapping, border points included; also the most one
    //! grid may have. Two 64 x 64 grids without overlap, or two 32 x 32 at the widest one.
    static constexpr long long MAX_POINTS = 2 * 65 * 65;
    //! Texture subdivision rows and columns per quad (only a file sets other than 25): the
    //! largest grid's mesh at this subdivision rebuilds within a frame.
    static constexpr int MAX_TEX_SUBDIVISION = 512;
    //! Mesh vertices of one quad, and the estimate over all quads of a file.
    static constexpr long long MAX_MESH_VERTICES = 1LL << 22;
    //! Colour keys per border list: what the file keeps and what shapes a blend band.
    static constexpr int MAX_COLOR_KEYS = 20;
    //! Window positions the mapping file may ask for, within +-MAX_WINDOW_POSITION (inside
    //! what X takes). Sizes are bounded by the kit's own ofAppBaseWindow::MAX_WINDOW_SIZE.
    static constexpr int MAX_WINDOW_POSITION = 16384;

    static_assert(MAX_HOMOS * 4LL <= MAX_POINTS, "every quad of a fresh layout must fit");
};
