// The stream steps the descriptions share: a vector written as its count and its elements,
// and read back without trusting the count.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "braxen/stl/vector.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {

// Writes a vector as its element count (writeU32) followed by each element through writeOne.
template <class Value, class WriteOne>
void writeCounted(nVELKAN100::iObjectWriter& writer, const nSTL::vector<Value>& values,
                  std::int32_t& status, WriteOne&& writeOne) {
    writer.writeU32(static_cast<std::uint32_t>(values.size()), status);
    for (const Value& value : values) {
        writeOne(value);
    }
}

// The capacity a container filled from a stream needs before its next element, when the
// stream announced `announced` more elements (that one included): its capacity while it has
// room; otherwise room for `step` more or as many as it already holds, whichever is larger,
// but never more than announced. So a forged count costs no more memory than the stream
// really delivers.
constexpr std::size_t readAheadCapacity(std::size_t size, std::size_t capacity,
                                        std::size_t announced, std::size_t step) {
    return size < capacity ? capacity : size + std::min(announced, std::max(step, size));
}

// Appends a value read from a stream that announced `announced` more values (this one
// included), reserving ahead by the rule above with a step of the broker's read-ahead, which
// keeps the read within nVELKAN100::readPeakBound.
template <class Value>
bool appendAnnounced(nSTL::vector<Value>& values, Value&& value, std::size_t announced) {
    constexpr std::size_t step =
        std::max<std::size_t>(1, nVELKAN100::kReadAheadBytes / sizeof(Value));
    return values.reserve(readAheadCapacity(values.size(), values.capacity(), announced, step)) &&
           values.push_back(std::move(value));
}

// Reads a vector written by writeCounted: its count (readU32), then each element through
// readOne, replacing the vector's contents. The count is not trusted: the vector grows as the
// elements arrive, and the loop ends as soon as the status is negative. After an allocation
// failure (the vector's failure record is set) the remaining elements are still read, so that
// the fields after them stay in place, but no more are stored.
template <class Value, class ReadOne>
void readCounted(nVELKAN100::iObjectReader& reader, nSTL::vector<Value>& values,
                 std::int32_t& status, ReadOne&& readOne) {
    const std::uint32_t count = reader.readU32(status);
    values.clear();
    bool storing = true;
    for (std::uint32_t i = 0; i < count && status >= 0; ++i) {
        Value value = readOne();
        if (status >= 0 && storing) {
            storing = appendAnnounced(values, std::move(value), count - i);
        }
    }
}

} // namespace nBRAXEN100
