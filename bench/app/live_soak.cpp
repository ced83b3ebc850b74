// Soak: the application with a live 1920x1080 sender (the sender tool, 60 fps, on a private
// daemon) takes N cycles (100 by default) of L, which reads the sender name again and makes a new
// receiver (and reloads the mapping file), and prints its resident memory after each, as is and
// after malloc_trim. With --ops, each cycle also presses the next of the operator's keys in turn
// (S, Tab, an arrow, H, V, F1 twice, T twice, M twice): the next L loads the mapping S saved, so
// the splits do not pile up. Exits 2 when memory grew by more than 20 MB from cycle 10 to the
// last. Run it with a display.
//
//   live_soak [CYCLES] [--ops]
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qzLiveSoak.h"

int main(int argc, char** argv) {
    int cycles = 100;
    bool ops = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--ops")
            ops = true;
        else
            cycles = std::atoi(argv[i]);
    }
    qztest::PipeWireDaemon daemon;
    if (!daemon.ready()) {
        std::fprintf(stderr, "live_soak: the private pipewire daemon did not start\n");
        return 1;
    }
    qztest::LiveSoak soak;
    if (!soak.start(QZ_SPOUT_SENDER, QZ_TEST_CARD)) {
        std::fprintf(stderr, "live_soak: no display, or the sender's frames never arrived\n");
        return 1;
    }
    const std::vector<std::vector<int>> keys = {{GLFW_KEY_S},
                                                {GLFW_KEY_TAB},
                                                {GLFW_KEY_RIGHT, GLFW_KEY_LEFT},
                                                {GLFW_KEY_UP, GLFW_KEY_DOWN},
                                                {GLFW_KEY_H},
                                                {GLFW_KEY_V},
                                                {GLFW_KEY_F1, GLFW_KEY_F1},
                                                {GLFW_KEY_T, GLFW_KEY_T},
                                                {GLFW_KEY_M, GLFW_KEY_M}};
    const double before = qztest::residentMB();
    double atTen = before, last = before;
    std::printf("start: %.1f MB\n", before);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (!soak.reload()) {
            std::fprintf(stderr, "live_soak: no frame after L in cycle %d\n", cycle);
            return 1;
        }
        if (ops)
            for (int k : keys[std::size_t(cycle - 1) % keys.size()])
                soak.key(k);
        last = qztest::residentMB();
        malloc_trim(0);
        std::printf("cycle %3d: %.1f MB (%.1f MB after malloc_trim)\n", cycle, last, qztest::residentMB());
        std::fflush(stdout);
        if (cycle == 10) atTen = last;
    }
    std::printf("start %.1f MB, cycle 10 %.1f MB, cycle %d %.1f MB: %+.1f MB since cycle 10\n", before, atTen,
                cycles, last, last - atTen);
    soak.stop();
    return last - atTen <= 20.0 ? 0 : 2;
}
