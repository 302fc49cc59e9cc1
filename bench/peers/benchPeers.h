// Peers whose cost includes a call into a shared library, as every setter of a library is
// reached: this library is built with the same flags as libbraxenu.so and called through the
// PLT, so neither side keeps anything in registers from one value to the next.
#pragma once

#include <cstdint>
#include <vector>

#if defined(_WIN32)
#if defined(BRAXEN_BENCH_PEERS_BUILDING)
#define BRAXEN_BENCH_PEERS_API __declspec(dllexport)
#else
#define BRAXEN_BENCH_PEERS_API __declspec(dllimport)
#endif
#else
#define BRAXEN_BENCH_PEERS_API __attribute__((visibility("default")))
#endif

namespace nBENCHPEERS {

// What a scalar setter stores: a control element beside the value.
struct tElement {
    std::int32_t usage;
    std::int32_t dataType;
    std::uint32_t count;
};

struct tTwoVectors {
    std::vector<tElement> elements;
    std::vector<std::int32_t> values;
};

// The two push_backs of a scalar setter.
BRAXEN_BENCH_PEERS_API void pushBoth(tTwoVectors& target, std::int32_t usage, std::int32_t value);

// A std::vector of one value, made and destroyed behind a call; answers its one value so the
// work cannot be dropped.
BRAXEN_BENCH_PEERS_API std::int32_t vectorOfOne(std::int32_t value);

// What one scalar setter stores, in two std::vectors made and destroyed behind a call (two
// allocations, as the description's control elements and values take); answers the value.
BRAXEN_BENCH_PEERS_API std::int32_t twoVectorsOfOne(std::int32_t usage, std::int32_t value);

} // namespace nBENCHPEERS
