// The part that the tests' builders of hand-made stream bytes share: unsigned integers in the
// encoding's little-endian form, appended to the bytes built so far. A builder derives from
// tLittleEndianBytes<itself>, so that its own calls and these chain alike.
#pragma once

#include <cstdint>
#include <vector>

namespace nTESTBYTES {

template <class Builder> class tLittleEndianBytes {
public:
    Builder& u8(std::uint8_t value) { return little(value, 1); }
    Builder& u16(std::uint16_t value) { return little(value, 2); }
    Builder& u32(std::uint32_t value) { return little(value, 4); }
    Builder& u64(std::uint64_t value) { return little(value, 8); }

protected:
    std::vector<std::uint8_t> _bytes;

private:
    Builder& little(std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            _bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
        return static_cast<Builder&>(*this);
    }
};

} // namespace nTESTBYTES
