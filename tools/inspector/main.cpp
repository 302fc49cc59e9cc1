// braxen-inspect: see inspector.h, or run it with --help.
#include <csignal>
#include <cstdio>
#include <span>
#include <string>

#include "inspector.h"

int main(int argc, char** argv) {
#if defined(SIGPIPE)
    // A reader that goes away shows as a failed write, which ends the run quietly.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::string out;
    std::string err;
    int exitStatus = nBRAXENINSPECT::run(
        std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0), out, err,
        stdout);
    // What is left: the text of --help and --version.
    if (!out.empty() && (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() ||
                         std::fflush(stdout) != 0)) {
        err += "braxen-inspect: cannot write the report\n";
        exitStatus = nBRAXENINSPECT::kExitWriteFailed;
    }
    std::fwrite(err.data(), 1, err.size(), stderr);
    return exitStatus;
}
