// Resident memory on the GL driver in use (llvmpipe keeps every GL buffer in main memory):
// 1. what one texture and one frame buffer add, at a few sizes, against the bytes the frame memory
//    budget charges for them;
// 2. the budget filled with quad-sized frame buffers until it refuses one: resident memory then,
//    beside what the process held before, against the budget (goal: at most 1.25 times it).
// Prints one row per case; exits 2 when the filled budget passes 1.25 times.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "ofAppRunner.h"
#include "ofFbo.h"
#include "ofFrameMemory.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofTexture.h"
#include "qzFrame.h"
#include "qzHomoRendererUI.h"
#include "qzResidentMemory.h"

namespace {

using qztest::residentMiB;

double mib(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

ofFbo::Settings colourBuffer(int w, int h, GLint format) {
    ofFbo::Settings s;
    s.width = w;
    s.height = h;
    s.internalformat = format;
    return s;
}

// The driver frees some storage only at a later draw: draws until it has.
void settle() {
    for (int i = 0; i < 3; ++i) {
        ofTexture small;
        small.allocate(4, 4, GL_RGBA8);
        small.draw(0, 0, 1, 1);
        glFinish();
    }
}

// What one resource holds: four made with `make` (each drawn into or sampled once, as a frame
// does) and held together, against the same process once they are gone.
template <typename Make> double growth(Make make) {
    std::vector<decltype(make())> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(make());
    settle();
    const double with = residentMiB();
    held.clear();
    settle();
    return (with - residentMiB()) / 4;
}

} // namespace

int main() {
    if (!glfwInit()) {
        std::fprintf(stderr, "frame_memory_bench: no display for a GL context\n");
        return 1;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "frame_memory_bench", nullptr, nullptr);
    if (window == nullptr) return 1;
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    glewInit();
    ofSetGLContextQuery([]() -> const void* { return glfwGetCurrentContext(); });
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    // Warm up: the first resources of a context bring the driver's own set-up with them.
    for (int i = 0; i < 2; ++i) {
        auto f = std::make_unique<ofFbo>();
        f->allocate(colourBuffer(256, 256, GL_RGB8));
        f->begin();
        ofClear(10, 20, 30, 255);
        f->end();
        f->getTexture().draw(0, 0);
        glFinish();
    }

    std::printf("%-28s %10s %12s %12s %8s\n", "resource", "size", "resident MiB", "charged MiB", "ratio");
    const int sizes[][2] = {{1024, 1024}, {1920, 1080}, {3840, 2160}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        const double tex = growth([&] {
            auto t = std::make_unique<ofTexture>();
            t->allocate(w, h, GL_RGBA8);
            t->draw(0, 0, 1, 1);
            return t;
        });
        const std::uint64_t texCharge = ofTexture::memoryCost(w, h, GL_RGBA8);
        std::printf("%-28s %5dx%-4d %12.1f %12.1f %8.2f\n", "texture RGBA8", w, h, tex, mib(texCharge),
                    mib(texCharge) > 0 ? tex / mib(texCharge) : 0.0);
        for (GLint format : {GL_RGB8, GL_RGBA}) {
            const double fbo = growth([&] {
                auto f = std::make_unique<ofFbo>();
                f->allocate(colourBuffer(w, h, format));
                f->begin();
                ofClear(10, 20, 30, 255);
                f->end();
                f->getTexture().draw(0, 0, 1, 1);
                return f;
            });
            const std::uint64_t charge = ofFbo::memoryCost(colourBuffer(w, h, format));
            std::printf("%-28s %5dx%-4d %12.1f %12.1f %8.2f\n",
                        format == GL_RGB8 ? "frame buffer RGB8" : "frame buffer RGBA", w, h, fbo, mib(charge),
                        fbo / mib(charge));
        }
    }

    // The whole budget in 1920x1080 quad buffers, each drawn into and sampled once.
    ofFrameMemory& budget = ofFrameMemory::process();
    ofSetLogLevel(OF_LOG_FATAL_ERROR); // the refusals that end the fills are expected
    double worst = 0;
    {
        const double before = residentMiB();
        std::vector<std::unique_ptr<ofFbo>> buffers;
        for (;;) {
            auto f = std::make_unique<ofFbo>();
            f->allocate(colourBuffer(1920, 1080, GL_RGB8));
            if (!f->isAllocated()) break;
            f->begin();
            ofClear(10, 20, 30, 255);
            f->end();
            f->getTexture().draw(0, 0, 1, 1);
            glFinish();
            buffers.push_back(std::move(f));
        }
        const double held = residentMiB() - before;
        worst = std::max(worst, held / mib(budget.budget()));
        std::printf("%-28s %10zu %12.1f %12.1f %8.2f\n", "full budget, frame buffers", buffers.size(), held,
                    mib(budget.used()), held / mib(budget.budget()));
    }

    // A renderer of 256 quads over a 1920x1080 input, each quad's buffer the whole input, in a
    // 1280x960 window: as many buffers as the budget holds, a few frames drawn.
    {
        ofGLFWWindowSettings settings;
        settings.width = 1280;
        settings.height = 960;
        auto shown = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
        if (!shown) return 1;
        ofGetMainLoop()->setCurrentWindow(shown);
        shown->makeCurrent();
        const double before = residentMiB();
        qzFrame* frame = qzFrame::get(shown);
        ofTexture input;
        input.allocate(1920, 1080, GL_RGBA8);
        qzTextureSet inputs;
        inputs.add(input);
        auto renderer = std::make_unique<qzHomoRendererUI>(16, 16);
        frame->addChild(renderer.get());
        renderer->resetSetting();
        renderer->setTextures(inputs);
        frame->setSize(ofVec2f(1280, 960));
        for (int i = 0; i < 4; ++i) {
            inputs.get(0)->contentChanged();
            renderer->refresh();
            shown->beginDraw();
            frame->drawTree();
            glFinish();
        }
        const double held = residentMiB() - before;
        worst = std::max(worst, held / mib(budget.budget()));
        std::printf("%-28s %10zu %12.1f %12.1f %8.2f\n", "renderer, 256 quads", renderer->getHomos().size(),
                    held, mib(budget.used()), held / mib(budget.budget()));
        frame->removeAll();
        renderer.reset();
    }
    std::printf("budget %.0f MiB; goal: resident at most 1.25 x the budget\n", mib(budget.budget()));
    glfwDestroyWindow(window);
    glfwTerminate();
    return worst <= 1.25 ? 0 : 2;
}
