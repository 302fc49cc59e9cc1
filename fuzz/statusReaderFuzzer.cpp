// Arbitrary bytes for the sequence reader, handed over in chunks of sizes the input chooses:
// every chunking must give the same items, offsets, sizes and errors as the bytes read from
// memory at once, in both forms, and leave no KEEL memory behind. The first byte picks the
// form, the next four seed the chunk sizes; a cap below the default is tried too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "braxen/format/statusReader.h"
#include "fuzzSupport.h"

using namespace nBRAXENFUZZ;
using nBRAXENFORMAT100::tReadResult;
using nBRAXENFORMAT100::tStatusReader;

namespace {

struct tSeen {
    tReadResult result;
    std::int32_t error;
    std::uint64_t offset;
    std::uint64_t size;
    std::int32_t code;

    bool operator==(const tSeen&) const = default;
};

struct tChunks {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t position = 0;
    std::uint32_t seed;

    static std::ptrdiff_t read(void* context, std::uint8_t* buffer, std::size_t room) noexcept {
        auto& chunks = *static_cast<tChunks*>(context);
        chunks.seed = chunks.seed * 1103515245u + 12345u;
        // Mostly small pieces, sometimes large ones, sometimes none for now.
        const std::uint32_t pick = chunks.seed >> 16;
        std::size_t count = pick % 8 == 0 ? 0 : pick % 5 == 0 ? 1 + pick % 4099 : 1 + pick % 13;
        count = std::min({count, room, chunks.size - chunks.position});
        if (count != 0) {
            std::memcpy(buffer, chunks.bytes + chunks.position, count);
        }
        chunks.position += count;
        return static_cast<std::ptrdiff_t>(count);
    }
};

std::vector<tSeen> readAll(tStatusReader& reader, const tChunks* chunks) {
    std::vector<tSeen> seen;
    for (;;) {
        // From memory the reader frames in place, so what next() adds is the item's read alone,
        // held to the documented bound for the item's bytes.
        const std::size_t liveBytes = keelLiveBytes();
        keelResetPeakBytes();
        const tReadResult result = reader.next();
        if (chunks == nullptr &&
            (result == tReadResult::kItem || result == tReadResult::kUnreadable)) {
            const std::size_t peak = keelPeakBytes() - liveBytes;
            const std::size_t limit = nVELKAN100::readPeakBound(reader.size());
            gPeakFigures.note(peak, reader.size(), limit);
            check(peak <= limit, "KEEL peak beyond the item's budget");
        }
        // A source that has nothing for now is asked again while it still holds bytes.
        if ((result == tReadResult::kEnd || result == tReadResult::kIncomplete) &&
            chunks != nullptr && chunks->position < chunks->size) {
            continue;
        }
        seen.push_back(
            {result, reader.error(), reader.offset(), reader.size(), reader.status().getCode()});
        if (result != tReadResult::kItem && result != tReadResult::kUnreadable) {
            return seen;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    // Nothing of KEEL's may be left live, by count or by bytes; the peak is checked per item.
    const tInputBudget budget(size);
    const auto form = (data[0] & 1) != 0 ? nBRAXENFORMAT100::tItemForm::kObjects
                                         : nBRAXENFORMAT100::tItemForm::kStatuses;
    const std::size_t cap = (data[0] & 2) != 0 ? 1 + data[1] * 16u : 0;
    std::uint32_t seed;
    std::memcpy(&seed, data + 1, 4);
    const std::uint8_t* const bytes = data + 5;
    const std::size_t count = size - 5;
    {
        tStatusReader memory;
        memory.setForm(form);
        memory.setMaxItemSize(cap);
        check(memory.openMemory(bytes, count) == 0, "opening memory failed");
        const std::vector<tSeen> expected = readAll(memory, nullptr);
        const tSeen& last = expected.back();
        check(last.result != tReadResult::kFailed, "reading memory failed");
        check(last.result != tReadResult::kEnd || last.offset == count,
              "the end is not at the end of the bytes");
        for (const tSeen& item : expected) {
            check(item.offset + item.size <= count || item.result == tReadResult::kTooLarge,
                  "an item beyond the bytes");
        }

        tChunks chunks{bytes, count, 0, seed};
        tStatusReader chunked;
        chunked.setForm(form);
        chunked.setMaxItemSize(cap);
        check(chunked.openFunction(&tChunks::read, &chunks) == 0, "opening a function failed");
        check(readAll(chunked, &chunks) == expected, "the chunks changed what was read");
    }
    return 0;
}
