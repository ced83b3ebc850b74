// The seamless pass on real GL (Mesa under Xvfb in CI): one render of a 1920x1080 widened region
// with all four overlaps at 0.2 and the default keys, with the input marked new before every
// pass, against a bare pass that copies the same region into a frame buffer of the same size
// with a trivial bilinear shader. The region is texel-aligned (the pass samples nearest) or a
// quarter texel off. Each iteration ends with glFinish, so the figures are the GPU's (llvmpipe's)
// work, not command submission; CPU time is the whole process's, over llvmpipe's threads.
#include "bench_support.h"
#include "ofFbo.h"
#include "ofShader.h"
#include "qzSeamlessUnit.h"
#include "qzTextureSet.h"

namespace {

const int W = 1920, H = 1080;
const float overlapWidth = 0.2f;

// The bare pass: the texel at the interpolated texel coordinate, nothing else.
const char* copyVertexShader = R"GLSL(#version 420 compatibility
out vec2 _tex_uv;
void main() {
    _tex_uv = gl_MultiTexCoord0.xy;
    gl_Position = gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex;
}
)GLSL";
const char* copyFragmentShader = R"GLSL(#version 420 compatibility
uniform sampler2DRect _tex;
in vec2 _tex_uv;
out vec4 _frag_colour;
void main() { _frag_colour = texture(_tex, _tex_uv); }
)GLSL";

// Input, unit and bare pass, made once in the benchmark's GL context.
struct Scene {
    ofTexture input;
    qzTextureSet set;
    qzSeamlessUnit unit;
    ofShader copy;
    ofFbo copyTarget;

    Scene() {
        qzbench::loadPattern(input, W, H);
        set.add(input);
        unit.setOverlap(qzHomoOverlap(overlapWidth, overlapWidth, overlapWidth, overlapWidth));
        unit.setTexture(set.get(0));
        copy.setupShaderFromSource(GL_VERTEX_SHADER, copyVertexShader);
        copy.setupShaderFromSource(GL_FRAGMENT_SHADER, copyFragmentShader);
        copy.linkProgram();
        place(true);
    }

    // A region whose widening by 0.2 on each side covers the whole input: texel-aligned, or
    // shifted by a quarter texel (the pass then samples between texels, as most passes do).
    void place(bool aligned) {
        const float width = 1.0f / (1.0f + overlapWidth);
        const float shift = aligned ? 0.0f : 0.25f / W;
        unit.setROI(ofRectangle(0.5f * overlapWidth * width + shift, 0.5f * overlapWidth * width + shift,
                                width, width));
        copyTarget.allocate(static_cast<int>(unit.getTexture().getWidth()),
                            static_cast<int>(unit.getTexture().getHeight()), GL_RGB8);
        // First draws compile the programs' draw-time variants; keep that out of the timing.
        unit.render();
        renderCopy();
        glFinish();
    }

    void renderCopy() {
        const ofVec2f a = unit.mapToTexture(ofVec2f(0, 0)), b = unit.mapToTexture(ofVec2f(1, 1));
        const float x0 = a.x * W, y0 = a.y * H, x1 = b.x * W, y1 = b.y * H;
        static const GLfloat vertices[] = {-1, -1, 1, -1, 1, 1, -1, 1};
        const GLfloat texCoords[] = {x0, y0, x1, y0, x1, y1, x0, y1};
        copyTarget.begin(false);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
        copy.begin();
        copy.setUniform1i("_tex", 0);
        input.bind(0);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        input.unbind(0);
        copy.end();
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        copyTarget.end();
    }
};

Scene* scene = nullptr;

void BM_BareCopy(benchmark::State& state) {
    for (auto _ : state) {
        scene->renderCopy();
        glFinish();
    }
    state.counters["pixels"] = scene->copyTarget.getWidth() * scene->copyTarget.getHeight();
}
BENCHMARK(BM_BareCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SeamlessRender(benchmark::State& state) {
    for (auto _ : state) {
        scene->set.get(0)->contentChanged();
        scene->unit.render();
        glFinish();
    }
    state.counters["pixels"] = scene->unit.getTexture().getWidth() * scene->unit.getTexture().getHeight();
}
BENCHMARK(BM_SeamlessRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both passes in turn: the seamless pass's cost in bare copies, CPU time over all threads and
// wall time. The input is marked new before every pass, as live input is. Argument: the region
// texel-aligned (1, sampled nearest) or not (0).
void BM_SeamlessOverBareCopy(benchmark::State& state) {
    scene->place(state.range(0) != 0);
    const auto [seamless, bare] = qzbench::costInTurn(
        state,
        [] {
            scene->set.get(0)->contentChanged();
            scene->unit.render();
            glFinish();
        },
        [] {
            scene->renderCopy();
            glFinish();
        });
    qzbench::reportInUnits(state, seamless, bare);
    scene->place(true);
}
BENCHMARK(BM_SeamlessOverBareCopy)
    ->ArgName("aligned")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return qzbench::runInHiddenWindow(argc, argv, "seamless_bench", scene);
}
