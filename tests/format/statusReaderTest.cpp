// The sequence reader: the same items, offsets and errors from every source and whatever the
// chunks a source hands over; a last item cut short told apart from malformed bytes and
// picked up again when the rest arrives; the cap; memory bounded per item; every allocation
// failure an error that leaks nothing.
#include "braxen/format/statusReader.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "braxen/format/formatter.h"
#include "formatTestSupport.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace {

using nBRAXENFORMAT100::tItemForm;
using nBRAXENFORMAT100::tReadResult;
using nBRAXENFORMAT100::tStatusReader;

// A log of statuses and where each begins.
struct tLog {
    std::vector<std::uint8_t> bytes;
    // offsets[i] is the first byte of status i. There is no entry for the end, so the last status
    // ends at bytes.size().
    std::vector<std::uint64_t> offsets;
};

// The example driver's four statuses, a status without a location and one with a location
// but no description, `rounds` times over.
tLog exampleLog(std::size_t rounds = 1) {
    nVELKAN100::tMemoryObjectWriter writer;
    tLog log;
    std::int32_t status = 0;
    nDRAVIK100::tStatus2 bare;
    // Only a code, so it is written without a location. 42 is above zero and reads as a warning.
    bare.getCodeReference() = 42;
    nDRAVIK100::tStatus2 located;
    EXPECT_EQ(located._allocateImplementationObject(-7, "c", "f.cpp", 3, nullptr), 0);
    for (std::size_t round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < 6; ++i) {
            // Taken before the write: what the writer holds so far is where the next status
            // begins.
            log.offsets.push_back(writer.size());
            // Each round writes the driver's statuses for i from 0 to 3, then the bare one for 4
            // and the located one for 5, so round r begins at offsets[6 * r].
            if (i < 4) {
                nFORMATTEST::driverStatus(i).writeExternal(writer, status);
            } else {
                (i == 4 ? bare : located).writeExternal(writer, status);
            }
        }
    }
    EXPECT_EQ(status, 0);
    // The writer and its memory end with this function, so the bytes are copied out.
    log.bytes.assign(writer.data(), writer.data() + writer.size());
    return log;
}

// What one next() gave, in a form two readings can be compared by.
struct tSeen {
    tReadResult result;
    std::int32_t error;
    std::uint64_t offset;
    std::uint64_t size;
    std::string text; // the status's message, or the object's class name

    // Compares all the members, so two whole readings can be compared with one EXPECT_EQ on their
    // vectors.
    bool operator==(const tSeen&) const = default;
};

// GoogleTest finds this function by the argument's type and uses it in failure messages. The text
// is cut at 40 characters, as a status message runs over many lines.
void PrintTo(const tSeen& seen, std::ostream* out) {
    *out << "{result " << static_cast<int>(seen.result) << ", error " << seen.error << ", offset "
         << seen.offset << ", size " << seen.size << ", \"" << seen.text.substr(0, 40) << "\"}";
}

std::string describe(const tStatusReader& reader, bool withText) {
    std::string text;
    // After any result but an item there is no status or object to describe, so the text stays
    // empty.
    if (!withText || reader.result() != tReadResult::kItem) {
        return text;
    }
    if (reader.form() == tItemForm::kStatuses) {
        const nBRAXENFORMAT100::tLanguage language;
        // Zero or more passes: a warning still leaves a message that can be compared.
        EXPECT_GE(nBRAXENFORMAT100::formatStatus(reader.status(), language, text), 0);
    } else if (const nVELKAN100::iExternalizable* object = reader.object()) {
        std::int32_t status = 0;
        text = object->getClass(status).getName(status);
    } else {
        // A null object is a valid item of a sequence, told apart here from an item without text.
        text = "null";
    }
    return text;
}

// Every result up to the first that is not an item; `withText` adds each status's message
// (made with allocations of its own).
std::vector<tSeen> readAll(tStatusReader& reader, bool withText = true) {
    std::vector<tSeen> seen;
    for (;;) {
        const tReadResult result = reader.next();
        seen.push_back(
            {result, reader.error(), reader.offset(), reader.size(), describe(reader, withText)});
        // An unreadable item was skipped by its frame, so reading can go on behind it. Any other
        // result but an item ends the loop and is the last entry, so the vector is never empty.
        if (result != tReadResult::kItem && result != tReadResult::kUnreadable) {
            break;
        }
    }
    return seen;
}

// A caller's source handing over `chunk` bytes at a time, or a varying count from a small
// generator; it can grow (append) and fail.
struct tChunkedSource {
    std::vector<std::uint8_t> bytes;
    // Never beyond bytes.size(). It stays when `bytes` is replaced by a longer version, and that
    // is how the source grows in the middle of a reading.
    std::size_t position = 0;
    // Must not be 0: a read that gives no bytes means that the input has ended for now.
    std::size_t chunk = 1;
    bool varying = false;
    std::uint32_t seed = 1;
    bool fail = false;

    // Returns the number of bytes copied, 0 when there are none at the moment, or a negative
    // number for a failure. The context pointer carries the source, as the reader takes a plain
    // function.
    static std::ptrdiff_t read(void* context, std::uint8_t* buffer, std::size_t size) noexcept {
        auto& source = *static_cast<tChunkedSource*>(context);
        if (source.fail) {
            return -1;
        }
        std::size_t count = source.chunk;
        if (source.varying) {
            // Unsigned arithmetic wraps, so the sequence is the same on each run and platform. The
            // upper bits give a count from 1 to 97: seed 1 becomes 1103527590, shifted 16838, and
            // the count is 58.
            source.seed = source.seed * 1103515245u + 12345u;
            count = 1 + (source.seed >> 16) % 97;
        }
        // Never more than the reader's buffer takes or than the source has left.
        count = std::min({count, size, source.bytes.size() - source.position});
        // An empty vector may give a null pointer, which memcpy must not get even for a length of
        // 0.
        if (count != 0) {
            std::memcpy(buffer, source.bytes.data() + source.position, count);
        }
        source.position += count;
        return static_cast<std::ptrdiff_t>(count);
    }
};

std::vector<tSeen> readMemory(const std::vector<std::uint8_t>& bytes,
                              tItemForm form = tItemForm::kStatuses) {
    tStatusReader reader;
    // Set before the reader is opened, so the first item is already read in this form.
    reader.setForm(form);
    EXPECT_EQ(reader.openMemory(bytes.data(), bytes.size()), 0);
    return readAll(reader);
}

TEST(StatusReaderTest, ReadsEveryStatusWithItsOffsetAndEndsAtTheEnd) {
    const tLog log = exampleLog();
    const std::vector<tSeen> seen = readMemory(log.bytes);
    // One entry for each status and one for the end.
    ASSERT_EQ(seen.size(), log.offsets.size() + 1);
    for (std::size_t i = 0; i < log.offsets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].result, tReadResult::kItem);
        EXPECT_EQ(seen[i].offset, log.offsets[i]);
        // Sizes have to close the gaps: each status reaches exactly to the next one, and the last
        // to the end of the bytes.
        const std::uint64_t end =
            i + 1 < log.offsets.size() ? log.offsets[i + 1] : log.bytes.size();
        EXPECT_EQ(seen[i].size, end - log.offsets[i]);
    }
    EXPECT_NE(seen[0].text.find("Error -71010 from exampleDriver"), std::string::npos);
    EXPECT_EQ(seen[4].text.substr(0, 10), "Warning 42");
    EXPECT_EQ(seen.back().result, tReadResult::kEnd);
    // At the end the offset is the number of bytes read, so nothing is left over.
    EXPECT_EQ(seen.back().offset, log.bytes.size());
}

TEST(StatusReaderTest, AnEmptyInputEndsAtOnce) {
    const std::vector<std::uint8_t> none;
    // An empty vector may hand over a null pointer, which must be accepted along with a size of 0.
    const std::vector<tSeen> seen = readMemory(none);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].result, tReadResult::kEnd);
    EXPECT_EQ(seen[0].offset, 0u);
    tChunkedSource source;
    tStatusReader reader;
    // Here the very first read gives 0 bytes, and that is an end, neither an error nor an item cut
    // short.
    ASSERT_EQ(reader.openFunction(&tChunkedSource::read, &source), 0);
    EXPECT_EQ(reader.next(), tReadResult::kEnd);
    EXPECT_EQ(reader.error(), 0);
}

TEST(StatusReaderTest, TheChunksASourceHandsOverChangeNothing) {
    const tLog log = exampleLog(3);
    // Memory hands over everything at once, which makes its reading the measure for the others.
    const std::vector<tSeen> expected = readMemory(log.bytes);
    // A chunk of 1 splits every field longer than a byte, while the largest offers far more than a
    // buffer is likely to ask for at a time.
    for (const std::size_t chunk : {1, 2, 3, 7, 8, 13, 64, 4096, 1 << 20}) {
        SCOPED_TRACE(chunk);
        tChunkedSource source{log.bytes};
        source.chunk = chunk;
        tStatusReader reader;
        ASSERT_EQ(reader.openFunction(&tChunkedSource::read, &source), 0);
        EXPECT_EQ(readAll(reader), expected);
    }
    tChunkedSource source{log.bytes};
    // Sizes that change from read to read put the breaks at places that no fixed chunk reaches.
    source.varying = true;
    tStatusReader reader;
    ASSERT_EQ(reader.openFunction(&tChunkedSource::read, &source), 0);
    EXPECT_EQ(readAll(reader), expected);
}

TEST(StatusReaderTest, ALastStatusCutShortIsIncompleteAndGoesOnWhenTheRestArrives) {
    const tLog log = exampleLog();
    // Cuts the log after every byte but the last, so each field of each status is split somewhere.
    for (std::size_t cut = 1; cut < log.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        tChunkedSource source{
            std::vector<std::uint8_t>(log.bytes.begin(), log.bytes.begin() + cut)};
        source.chunk = 5;
        tStatusReader reader;
        ASSERT_EQ(reader.openFunction(&tChunkedSource::read, &source), 0);
        std::vector<tSeen> seen = readAll(reader);
        // The statuses that end at or before the cut.
        std::size_t whole = 0;
        // Counts the statuses that end at or before the cut. If they began at 0, 100 and 180, a
        // cut at 100 or at 120 would give 1.
        while (whole < log.offsets.size() &&
               (whole + 1 < log.offsets.size() ? log.offsets[whole + 1] : log.bytes.size()) <=
                   cut) {
            ++whole;
        }
        ASSERT_EQ(seen.size(), whole + 1);
        // With those numbers, a cut at 100 is where the second status begins, so the input simply
        // ends. A cut at 120 leaves the second status incomplete, at offset 100 with 20 bytes
        // buffered.
        const bool atBoundary = whole < log.offsets.size() && log.offsets[whole] == cut;
        EXPECT_EQ(seen.back().result, atBoundary ? tReadResult::kEnd : tReadResult::kIncomplete);
        EXPECT_EQ(seen.back().offset, atBoundary ? cut : log.offsets[whole]);
        EXPECT_EQ(seen.back().error, 0);
        // The reader keeps the beginning of the unfinished status and nothing before it.
        EXPECT_EQ(reader.bytesBuffered(), cut - seen.back().offset);
        // Asking again without more bytes answers the same; with the rest, reading goes on.
        EXPECT_EQ(reader.next(), seen.back().result);
        // The source keeps its position at the cut and now has the rest of the log behind it.
        source.bytes = log.bytes;
        std::vector<tSeen> rest = readAll(reader);
        // The last entry was only the end for the time being. The status it stood for is read
        // again from its beginning, so the two parts together must equal one reading of the whole
        // log.
        seen.pop_back();
        seen.insert(seen.end(), rest.begin(), rest.end());
        EXPECT_EQ(seen, readMemory(log.bytes));
    }
}

// A stream of two good statuses, then the bytes of `bad`.
std::vector<std::uint8_t> twoStatusesThen(std::initializer_list<std::uint8_t> bad) {
    tLog log = exampleLog();
    // offsets[2] is where the third status begins and so where the second one ends.
    std::vector<std::uint8_t> bytes(log.bytes.begin(), log.bytes.begin() + log.offsets[2]);
    bytes.insert(bytes.end(), bad);
    return bytes;
}

TEST(StatusReaderTest, MalformedBytesStopTheReadingWhereTheyBegin) {
    struct tCase {
        const char* what;
        std::initializer_list<std::uint8_t> bytes;
        std::int32_t error;
    };
    const tCase cases[] = {
        {"a location flag of 2", {1, 0, 0, 0, 2, 0, 0, 0}, nDRAVIK100::kDravikStatusBadStream},
        {"a description marker of 2",
         {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
         nVELKAN100::kVelkanStatusBadMarker},
        {"a class name of 256 bytes",
         {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0},
         nVELKAN100::kVelkanStatusNameTooLong},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t> bytes = twoStatusesThen(c.bytes);
        tStatusReader reader;
        ASSERT_EQ(reader.openMemory(bytes.data(), bytes.size()), 0);
        const std::vector<tSeen> seen = readAll(reader);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[2].result, tReadResult::kMalformed);
        EXPECT_EQ(seen[2].error, c.error);
        // The offset is the beginning of the malformed status, not the byte inside it that was
        // found wrong.
        EXPECT_EQ(seen[2].offset, exampleLog().offsets[2]);
        // It stays where it stopped.
        EXPECT_EQ(reader.next(), tReadResult::kMalformed);
        EXPECT_EQ(reader.offset(), seen[2].offset);
    }
}

TEST(StatusReaderTest, AStatusTheLibraryRefusesIsSkippedByItsFrame) {
    // A description of a class no module registered, then a good status.
    const std::vector<std::uint8_t> unknown = {1, 0,   0,   0,   1, 0, 0, 0, 0,    0,   0, 0,
                                               0, 0,   0,   0,   0, 0, 0, 0, 1,    3,   0, 0,
                                               0, 'x', 'y', 'z', 2, 0, 0, 0, 0xAB, 0xCD};
    tLog log = exampleLog();
    // The unknown status gives its class name "xyz" and then the length of its data, 2. That
    // length lets the reader step over the two bytes without knowing the class: 34 bytes in all,
    // after which the good status begins.
    std::vector<std::uint8_t> bytes = unknown;
    bytes.insert(bytes.end(), log.bytes.begin(), log.bytes.begin() + log.offsets[1]);
    const std::vector<tSeen> seen = readMemory(bytes);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].result, tReadResult::kUnreadable);
    EXPECT_EQ(seen[0].error, nVELKAN100::kVelkanStatusUnknownClass);
    EXPECT_EQ(seen[0].size, unknown.size());
    EXPECT_EQ(seen[1].result, tReadResult::kItem);
    EXPECT_EQ(seen[1].offset, unknown.size());
    EXPECT_EQ(seen[2].result, tReadResult::kEnd);
}

TEST(StatusReaderTest, AStatusLargerThanTheCapIsRefusedBeforeItIsRead) {
    const tLog log = exampleLog();
    const std::uint64_t first = log.offsets[1];
    // The cap is inclusive: a status of exactly that size is read, and one byte less refuses it. A
    // cap of 9 ends just behind the code and the flag, which take 8 bytes.
    for (const std::size_t cap : {std::size_t(first), std::size_t(first - 1), std::size_t(9)}) {
        SCOPED_TRACE(cap);
        tStatusReader reader;
        reader.setMaxItemSize(cap);
        ASSERT_EQ(reader.openMemory(log.bytes.data(), log.bytes.size()), 0);
        const tReadResult result = reader.next();
        if (cap >= first) {
            EXPECT_EQ(result, tReadResult::kItem);
            continue;
        }
        EXPECT_EQ(result, tReadResult::kTooLarge);
        EXPECT_EQ(reader.error(), nBRAXENFORMAT100::kStatusReaderItemTooLarge);
        EXPECT_EQ(reader.offset(), 0u);
        // Asking again gives the same answer and does not step over the large status.
        EXPECT_EQ(reader.next(), tReadResult::kTooLarge);
    }
    // A component said to be 4 GiB long: refused at its header, not waited for.
    const std::vector<std::uint8_t> forged = {1, 0, 0, 0, 1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 'a'};
    // The component's length is F0 FF FF FF, which is 4294967280, with one byte behind it. A
    // reader that waited for the rest would call this incomplete.
    tChunkedSource source{forged};
    tStatusReader reader;
    ASSERT_EQ(reader.openFunction(&tChunkedSource::read, &source), 0);
    EXPECT_EQ(reader.next(), tReadResult::kTooLarge);
    // Only the headers up to the forged count were taken from the source.
    EXPECT_EQ(reader.bytesBuffered(), 12u);
    // 0 means the default cap, not a cap of nothing.
    reader.setMaxItemSize(0);
    EXPECT_EQ(reader.maxItemSize(), nBRAXENFORMAT100::kStatusReaderDefaultMaxItemSize);
}

TEST(StatusReaderTest, ObjectsAreReadOneAtATime) {
    nVELKAN100::tMemoryObjectWriter writer;
    std::int32_t status = 0;
    nBRAXEN100::tDeviceGUIDStatusDescription device;
    nROUNDTRIP::describeMissingDevice(device);
    writer.writeObject(&device, status);
    // Null takes a single byte in the stream, as the offsets and sizes below show, and must not be
    // taken for the end of the sequence.
    writer.writeObject(nullptr, status);
    writer.writeObject(&device, status);
    ASSERT_EQ(status, 0);
    const std::vector<std::uint8_t> bytes(writer.data(), writer.data() + writer.size());
    const std::vector<tSeen> seen = readMemory(bytes, tItemForm::kObjects);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].text, "nBRAXEN100::tDeviceGUIDStatusDescription");
    EXPECT_EQ(seen[1].text, "null");
    EXPECT_EQ(seen[1].offset, seen[0].size);
    EXPECT_EQ(seen[1].size, 1u);
    EXPECT_EQ(seen[2].offset, seen[0].size + 1);
    EXPECT_EQ(seen[3].result, tReadResult::kEnd);

    // An object taken out of the reader is the caller's to destroy.
    nBRAXENFORMAT100::tStatusReader reader;
    reader.setForm(tItemForm::kObjects);
    ASSERT_EQ(reader.openMemory(bytes.data(), bytes.size()), 0);
    ASSERT_EQ(reader.next(), tReadResult::kItem);
    nVELKAN100::iExternalizable* taken = reader.takeObject();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(reader.object(), nullptr);
    // Moving on must leave the taken object alone: it is still used after this call.
    ASSERT_EQ(reader.next(), tReadResult::kItem);
    // The class has to be fetched first, since it is what destroys the object and the object
    // cannot be asked for it afterwards.
    const nVELKAN100::tClass takenClass = taken->getClass(status);
    takenClass.deleteInstance(taken, status);
    EXPECT_EQ(status, 0);
}

TEST(StatusReaderTest, WithoutDecodingOnlyTheFramesAreGiven) {
    const tLog log = exampleLog();
    tStatusReader reader;
    reader.setDecode(false);
    ASSERT_EQ(reader.openMemory(log.bytes.data(), log.bytes.size()), 0);
    ASSERT_EQ(reader.next(), tReadResult::kItem);
    // The first status has the code -71010. The 0 shows that nothing was decoded into the reader's
    // status.
    EXPECT_EQ(reader.status().getCode(), 0);
    // From memory the frame is the caller's own bytes and not a copy, so those bytes must outlive
    // their use.
    EXPECT_EQ(reader.bytes(), log.bytes.data());
    EXPECT_EQ(reader.size(), log.offsets[1]);
}

TEST(StatusReaderTest, ASourceThatFailsStopsTheReading) {
    const tLog log = exampleLog();
    tChunkedSource source{log.bytes};
    source.chunk = 100;
    tStatusReader reader;
    ASSERT_EQ(reader.openFunction(&tChunkedSource::read, &source), 0);
    ASSERT_EQ(reader.next(), tReadResult::kItem);
    source.fail = true;
    // Statuses that are already buffered may still come before the failure, so only the last entry
    // is checked.
    std::vector<tSeen> seen = readAll(reader);
    EXPECT_EQ(seen.back().result, tReadResult::kFailed);
    EXPECT_EQ(seen.back().error, nBRAXENFORMAT100::kStatusReaderSourceFailed);
    // The source works again, but the reader stays failed: after a failed read it cannot know
    // whether bytes were lost.
    source.fail = false;
    EXPECT_EQ(reader.next(), tReadResult::kFailed);

    tStatusReader none;
    EXPECT_EQ(none.next(), tReadResult::kFailed);
    // A failed open leaves the reader as if it had never been opened, and the next call reports
    // just that.
    EXPECT_EQ(none.openPath("no/such/file.bin"), nBRAXENFORMAT100::kStatusReaderCannotOpen);
    EXPECT_EQ(none.next(), tReadResult::kFailed);
    EXPECT_EQ(none.error(), nBRAXENFORMAT100::kStatusReaderNotOpen);
}

// A file of the log in the test's working folder, removed at the end.
struct tLogFile {
    std::string path;
    explicit tLogFile(const std::vector<std::uint8_t>& bytes, const char* name) : path(name) {
        // Binary mode, since text mode on Windows would write an extra byte before each byte of
        // value 10.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // EXPECT, because ASSERT cannot be used in a constructor.
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    // Runs when an ASSERT leaves the test early too, so no file stays behind.
    ~tLogFile() { std::remove(path.c_str()); }
};

TEST(StatusReaderTest, FilesDescriptorsAndPipesGiveWhatMemoryGives) {
    // Larger than the reader's chunk, so that the buffer refills mid-status.
    const tLog log = exampleLog(400);
    const std::vector<tSeen> expected = readMemory(log.bytes);
    // Makes sure of the size, more than 128 KiB, should the example statuses ever get smaller.
    ASSERT_GT(log.bytes.size(), std::size_t{1} << 17);
    const tLogFile file(log.bytes, "statusReaderTest.bin");
    {
        tStatusReader reader;
        ASSERT_EQ(reader.openPath(file.path.c_str()), 0);
        EXPECT_EQ(readAll(reader), expected);
    }
    {
        std::FILE* stream = std::fopen(file.path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        tStatusReader reader;
        ASSERT_EQ(reader.openFile(stream), 0);
        EXPECT_EQ(readAll(reader), expected);
        // The reader only borrows the stream, and whoever opened it closes it. The same holds for
        // the descriptors below.
        std::fclose(stream);
    }
    {
#if defined(_WIN32)
        // Without _O_BINARY, Windows would translate line ends and take a byte 0x1A for the end of
        // the file.
        const int descriptor = _open(file.path.c_str(), _O_RDONLY | _O_BINARY);
#else
        const int descriptor = ::open(file.path.c_str(), O_RDONLY);
#endif
        ASSERT_GE(descriptor, 0);
        tStatusReader reader;
        ASSERT_EQ(reader.openDescriptor(descriptor), 0);
        EXPECT_EQ(readAll(reader), expected);
#if defined(_WIN32)
        _close(descriptor);
#else
        ::close(descriptor);
#endif
    }
    // A pipe whose writer hands over odd pieces while the reader reads.
    int ends[2];
#if defined(_WIN32)
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
#else
    ASSERT_EQ(::pipe(ends), 0);
#endif
    // A pipe holds little, so writing the whole log before reading any of it would block for good.
    // The writing therefore needs a thread of its own.
    std::thread writer([&] {
        std::size_t at = 0;
        std::size_t piece = 1;
        while (at < log.bytes.size()) {
            const std::size_t count = std::min(piece, log.bytes.size() - at);
#if defined(_WIN32)
            const int wrote = _write(ends[1], log.bytes.data() + at, static_cast<unsigned>(count));
#else
            const ssize_t wrote = ::write(ends[1], log.bytes.data() + at, count);
#endif
            // On an error the writer stops and still closes its end, so the reader finishes and
            // the comparison below reports what is missing.
            if (wrote <= 0) {
                break;
            }
            // A write may take less than it was offered, so the position moves by what was really
            // written.
            at += static_cast<std::size_t>(wrote);
            // Gives 1, 4, 13, 40, 121 and so on, between 1 and 5003, so the breaks fall at
            // changing places in the statuses.
            piece = piece * 3 % 5003 + 1;
        }
#if defined(_WIN32)
        // Closing the writing end is what gives the reader its end of input. If it stayed open,
        // the last read would wait for ever.
        _close(ends[1]);
#else
        ::close(ends[1]);
#endif
    });
    tStatusReader reader;
    ASSERT_EQ(reader.openDescriptor(ends[0]), 0);
    const std::vector<tSeen> seen = readAll(reader);
    // Joined before the reading end is closed, so the thread never writes into a pipe without a
    // reader.
    writer.join();
#if defined(_WIN32)
    _close(ends[0]);
#else
    ::close(ends[0]);
#endif
    EXPECT_EQ(seen, expected);
}

TEST(StatusReaderTest, MemoryStaysBoundedWhateverTheNumberOfStatuses) {
    // The peak of the allocator's live bytes while reading 60 statuses and 6000 through a
    // source: the buffer and one status, the same for both.
    std::size_t peaks[2];
    std::size_t index = 0;
    for (const std::size_t rounds : {10, 1000}) {
        tChunkedSource source{exampleLog(rounds).bytes};
        source.chunk = 1000;
        // Reset only after the log is built, so that building it does not count towards the peak.
        keelResetPeakBytes();
        // What is alive already is subtracted, which leaves the reader and what reading needs.
        const std::size_t before = keelLiveBytes();
        {
            tStatusReader reader;
            ASSERT_EQ(reader.openFunction(&tChunkedSource::read, &source), 0);
            // The vector of results grows with the log, but it takes its memory from the standard
            // allocator and not from KEEL's, so it does not show in the peak.
            EXPECT_EQ(readAll(reader).size(), rounds * 6 + 1);
        }
        peaks[index++] = keelPeakBytes() - before;
    }
    // Exactly equal, not merely close: a hundred times as many statuses may not cost one byte
    // more.
    EXPECT_EQ(peaks[0], peaks[1]);
    EXPECT_LT(peaks[1], std::size_t{128} << 10);
}

TEST(StatusReaderTest, EveryAllocationFailureIsAnErrorAndLeaksNothing) {
    const tLog log = exampleLog();
    std::vector<tSeen> expected;
    {
        tStatusReader reader;
        ASSERT_EQ(reader.openMemory(log.bytes.data(), log.bytes.size()), 0);
        // Without text, since making the messages would add allocations that are not the reader's.
        expected = readAll(reader, false);
    }
    for (const bool fromMemory : {true, false}) {
        SCOPED_TRACE(fromMemory);
        const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
            // A new source for each round, because reading moves its position.
            tChunkedSource source{log.bytes};
            source.chunk = 33;
            tKeelLeakCheck leaks;
            {
                // The reader lives in an inner block, so it is destroyed and has given back its
                // memory before the leak check below.
                tStatusReader reader;
                std::vector<tSeen> seen;
                keelRunFailingAt(n, [&] {
                    const std::int32_t opened =
                        fromMemory ? reader.openMemory(log.bytes.data(), log.bytes.size())
                                   : reader.openFunction(&tChunkedSource::read, &source);
                    // If opening fails, there is nothing to read and `seen` stays empty, which
                    // skips the checks on the failed item.
                    if (opened != 0) {
                        EXPECT_EQ(opened, kKeelStatusOutOfMemory);
                        return;
                    }
                    seen = readAll(reader, false);
                });
                // A failure is an error at the item it hit; reading that item again succeeds.
                // (Nothing seen: the open itself failed, which leaves nothing behind either.)
                if (!seen.empty() && seen != expected) {
                    const tSeen& failed = seen.back();
                    EXPECT_EQ(failed.result, tReadResult::kFailed);
                    // Which of the two codes comes depends on the layer whose allocation failed.
                    EXPECT_TRUE(failed.error == kKeelStatusOutOfMemory ||
                                failed.error == nVELKAN100::kVelkanStatusOutOfMemory)
                        << failed.error;
                    seen.pop_back();
                    // Outside the failing run, so memory is available again. Unlike a source that
                    // failed, an allocation failure is not final: the reader still has the item's
                    // bytes and begins that item anew, and both parts together give the full
                    // reading.
                    const std::vector<tSeen> rest = readAll(reader, false);
                    seen.insert(seen.end(), rest.begin(), rest.end());
                    EXPECT_EQ(seen, expected);
                }
            }
            EXPECT_EQ(leaks.leakedAllocations(), 0);
        });
        // Makes sure that failures really were injected, and at more than a handful of places, for
        // both kinds of source.
        EXPECT_GT(fired, 5u);
    }
}

} // namespace
