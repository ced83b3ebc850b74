// Must not compile: after a 12-byte object the next one would start off its 8-byte alignment.
// The test suite runs the compiler on this file and expects the refusal's message.
#include "qzstackmemory.h"

struct TwelveBytes {
    char bytes[12];
};

void* placeTwelveBytes(qzStackMemory& memory) {
    return memory.allocate<TwelveBytes>(nullptr);
}
