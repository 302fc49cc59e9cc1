// The sequence reader: statuses (or objects) read one at a time from a log of them, as a
// program writes them one after the other with tStatus2::writeExternal (or
// iObjectWriter::writeObject). It reads from a file descriptor, a FILE*, a path, a caller's
// read function or bytes in memory, all through the same code, and holds the item being read
// plus a bounded buffer, never the whole input: a log of 10^7 statuses costs what its largest
// status costs.
//
// Each item is first framed from its headers alone (lengths, location flag, object markers),
// which tells how many bytes it spans before anything is allocated; an item larger than the
// cap is refused there, at the first header that makes it larger, however much of it has
// arrived. The bytes of a complete item are then read by the library itself
// (tStatus2::readExternal over a tMemoryObjectReader of just those bytes), with the same
// untrusting rules as any stream: what docs/object-stream.md says a read may cost holds per
// item.
//
//   tStatusReader reader;
//   if (reader.openPath("driver.log") != 0) { ... }
//   while (reader.next() == tReadResult::kItem) {
//       use(reader.offset(), reader.status());
//   }
//   // kEnd: the log ended after a whole status; kIncomplete: it ends inside one (a log that is
//   // being written: call next() again later); otherwise reader.error() says why it stopped.
//
// Nothing throws. A reader is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "braxen/format/formatExport.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanObject.h"

namespace nBRAXENFORMAT100 {

// The reader's own codes (all errors).
// The item at offset() is larger than the reader's cap (setMaxItemSize).
inline constexpr std::int32_t kStatusReaderItemTooLarge = -51320;
// The source failed: a read error of the descriptor, FILE* or read function.
inline constexpr std::int32_t kStatusReaderSourceFailed = -51321;
// The path could not be opened.
inline constexpr std::int32_t kStatusReaderCannotOpen = -51322;
// next() on a reader with no source.
inline constexpr std::int32_t kStatusReaderNotOpen = -51323;

// The largest item a reader accepts unless told otherwise: 16 MiB.
inline constexpr std::size_t kStatusReaderDefaultMaxItemSize = std::size_t{16} << 20;

// What next() found.
enum class tReadResult : std::uint8_t {
    kItem,       // an item was read: offset(), size(), bytes() and status() or object() say it
    kEnd,        // the input ends where an item would begin (an empty input ends at once)
    kIncomplete, // the input ends inside the item at offset(): more may come; next() tries again
    kUnreadable, // the item at offset() is framed soundly but the library refuses it (error()
                 // is its status); bytes() holds it, and next() goes on with the item after it
    kMalformed,  // the bytes at offset() are no item (error() says why); reading stops there
    kTooLarge,   // the item at offset() is larger than the cap (kStatusReaderItemTooLarge);
                 // reading stops there
    kFailed,     // the source failed (error()): reading stops there; or memory ran out
                 // (error() is an out-of-memory code): the item stays, and next() reads it again
};

// What the bytes are: statuses in DRAVIK's form (code i32, location flag u32, and with the flag
// 1 the component, the file, the line and the description object), or objects each a null
// marker or a frame.
enum class tItemForm : std::uint8_t { kStatuses, kObjects };

// A caller's source: fills up to `size` bytes at `buffer` and answers how many it gave, 0 when
// nothing more is there now (the end, or for now: a growing file), or a negative number when
// the source failed.
using tReadFunction = std::ptrdiff_t (*)(void* context, std::uint8_t* buffer,
                                         std::size_t size) noexcept;

namespace nDETAIL {
struct tStatusReaderState;
}

// Reads the statuses (or objects) of one source one at a time, holding one item and a bounded
// buffer. A reader is used by one thread at a time.
class BRAXEN_FORMAT_API tStatusReader {
public:
    // A reader with no source; open one before next().
    tStatusReader() noexcept = default;
    ~tStatusReader();
    // A moved-from reader has no source.
    tStatusReader(tStatusReader&& other) noexcept;
    tStatusReader& operator=(tStatusReader&& other) noexcept;
    tStatusReader(const tStatusReader&) = delete;
    tStatusReader& operator=(const tStatusReader&) = delete;

    // Each opening closes the source before it (a path the reader opened is closed; a
    // descriptor or FILE* of the caller's is left open) and starts at offset 0 of the new one,
    // with the form and cap as they were set. Answers 0, kStatusReaderCannotOpen, or KEEL's
    // out of memory (-50352), and then the reader has no source.
    // A descriptor, read with read() (_read on Windows, which must be in binary mode).
    std::int32_t openDescriptor(int descriptor) noexcept;
    // A FILE*, read with fread (in binary mode on Windows).
    std::int32_t openFile(std::FILE* file) noexcept;
    // A file by its path (UTF-8, on Windows too), opened for reading in binary mode.
    std::int32_t openPath(const char* path) noexcept;
    // A caller's read function and its context, which must outlive the reading.
    std::int32_t openFunction(tReadFunction function, void* context) noexcept;
    // Bytes in memory, which must outlive the reading; they are not copied whole.
    std::int32_t openMemory(const void* bytes, std::size_t size) noexcept;
    // Closes the source and releases the item and the buffer; next() then answers kFailed
    // with kStatusReaderNotOpen.
    void close() noexcept;

    // What the items are; statuses unless set. Takes effect at the next item.
    void setForm(tItemForm form) noexcept;
    tItemForm form() const noexcept;
    // The largest item accepted, in bytes (kStatusReaderDefaultMaxItemSize unless set; 0 restores
    // it).
    void setMaxItemSize(std::size_t bytes) noexcept;
    std::size_t maxItemSize() const noexcept;

    // Reads the next item. After kItem and kUnreadable the reader is ready for the following
    // one; after kEnd and kIncomplete, next() reads on from the source when it has more
    // (kEnd stays kEnd on a source that has ended for good), as it does after kFailed for
    // memory that ran out; after kMalformed, kTooLarge and a failed source it answers the same
    // again, without reading.
    tReadResult next() noexcept;

    // The result of the last next() (kEnd before the first, kFailed with kStatusReaderNotOpen
    // while no source is open).
    tReadResult result() const noexcept;
    // The status code behind kUnreadable, kMalformed, kTooLarge and kFailed: the library's
    // reading status (VELKAN's, DRAVIK's or KEEL's code), or one of the reader's codes; 0
    // otherwise.
    std::int32_t error() const noexcept;
    // The byte offset in the input where the item of the last result begins (for kEnd, the
    // end of the input read so far).
    std::uint64_t offset() const noexcept;
    // The item's size in bytes, for kItem and kUnreadable; 0 otherwise (for kIncomplete,
    // bytesBuffered() says how much of it is there).
    std::uint64_t size() const noexcept;
    // The item's bytes, for kItem and kUnreadable: valid until the next call of next(),
    // close() or an opening; null otherwise.
    const std::uint8_t* bytes() const noexcept;
    // The bytes read from the source that no item has taken yet, and where they are (valid
    // until the next call of next(), close() or an opening): after kIncomplete, kMalformed and
    // kTooLarge, the item's bytes as far as they were read.
    std::size_t bytesBuffered() const noexcept;
    const std::uint8_t* bufferedBytes() const noexcept;

    // For kItem with statuses: the status read. It owns its location and its description, as
    // every tStatus2 does, and is replaced by the next item: a caller that keeps it copies it
    // (tStatus2's copy or _assign, which clones the description). A default status otherwise.
    const nDRAVIK100::tStatus2& status() const noexcept;
    // For kItem with objects: the object read, or null for the null marker. The reader owns it
    // and destroys it through its class at the next call; takeObject hands it over instead,
    // and the caller destroys it through its class (the class's deleteInstance).
    const nVELKAN100::iExternalizable* object() const noexcept;
    nVELKAN100::iExternalizable* takeObject() noexcept;

    // Reads the item's bytes through the library: true unless set to false, when next() only
    // frames each item (kItem with bytes(), a default status and a null object): for a caller
    // that reads the bytes its own way, as the inspector does.
    void setDecode(bool decode) noexcept;

private:
    nDETAIL::tStatusReaderState* _state = nullptr;
    std::size_t _maxItemSize = kStatusReaderDefaultMaxItemSize;
    tItemForm _form = tItemForm::kStatuses;
    bool _decode = true;
};

} // namespace nBRAXENFORMAT100
