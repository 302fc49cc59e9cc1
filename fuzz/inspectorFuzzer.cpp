// Arbitrary bytes for braxen-inspect's in-process entry, in each input form and output
// (chosen by the first byte): it scans the stream itself and reads every object of a known
// class through the library too. It must answer one of its exit statuses, always say
// something, write the same through its one-piece writers as through the general ones, and
// leave no KEEL memory behind.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzzSupport.h"
#include "inspector.h"

using namespace nBRAXENFUZZ;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const tInputBudget budget(size);
    nBRAXENINSPECT::tOptions options;
    const std::uint8_t choice = data[0];
    constexpr nBRAXENINSPECT::tInputForm forms[] = {nBRAXENINSPECT::tInputForm::kAuto,
                                                    nBRAXENINSPECT::tInputForm::kObjects,
                                                    nBRAXENINSPECT::tInputForm::kStatuses};
    options.form = forms[(choice & 3) % 3];
    options.json = (choice & 4) != 0;
    options.jsonLines = !options.json && (choice & 16) != 0;
    options.walk = (choice & 8) != 0;
    std::string out;
    std::string err;
    const int exit = nBRAXENINSPECT::inspect(std::span(data + 1, size - 1), options, out, err);
    budget.checkPeak();
    // The writers that put common nodes in one piece write what the general ones write.
    options.plainWriters = true;
    std::string plainOut;
    std::string plainErr;
    const int plainExit =
        nBRAXENINSPECT::inspect(std::span(data + 1, size - 1), options, plainOut, plainErr);
    check(plainExit == exit && plainOut == out && plainErr == err,
          "the one-piece writers and the general ones disagree");
    check(exit == nBRAXENINSPECT::kExitDecoded || exit == nBRAXENINSPECT::kExitBadStream ||
              exit == nBRAXENINSPECT::kExitFindings,
          "an exit status other than decoded, bad stream or findings");
    // An empty input is no items, which JSON lines show as no line.
    check(!out.empty() || !err.empty() || (options.jsonLines && size == 1),
          "the inspector said nothing");
    check((exit == nBRAXENINSPECT::kExitDecoded) == err.empty(),
          "a message on the error stream disagrees with the exit status");
    return 0;
}
