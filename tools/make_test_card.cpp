// qz_make_test_card: draws the placeholder input image, a test card that shows at a glance how
// the input is cut, warped and blended: colour bars, a 64-pixel grid, a centre circle, corner
// marks in four different colours (so flips and rotations show) and a two-tone border.
//
//   qz_make_test_card OUTPUT.png [WIDTH HEIGHT]      (default 1024 x 768)

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

struct Rgb {
    unsigned char r, g, b;
};

class Card {
public:
    Card(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h * 3, 0) {}

    void set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        unsigned char* p = &pixels[(std::size_t(y) * width + x) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    void fill(int x0, int y0, int w, int h, Rgb c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                set(x, y, c);
    }
    bool write(const char* path) const {
        return stbi_write_png(path, width, height, 3, pixels.data(), width * 3) != 0;
    }

    const int width, height;

private:
    std::vector<unsigned char> pixels;
};

void draw(Card& card) {
    const int w = card.width, h = card.height;
    const Rgb white{235, 235, 235}, black{16, 16, 16}, red{220, 40, 40}, grid{96, 96, 96};

    // Seven colour bars over the top two thirds, a grey ramp and a black/white strip below.
    const Rgb bars[7] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                         {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    const int barsHeight = h * 2 / 3;
    for (int i = 0; i < 7; ++i) {
        const int x0 = w * i / 7, x1 = w * (i + 1) / 7;
        card.fill(x0, 0, x1 - x0, barsHeight, bars[i]);
    }
    const int rampHeight = h / 6;
    for (int x = 0; x < w; ++x) {
        const unsigned char v = static_cast<unsigned char>(255 * x / (w - 1));
        card.fill(x, barsHeight, 1, rampHeight, Rgb{v, v, v});
    }
    for (int x = 0; x < w; ++x)
        card.fill(x, barsHeight + rampHeight, 1, h - barsHeight - rampHeight, (x / 32) % 2 ? white : black);

    // The grid, every 64 pixels.
    for (int x = 0; x < w; x += 64)
        card.fill(x, 0, 1, h, grid);
    for (int y = 0; y < h; y += 64)
        card.fill(0, y, w, 1, grid);

    // A circle touching the top and bottom thirds, and a cross through the centre.
    const double cx = w / 2.0, cy = h / 2.0, radius = h / 3.0;
    for (int a = 0; a < 8 * w; ++a) {
        const double t = 2.0 * M_PI * a / (8 * w);
        for (int d = -1; d <= 1; ++d) {
            card.set(static_cast<int>(cx + (radius + d) * std::cos(t)),
                     static_cast<int>(cy + (radius + d) * std::sin(t)), white);
        }
    }
    card.fill(static_cast<int>(cx) - 1, static_cast<int>(cy) - 24, 3, 49, white);
    card.fill(static_cast<int>(cx) - 24, static_cast<int>(cy) - 1, 49, 3, white);

    // Corner marks: top-left red, top-right green, bottom-left blue, bottom-right yellow.
    const int mark = 48, inset = 16;
    card.fill(inset, inset, mark, mark, Rgb{255, 0, 0});
    card.fill(w - inset - mark, inset, mark, mark, Rgb{0, 255, 0});
    card.fill(inset, h - inset - mark, mark, mark, Rgb{0, 0, 255});
    card.fill(w - inset - mark, h - inset - mark, mark, mark, Rgb{255, 255, 0});

    // Border: 4 pixels white outside, 4 red inside.
    card.fill(0, 0, w, 4, white);
    card.fill(0, h - 4, w, 4, white);
    card.fill(0, 0, 4, h, white);
    card.fill(w - 4, 0, 4, h, white);
    card.fill(4, 4, w - 8, 4, red);
    card.fill(4, h - 8, w - 8, 4, red);
    card.fill(4, 4, 4, h - 8, red);
    card.fill(w - 8, 4, 4, h - 8, red);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: qz_make_test_card OUTPUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    const int w = argc == 4 ? std::atoi(argv[2]) : 1024;
    const int h = argc == 4 ? std::atoi(argv[3]) : 768;
    if (w < 64 || h < 64 || w > 8192 || h > 8192) {
        std::fprintf(stderr, "qz_make_test_card: size must be 64..8192 in each direction\n");
        return 2;
    }
    Card card(w, h);
    draw(card);
    if (!card.write(argv[1])) {
        std::fprintf(stderr, "qz_make_test_card: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
