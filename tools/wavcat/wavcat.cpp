// wavcat IN1 IN2 IN3 OUT
// Writes one WAV file holding the audio of the three inputs in order, in the first input's encoding,
// rate and channels (see wavjoin/WavJoin.h). The output appears only when it is complete.

#include "wavjoin/WavJoin.h"

#include <cstdio>
#include <stdexcept>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: wavcat IN1 IN2 IN3 OUT\n"
                             "Joins three WAV files into OUT, in the format of IN1.\n");
        return 2;
    }
    try {
        dw::joinWavFiles({argv[1], argv[2], argv[3]}, argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wavcat: %s\n", e.what());
        return 1;
    }
    return 0;
}
