// braxen-inspect: see inspector.h, or run it with --help.
#include <cstdio>
#include <span>
#include <string>

#include "inspector.h"

int main(int argc, char** argv) {
    std::string out;
    std::string err;
    // Drops the program name: argc 3 passes two arguments, while argc 0 gives an empty span, not
    // length -1.
    const int exitStatus = nBRAXENINSPECT::run(
        std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0), out, err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Without this flush, buffered output could appear after the error text.
    std::fflush(stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return exitStatus;
}
