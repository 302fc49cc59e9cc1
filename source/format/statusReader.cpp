#include "braxen/format/statusReader.h"

#include <cerrno>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "_openPath.h"
#include "keel/keelMemory.h"
#include "velkan/velkanStream.h"

namespace nBRAXENFORMAT100 {
namespace nDETAIL {

enum class tSourceKind : std::uint8_t { kNone, kDescriptor, kFile, kFunction, kMemory };

// What one item's headers say so far.
enum class tFrame : std::uint8_t { kNeedMore, kWhole, kBad, kTooLarge };

constexpr std::size_t kChunk = std::size_t{64} << 10;

struct tStatusReaderState {
    tSourceKind kind = tSourceKind::kNone;
    int descriptor = -1;
    std::FILE* file = nullptr;
    bool ownsFile = false;
    tReadFunction function = nullptr;
    void* context = nullptr;

    // The unread bytes are data[begin, end); data is the buffer, or the caller's memory.
    const std::uint8_t* data = nullptr;
    std::uint8_t* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t offsetOfBegin = 0; // the input offset of data[begin]
    bool sourceEnded = false;        // the last read gave nothing (or failed)

    tReadResult result = tReadResult::kEnd;
    std::int32_t error = 0;
    std::uint64_t itemOffset = 0;
    std::uint64_t itemSize = 0;
    bool haveBytes = false;
    bool stopped = false; // a result that next() repeats without reading

    nDRAVIK100::tStatus2 status;
    nVELKAN100::iExternalizable* object = nullptr;
};

namespace {

std::uint32_t u32At(const std::uint8_t* p) noexcept {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Whether the bytes up to `need` are there: kTooLarge past the cap, kNeedMore past what has
// arrived, kWhole when they are.
tFrame reach(std::uint64_t need, std::size_t available, std::uint64_t cap) noexcept {
    return need > cap ? tFrame::kTooLarge : need > available ? tFrame::kNeedMore : tFrame::kWhole;
}

// Frames an object from its headers: `at` is where it begins within p[0, available). On
// kNeedMore `need` is the byte count from p that the next header needs; on kWhole it is the
// end of the object.
tFrame frameObject(const std::uint8_t* p, std::size_t available, std::uint64_t cap,
                   std::uint64_t at, std::uint64_t& need, std::int32_t& code) noexcept {
    need = at + 1;
    if (const tFrame frame = reach(need, available, cap); frame != tFrame::kWhole) {
        return frame;
    }
    if (p[at] == 0) {
        return tFrame::kWhole;
    }
    if (p[at] != 1) {
        code = nVELKAN100::kVelkanStatusBadMarker;
        return tFrame::kBad;
    }
    need = at + 5;
    if (const tFrame frame = reach(need, available, cap); frame != tFrame::kWhole) {
        return frame;
    }
    const std::uint32_t nameLength = u32At(p + at + 1);
    if (nameLength > nVELKAN100::tMemoryObjectReader::kMaxClassNameLength) {
        code = nVELKAN100::kVelkanStatusNameTooLong;
        return tFrame::kBad;
    }
    need = at + 5 + nameLength + 4;
    if (const tFrame frame = reach(need, available, cap); frame != tFrame::kWhole) {
        return frame;
    }
    need += u32At(p + need - 4);
    return need > cap ? tFrame::kTooLarge : tFrame::kWhole;
}

// Frames one item at p[0]: kWhole with its size in `need`, kNeedMore with the bytes the next
// header needs, kBad with the reason, or kTooLarge as soon as the headers read so far make it
// larger than `cap`. Each header is read only when the ones before it are there, so the
// outcome does not depend on how many bytes have arrived, only on whether enough have.
tFrame frameItem(const std::uint8_t* p, std::size_t available, std::uint64_t cap, tItemForm form,
                 std::uint64_t& need, std::int32_t& code) noexcept {
    if (form == tItemForm::kObjects) {
        return frameObject(p, available, cap, 0, need, code);
    }
    need = 8;
    if (const tFrame frame = reach(need, available, cap); frame != tFrame::kWhole) {
        return frame;
    }
    const std::uint32_t flag = u32At(p + 4);
    if (flag == 0) {
        return tFrame::kWhole;
    }
    if (flag != 1) {
        code = nDRAVIK100::kDravikStatusBadStream;
        return tFrame::kBad;
    }
    // The component and the file, each a u32 count and its bytes, then the line.
    std::uint64_t at = 8;
    for (int field = 0; field < 2; ++field) {
        need = at + 4;
        if (const tFrame frame = reach(need, available, cap); frame != tFrame::kWhole) {
            return frame;
        }
        need += u32At(p + at);
        if (const tFrame frame = reach(need, available, cap); frame != tFrame::kWhole) {
            return frame;
        }
        at = need;
    }
    need = at + 4;
    if (const tFrame frame = reach(need, available, cap); frame != tFrame::kWhole) {
        return frame;
    }
    return frameObject(p, available, cap, need, need, code);
}

void destroyObject(nVELKAN100::iExternalizable*& object) noexcept {
    if (object != nullptr) {
        std::int32_t status = 0;
        const nVELKAN100::tClass objectClass = object->getClass(status);
        objectClass.deleteInstance(object, status);
        object = nullptr;
    }
}

// Reads from the source into buffer[end, capacity); answers the count, 0 at its end for now,
// or a negative number when it failed.
std::ptrdiff_t readSource(tStatusReaderState& state) noexcept {
    std::uint8_t* const target = state.buffer + state.end;
    const std::size_t room = state.capacity - state.end;
    switch (state.kind) {
    case tSourceKind::kDescriptor:
        for (;;) {
#if defined(_WIN32)
            const int got = _read(state.descriptor, target,
                                  static_cast<unsigned>(room < kChunk * 16 ? room : kChunk * 16));
#else
            const ssize_t got = ::read(state.descriptor, target, room);
#endif
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return got;
        }
    case tSourceKind::kFile: {
        const std::size_t got = std::fread(target, 1, room, state.file);
        if (got == 0) {
            if (std::ferror(state.file) != 0) {
                std::clearerr(state.file);
                return -1;
            }
            // A growing file gives more after the end was seen once.
            std::clearerr(state.file);
        }
        return static_cast<std::ptrdiff_t>(got);
    }
    case tSourceKind::kFunction:
        return state.function(state.context, target, room);
    case tSourceKind::kMemory:
    case tSourceKind::kNone:
        break;
    }
    return 0;
}

// Makes p[begin, begin + need) available, reading as much as the buffer takes each time.
// Answers 0 (available, or the source has no more now: sourceEnded), or the error code.
std::int32_t fill(tStatusReaderState& state, std::uint64_t need) noexcept {
    if (state.kind == tSourceKind::kMemory) {
        state.sourceEnded = true;
        return 0;
    }
    if (state.end - state.begin >= need) {
        return 0;
    }
    // Room for the whole item, in whole chunks; the unread bytes move to the front when the
    // item would not fit behind them.
    const std::size_t wanted = (static_cast<std::size_t>(need) + kChunk - 1) / kChunk * kChunk;
    if (wanted > state.capacity) {
        std::int32_t status = 0;
        auto* grown = static_cast<std::uint8_t*>(_memNewUsingCRT(wanted, 0, &status));
        if (grown == nullptr) {
            return kKeelStatusOutOfMemory;
        }
        if (state.end != state.begin) {
            std::memcpy(grown, state.buffer + state.begin, state.end - state.begin);
        }
        _memDelete(state.buffer);
        state.buffer = grown;
        state.capacity = wanted;
        state.end -= state.begin;
        state.begin = 0;
    } else if (state.capacity - state.begin < need) {
        std::memmove(state.buffer, state.buffer + state.begin, state.end - state.begin);
        state.end -= state.begin;
        state.begin = 0;
    }
    state.data = state.buffer;
    state.sourceEnded = false;
    while (state.end - state.begin < need) {
        const std::ptrdiff_t got = readSource(state);
        if (got < 0) {
            return kStatusReaderSourceFailed;
        }
        if (got == 0) {
            state.sourceEnded = true;
            return 0;
        }
        state.end += static_cast<std::size_t>(got);
    }
    return 0;
}

tReadResult stop(tStatusReaderState& state, tReadResult result, std::int32_t code,
                 bool repeat) noexcept {
    state.result = result;
    state.error = code;
    state.stopped = repeat;
    return result;
}

// Reads the item's bytes through the library into the state's status or object.
std::int32_t decode(tStatusReaderState& state, const std::uint8_t* bytes, std::size_t size,
                    tItemForm form) noexcept {
    nVELKAN100::tMemoryObjectReader reader(bytes, size);
    std::int32_t status = 0;
    if (form == tItemForm::kStatuses) {
        state.status.readExternal(reader, status);
    } else {
        state.object = reader.readObject(status);
    }
    if (status >= 0 && reader.position() != size) {
        destroyObject(state.object);
        state.status.clear();
        status = nVELKAN100::kVelkanStatusFrameMismatch;
    }
    return status < 0 ? status : 0;
}

bool outOfMemory(std::int32_t code) noexcept {
    return code == kKeelStatusOutOfMemory || code == nVELKAN100::kVelkanStatusOutOfMemory;
}

void closeSource(tStatusReaderState& state) noexcept {
    if (state.ownsFile && state.file != nullptr) {
        std::fclose(state.file);
    }
    state.kind = tSourceKind::kNone;
    state.file = nullptr;
    state.ownsFile = false;
    state.descriptor = -1;
    state.function = nullptr;
    state.context = nullptr;
}

void release(tStatusReaderState*& state) noexcept {
    if (state != nullptr) {
        closeSource(*state);
        destroyObject(state->object);
        _memDelete(state->buffer);
        state->~tStatusReaderState();
        _memDelete(state);
        state = nullptr;
    }
}

} // namespace
} // namespace nDETAIL

using nDETAIL::tSourceKind;
using nDETAIL::tStatusReaderState;

tStatusReader::~tStatusReader() {
    nDETAIL::release(_state);
}

tStatusReader::tStatusReader(tStatusReader&& other) noexcept
    : _state(other._state), _maxItemSize(other._maxItemSize), _form(other._form),
      _decode(other._decode) {
    other._state = nullptr;
}

tStatusReader& tStatusReader::operator=(tStatusReader&& other) noexcept {
    if (this != &other) {
        nDETAIL::release(_state);
        _state = other._state;
        _maxItemSize = other._maxItemSize;
        _form = other._form;
        _decode = other._decode;
        other._state = nullptr;
    }
    return *this;
}

namespace {

// A fresh state for a new source, the old one's buffer kept for reuse; null without memory.
tStatusReaderState* startState(tStatusReaderState*& state) noexcept {
    if (state == nullptr) {
        std::int32_t status = 0;
        void* memory = _memNewUsingCRT(sizeof(tStatusReaderState), 0, &status);
        if (memory == nullptr) {
            return nullptr;
        }
        state = new (memory) tStatusReaderState();
        return state;
    }
    nDETAIL::closeSource(*state);
    nDETAIL::destroyObject(state->object);
    state->status.clear();
    std::uint8_t* const buffer = state->buffer;
    const std::size_t capacity = state->capacity;
    *state = tStatusReaderState();
    state->buffer = buffer;
    state->capacity = capacity;
    return state;
}

} // namespace

namespace {

// The steps of every open: a fresh state (the old buffer kept), then the source if it is given.
template <class Set>
std::int32_t openSource(tStatusReaderState*& held, bool given, Set&& set) noexcept {
    tStatusReaderState* const state = startState(held);
    if (state == nullptr) {
        return kKeelStatusOutOfMemory;
    }
    return given ? set(*state) : kStatusReaderCannotOpen;
}

} // namespace

std::int32_t tStatusReader::openDescriptor(int descriptor) noexcept {
    return openSource(_state, descriptor >= 0, [&](tStatusReaderState& state) {
        state.kind = tSourceKind::kDescriptor;
        state.descriptor = descriptor;
        return 0;
    });
}

std::int32_t tStatusReader::openFile(std::FILE* file) noexcept {
    return openSource(_state, file != nullptr, [&](tStatusReaderState& state) {
        state.kind = tSourceKind::kFile;
        state.file = file;
        return 0;
    });
}

std::int32_t tStatusReader::openPath(const char* path) noexcept {
    return openSource(_state, path != nullptr, [&](tStatusReaderState& state) {
        std::FILE* file = nBRAXEN100::nDETAIL::openUtf8Path(path, "rb");
        if (file == nullptr) {
            return kStatusReaderCannotOpen;
        }
        state.kind = tSourceKind::kFile;
        state.file = file;
        state.ownsFile = true;
        return 0;
    });
}

std::int32_t tStatusReader::openFunction(tReadFunction function, void* context) noexcept {
    return openSource(_state, function != nullptr, [&](tStatusReaderState& state) {
        state.kind = tSourceKind::kFunction;
        state.function = function;
        state.context = context;
        return 0;
    });
}

std::int32_t tStatusReader::openMemory(const void* bytes, std::size_t size) noexcept {
    return openSource(_state, bytes != nullptr || size == 0, [&](tStatusReaderState& state) {
        state.kind = tSourceKind::kMemory;
        state.data = static_cast<const std::uint8_t*>(bytes);
        state.end = size;
        state.sourceEnded = true;
        return 0;
    });
}

void tStatusReader::close() noexcept {
    nDETAIL::release(_state);
}

void tStatusReader::setForm(tItemForm form) noexcept {
    _form = form;
}

tItemForm tStatusReader::form() const noexcept {
    return _form;
}

void tStatusReader::setMaxItemSize(std::size_t bytes) noexcept {
    // Beyond half the address space no buffer could hold the item.
    constexpr std::size_t kLargest = static_cast<std::size_t>(-1) / 2;
    _maxItemSize = bytes == 0         ? kStatusReaderDefaultMaxItemSize
                   : bytes < kLargest ? bytes
                                      : kLargest;
}

std::size_t tStatusReader::maxItemSize() const noexcept {
    return _maxItemSize;
}

void tStatusReader::setDecode(bool decode) noexcept {
    _decode = decode;
}

tReadResult tStatusReader::next() noexcept {
    using nDETAIL::tFrame;
    tStatusReaderState* const state = _state;
    if (state == nullptr || state->kind == tSourceKind::kNone) {
        return state != nullptr
                   ? nDETAIL::stop(*state, tReadResult::kFailed, kStatusReaderNotOpen, true)
                   : tReadResult::kFailed;
    }
    if (state->stopped) {
        return state->result;
    }
    // The item before this one, if it was taken, leaves the buffer now.
    if (state->haveBytes) {
        state->begin += static_cast<std::size_t>(state->itemSize);
        state->offsetOfBegin += state->itemSize;
        state->haveBytes = false;
    }
    nDETAIL::destroyObject(state->object);
    state->status.clear();
    state->itemOffset = state->offsetOfBegin;
    state->itemSize = 0;

    std::uint64_t need = 0;
    std::int32_t code = 0;
    tFrame frame;
    for (;;) {
        const std::size_t available = state->end - state->begin;
        const std::uint8_t* const item = state->data + state->begin;
        // Nothing buffered waits for one byte, whatever the cap: an empty input is an end.
        if (available == 0) {
            frame = tFrame::kNeedMore;
            need = 1;
        } else {
            frame = nDETAIL::frameItem(item, available, _maxItemSize, _form, need, code);
        }
        if (frame == tFrame::kBad) {
            return nDETAIL::stop(*state, tReadResult::kMalformed, code, true);
        }
        if (frame == tFrame::kTooLarge) {
            return nDETAIL::stop(*state, tReadResult::kTooLarge, kStatusReaderItemTooLarge, true);
        }
        if (frame == tFrame::kWhole && need <= available) {
            break;
        }
        const std::int32_t filled = nDETAIL::fill(*state, need);
        if (filled != 0) {
            // Out of memory for the buffer may pass; a source that failed is done.
            return nDETAIL::stop(*state, tReadResult::kFailed, filled,
                                 filled == kStatusReaderSourceFailed);
        }
        if (state->end - state->begin < need) {
            if (state->end == state->begin) {
                return nDETAIL::stop(*state, tReadResult::kEnd, 0, false);
            }
            return nDETAIL::stop(*state, tReadResult::kIncomplete, 0, false);
        }
    }

    state->itemSize = need;
    const std::uint8_t* const item = state->data + state->begin;
    const std::int32_t read =
        _decode ? nDETAIL::decode(*state, item, static_cast<std::size_t>(need), _form) : 0;
    if (nDETAIL::outOfMemory(read)) {
        // The item stays in the buffer: the next call reads it again.
        state->itemSize = 0;
        return nDETAIL::stop(*state, tReadResult::kFailed, read, false);
    }
    state->haveBytes = true;
    return nDETAIL::stop(*state, read == 0 ? tReadResult::kItem : tReadResult::kUnreadable, read,
                         false);
}

tReadResult tStatusReader::result() const noexcept {
    return _state != nullptr ? _state->result : tReadResult::kFailed;
}

std::int32_t tStatusReader::error() const noexcept {
    return _state != nullptr ? _state->error : kStatusReaderNotOpen;
}

std::uint64_t tStatusReader::offset() const noexcept {
    return _state != nullptr ? _state->itemOffset : 0;
}

std::uint64_t tStatusReader::size() const noexcept {
    return _state != nullptr ? _state->itemSize : 0;
}

const std::uint8_t* tStatusReader::bytes() const noexcept {
    return _state != nullptr && _state->haveBytes ? _state->data + _state->begin : nullptr;
}

std::size_t tStatusReader::bytesBuffered() const noexcept {
    if (_state == nullptr) {
        return 0;
    }
    const std::size_t taken = _state->haveBytes ? static_cast<std::size_t>(_state->itemSize) : 0;
    return _state->end - _state->begin - taken;
}

const std::uint8_t* tStatusReader::bufferedBytes() const noexcept {
    if (_state == nullptr || _state->data == nullptr) {
        return nullptr;
    }
    const std::size_t taken = _state->haveBytes ? static_cast<std::size_t>(_state->itemSize) : 0;
    return _state->data + _state->begin + taken;
}

const nDRAVIK100::tStatus2& tStatusReader::status() const noexcept {
    static const nDRAVIK100::tStatus2 none;
    return _state != nullptr ? _state->status : none;
}

const nVELKAN100::iExternalizable* tStatusReader::object() const noexcept {
    return _state != nullptr ? _state->object : nullptr;
}

nVELKAN100::iExternalizable* tStatusReader::takeObject() noexcept {
    if (_state == nullptr) {
        return nullptr;
    }
    nVELKAN100::iExternalizable* const object = _state->object;
    _state->object = nullptr;
    return object;
}

} // namespace nBRAXENFORMAT100
