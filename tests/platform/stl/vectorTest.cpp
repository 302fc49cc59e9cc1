// nSTL::vector: every operation under an allocation failure at each of its allocation points,
// the element hook for elements with a failure record, overflowing sizes, growth, and the
// operations without allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <list>
#include <new>
#include <string>
#include <vector>

#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "keel/keelMemory.h"
#include "keel/keelTesting.h"

namespace {

using nSTL::vector;
using nSTL::wstring;

// A trivially copyable record, like the library's control elements.
struct tUsage {
    std::int32_t usage = 0;
    std::int32_t dataType = 0;
    std::uint32_t count = 0;
    tUsage() noexcept = default;
    // Gives emplace_back a three-argument constructor to call, so the element can be built from
    // separate numbers rather than from a finished record.
    tUsage(std::int32_t u, std::int32_t d, std::uint32_t c) noexcept
        : usage(u), dataType(d), count(c) {}
    friend bool operator==(const tUsage&, const tUsage&) = default;
};

// A struct holding a string, which takes part in the element hook through failed().
struct tNamedValue {
    std::int32_t id = 0;
    wstring name;
    tNamedValue() noexcept = default;
    // Nothing is thrown when the text cannot be stored: the constructor is noexcept, and the
    // failure stays in the record of name, where failed() finds it.
    tNamedValue(std::int32_t i, const char16_t* text) noexcept : id(i), name(text) {}
    // The struct keeps no record of its own. Another member that can fail would have to be added
    // to this answer, or the vector would accept a half-copied element.
    bool failed() const noexcept { return name.failed(); }
    friend bool operator==(const tNamedValue&, const tNamedValue&) = default;
};

// A class whose copy may throw: it owns a block of KEEL memory and throws std::bad_alloc
// when it cannot get one, so the container meets a throwing element copy.
class tBlob {
public:
    tBlob() noexcept = default;
    // If obtain() throws, the object was never constructed, so its destructor does not run and
    // there is nothing to free.
    explicit tBlob(std::int32_t value) : _value(value), _block(obtain()) {}
    // A copy takes the value and a block of its own. Sharing the block would free it twice.
    tBlob(const tBlob& other) : _value(other._value), _block(obtain()) {}
    // Moving allocates nothing and cannot throw. The source keeps its value but gives up the
    // block, so its destructor has nothing left to release.
    tBlob(tBlob&& other) noexcept : _value(other._value), _block(other._block) {
        other._block = nullptr;
    }
    tBlob& operator=(const tBlob& other) {
        // The allocation happens here, before *this is touched, so a throw leaves the target as it
        // was. The old block then leaves with copy, after the swap in the move assignment.
        tBlob copy(other);
        return *this = std::move(copy);
    }
    tBlob& operator=(tBlob&& other) noexcept {
        // Swapping frees nothing here: the old block passes to other and goes when other is
        // destroyed. Assigning an object to itself is harmless for the same reason.
        std::swap(_value, other._value);
        std::swap(_block, other._block);
        return *this;
    }
    ~tBlob() { _memDelete(_block); }
    // Blocks are left out of the comparison because every copy has a different one; comparing them
    // would make a copy unequal to its source.
    friend bool operator==(const tBlob& a, const tBlob& b) { return a._value == b._value; }

private:
    static void* obtain() {
        // The block comes from KEEL so that injected failures can hit it and the leak check can
        // count it. KEEL reports failure with null, which becomes an exception below.
        void* block = _memNewUsingCRT(24, 0, nullptr);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return block;
    }
    std::int32_t _value = -1;
    void* _block = nullptr;
};

// A text long enough to live on the heap, distinct for each index.
std::u16string longText(int index) {
    std::u16string text = u"an element text that does not fit in place #";
    // The two letters encode the index: 27 gives 'B' (27 % 26 = 1) and 'b' (27 / 26 = 1). The
    // index must not be negative; sample() sends those to the default value instead.
    text += static_cast<char16_t>(u'A' + index % 26);
    text += static_cast<char16_t>(u'a' + index / 26);
    return text;
}

// sample<T>(i): the i-th distinct value of T; a negative index is the default value.
template <class T> T sample(int index);
template <> std::int32_t sample(int index) {
    // The offset keeps index 0 apart from the default: sample(0) is 1000, while sample(-1) is 0.
    return index < 0 ? 0 : 1000 + index;
}
template <> tUsage sample(int index) {
    // Index 0 still differs from the default, because dataType is 100 there and 0 in a default
    // record.
    return index < 0 ? tUsage{} : tUsage{index, index + 100, static_cast<std::uint32_t>(index)};
}
template <> wstring sample(int index) {
    return index < 0 ? wstring() : wstring(std::u16string_view(longText(index)));
}
template <> tNamedValue sample(int index) {
    return index < 0 ? tNamedValue() : tNamedValue(index, longText(index).c_str());
}
template <> tBlob sample(int index) {
    // A default tBlob has the value -1 and no block, so it equals none of the samples with an
    // index from 0 up.
    return index < 0 ? tBlob() : tBlob(index);
}

// emplace(v, i): emplace_back from the raw arguments of sample<T>(i).
bool emplace(vector<std::int32_t>& v, int index) {
    // Must give the same value as sample<std::int32_t>(index), since expectContent compares the
    // result with that sample. The other overloads are tied to their sample in the same way.
    return v.emplace_back(1000 + index);
}
bool emplace(vector<tUsage>& v, int index) {
    return v.emplace_back(index, index + 100, static_cast<std::uint32_t>(index));
}
bool emplace(vector<wstring>& v, int index) {
    // The pointer stays valid during the call because the temporary text lives until the end of
    // the full expression.
    return v.emplace_back(longText(index).c_str());
}
bool emplace(vector<tNamedValue>& v, int index) {
    return v.emplace_back(index, longText(index).c_str());
}
bool emplace(vector<tBlob>& v, int index) {
    return v.emplace_back(index);
}

template <class T> vector<T> samples(std::initializer_list<int> indices) {
    vector<T> v;
    for (int index : indices) {
        // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that
        // return void.
        EXPECT_TRUE(v.push_back(sample<T>(index)));
    }
    return v;
}

// Compares by building every expected sample anew. That allocates for the string types and tBlob,
// so call it when no failure is armed.
template <class T> void expectContent(const vector<T>& v, const std::vector<int>& indices) {
    // Stops before the loop when the sizes differ, which keeps v[i] in range. It leaves this
    // function only; the calling test goes on.
    ASSERT_EQ(v.size(), indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        EXPECT_TRUE(v[i] == sample<T>(indices[i])) << "element " << i;
    }
}

// The objects an operation works on, built before the failure is armed.
template <class T> struct tScene {
    // The four objects use separate index ranges (0 to 2, 10 to 13, 20, 30 to 31), so a wrong
    // element shows where it came from. With three elements, the target lies between longer and
    // shorter in size.
    vector<T> target;
    vector<T> longer = samples<T>({10, 11, 12, 13});
    vector<T> shorter = samples<T>({30, 31});
    T spare = sample<T>(20);

    explicit tScene(bool roomy) {
        // A tight target must grow for every addition; a roomy one has the storage already.
        if (roomy) {
            EXPECT_TRUE(target.reserve(16));
        }
        // Appending to an empty vector without storage must take exactly three slots, as the next
        // check demands. With spare room left over, the tight cases would not grow and would test
        // the same path as the roomy ones.
        EXPECT_TRUE(target.append(samples<T>({0, 1, 2})));
        EXPECT_EQ(target.capacity(), roomy ? 16u : 3u);
    }
};

template <class T> struct tOperation {
    const char* name;
    // Answers whether the operation succeeded. The test compares this with the target's failure
    // record and with whether a failure was injected.
    bool (*run)(tScene<T>&);
    // Sample indices of the target's content after success, where -1 stands for a default element.
    std::vector<int> expected;
    bool growsTightTarget; // needs memory whatever T is when the target has no spare room
};

// The cases whose argument lies in the target itself matter most when it is tight: growth replaces
// the storage the argument points into, so the values must be read before the old elements are
// moved away or destroyed. A roomy target of 16 slots holds every result here, the longest having
// seven elements; only reserve(64) still needs new storage there.
template <class T> std::vector<tOperation<T>> operations() {
    return {
        {"push_back copy",
         [](tScene<T>& s) { return s.target.push_back(s.longer[0]); },
         {0, 1, 2, 10},
         true},
        {"push_back move",
         [](tScene<T>& s) { return s.target.push_back(std::move(s.spare)); },
         {0, 1, 2, 20},
         true},
        {"emplace_back", [](tScene<T>& s) { return emplace(s.target, 21); }, {0, 1, 2, 21}, true},
        {"push_back own element",
         [](tScene<T>& s) { return s.target.push_back(s.target[1]); },
         {0, 1, 2, 1},
         true},
        {"append vector",
         [](tScene<T>& s) { return s.target.append(s.longer); },
         {0, 1, 2, 10, 11, 12, 13},
         true},
        {"append pointer range",
         [](tScene<T>& s) { return s.target.append(s.longer.data() + 1, 2); },
         {0, 1, 2, 11, 12},
         true},
        {"append iterator range",
         [](tScene<T>& s) { return s.target.append(s.longer.begin() + 2, s.longer.end()); },
         {0, 1, 2, 12, 13},
         true},
        {"append itself",
         [](tScene<T>& s) { return s.target.append(s.target); },
         {0, 1, 2, 0, 1, 2},
         true},
        {"append own pointer range",
         [](tScene<T>& s) { return s.target.append(s.target.data() + 1, 2); },
         {0, 1, 2, 1, 2},
         true},
        {"append own iterator range",
         [](tScene<T>& s) { return s.target.append(s.target.begin(), s.target.begin() + 2); },
         {0, 1, 2, 0, 1},
         true},
        {"resize longer with copies",
         [](tScene<T>& s) { return s.target.resize(5, s.spare); },
         {0, 1, 2, 20, 20},
         true},
        {"resize longer with own element",
         [](tScene<T>& s) { return s.target.resize(5, s.target[0]); },
         {0, 1, 2, 0, 0},
         true},
        {"resize longer with defaults",
         [](tScene<T>& s) { return s.target.resize(5); },
         {0, 1, 2, -1, -1},
         true},
        {"resize shorter", [](tScene<T>& s) { return s.target.resize(1); }, {0}, false},
        {"reserve", [](tScene<T>& s) { return s.target.reserve(64); }, {0, 1, 2}, true},
        {"assign copies",
         [](tScene<T>& s) { return s.target.assign(2, s.longer[3]); },
         {13, 13},
         true},
        {"copy assignment from longer",
         [](tScene<T>& s) {
             // The assignment gives no bool that could be returned, so success is read from the
             // failure record, which is clear when the scene has just been built.
             s.target = s.longer;
             return !s.target.failed();
         },
         {10, 11, 12, 13},
         true},
        {"copy assignment from shorter",
         [](tScene<T>& s) {
             // Two elements fit into the three slots of a tight target, so integers need no memory
             // here. Strings and tBlob may still allocate for their own copies, which is why the
             // flag is false rather than a promise of no allocation.
             s.target = s.shorter;
             return !s.target.failed();
         },
         {30, 31},
         false},
    };
}

template <class T> class VectorFailureTest : public ::testing::Test {};

class tElementNames {
public:
    // gtest calls this for the name of each type in the list. The last branch takes whatever is
    // left, so a type added to tElementTypes needs its own branch or it will appear as
    // ThrowingCopy.
    template <class T> static std::string GetName(int) {
        if constexpr (std::is_same_v<T, std::int32_t>) {
            return "int32";
        } else if constexpr (std::is_same_v<T, tUsage>) {
            return "TrivialStruct";
        } else if constexpr (std::is_same_v<T, wstring>) {
            return "wstring";
        } else if constexpr (std::is_same_v<T, tNamedValue>) {
            return "StructWithString";
        } else {
            return "ThrowingCopy";
        }
    }
};

using tElementTypes = ::testing::Types<std::int32_t, tUsage, wstring, tNamedValue, tBlob>;
TYPED_TEST_SUITE(VectorFailureTest, tElementTypes, tElementNames);

// Each operation, from a tight and from a roomy target, with each of its allocations failing
// in turn: it either completes with the expected content and a clear record, or leaves the
// content as it was and sets the record; the sources stay as they were; nothing leaks.
TYPED_TEST(VectorFailureTest, EveryAllocationPointLeavesContentOrCompletes) {
    using T = TypeParam;
    for (const tOperation<T>& operation : operations<T>()) {
        for (bool roomy : {false, true}) {
            SCOPED_TRACE(std::string(operation.name) +
                         (roomy ? ", roomy target" : ", tight target"));
            const std::uint64_t points = keelSweepAllocationFailures([&](std::uint64_t n) {
                SCOPED_TRACE("failing allocation " + std::to_string(n));
                // Starts before the scene is built and is read after the inner block has destroyed
                // it, so whatever the scene still holds at that point counts as a leak.
                tKeelLeakCheck leaks;
                {
                    // A new scene for every failing allocation, because a run changes the target
                    // and may move spare away.
                    tScene<T> scene(roomy);
                    const std::uint64_t injectedBefore = keelInjectedFailures();
                    const bool done = keelRunFailingAt(n, [&] { return operation.run(scene); });
                    // Tells whether the run got as far as allocation n. When n lies beyond the
                    // last allocation nothing is injected, and the operation has to complete.
                    const bool fired = keelInjectedFailures() != injectedBefore;
                    // The return value, the failure record and the injected failure must agree in
                    // both directions: a failure that is swallowed breaks the test, and so does
                    // one reported without cause.
                    EXPECT_EQ(done, !fired);
                    EXPECT_EQ(scene.target.failed(), fired);
                    if (fired) {
                        expectContent(scene.target, {0, 1, 2});
                    } else {
                        expectContent(scene.target, operation.expected);
                    }
                    // Copying must not disturb the sources, even when it stops halfway. spare is
                    // not checked, since the move case is allowed to empty it.
                    expectContent(scene.longer, {10, 11, 12, 13});
                    expectContent(scene.shorter, {30, 31});
                }
                EXPECT_EQ(leaks.leakedAllocations(), 0);
                EXPECT_EQ(leaks.leakedBytes(), 0);
            });
            // Guards against a sweep that tests nothing: a tight target that has to grow must show
            // at least one allocation to fail.
            if (operation.growsTightTarget && !roomy) {
                EXPECT_GT(points, 0u);
            }
        }
    }
}

// Copy construction and construction from a list, with each allocation failing in turn: the
// new vector holds the whole copy with a clear record, or is empty with its record set.
TYPED_TEST(VectorFailureTest, ConstructionCopiesAllOrNothing) {
    using T = TypeParam;
    struct tConstruction {
        const char* name;
        // Both constructions share one signature so that one loop can run them; each ignores the
        // argument it does not need.
        vector<T> (*make)(const vector<T>& source, std::initializer_list<T> list);
    };
    const tConstruction constructions[] = {
        {"copy construction",
         [](const vector<T>& source, std::initializer_list<T>) { return vector<T>(source); }},
        {"list construction",
         [](const vector<T>&, std::initializer_list<T> list) { return vector<T>(list); }},
    };
    for (const tConstruction& construction : constructions) {
        SCOPED_TRACE(construction.name);
        const std::uint64_t points = keelSweepAllocationFailures([&](std::uint64_t n) {
            tKeelLeakCheck leaks;
            {
                const vector<T> source = samples<T>({10, 11, 12, 13});
                // The list's elements are built here, before a failure is armed, and live as long
                // as list does. The sweep therefore hits the vector's own copying, not the making
                // of the samples.
                const std::initializer_list<T> list = {sample<T>(10), sample<T>(11), sample<T>(12),
                                                       sample<T>(13)};
                const std::uint64_t injectedBefore = keelInjectedFailures();
                const vector<T> made =
                    keelRunFailingAt(n, [&] { return construction.make(source, list); });
                const bool fired = keelInjectedFailures() != injectedBefore;
                // A constructor returns no status, so the record is the sole sign of failure. It
                // has to survive the way out through the lambda and keelRunFailingAt.
                EXPECT_EQ(made.failed(), fired);
                if (fired) {
                    EXPECT_TRUE(made.empty());
                } else {
                    expectContent(made, {10, 11, 12, 13});
                }
                expectContent(source, {10, 11, 12, 13});
            }
            EXPECT_EQ(leaks.leakedAllocations(), 0);
        });
        // Four elements in a new vector need storage whatever T is, so both constructions must
        // have a point of failure.
        EXPECT_GT(points, 0u);
    }
}

// A copy of a vector with spare room owns the storage its capacity names: the KEEL bytes the
// copy obtains are its capacity's slots plus what the element copies hold themselves, the
// room it names is filled without new storage, and the next addition grows it.
TYPED_TEST(VectorFailureTest, ACopyOwnsTheCapacityItReports) {
    using T = TypeParam;
    struct tCopy {
        const char* name;
        vector<T> (*make)(const vector<T>& source);
    };
    const tCopy copies[] = {
        {"copy construction", [](const vector<T>& source) { return vector<T>(source); }},
        {"copy assignment to an empty vector",
         [](const vector<T>& source) {
             vector<T> copy;
             copy = source;
             return copy;
         }},
    };
    for (const tCopy& c : copies) {
        SCOPED_TRACE(c.name);
        tKeelLeakCheck leaks;
        {
            vector<T> source;
            ASSERT_TRUE(source.reserve(16));
            ASSERT_TRUE(source.append(samples<T>({0, 1, 2})));
            // The heap of the element copies alone: a std::vector's own storage is not KEEL's.
            std::size_t before = keelLiveBytes();
            const std::vector<T> elementsAlone(source.begin(), source.end());
            const std::size_t elementBytes = keelLiveBytes() - before;

            before = keelLiveBytes();
            vector<T> copy = c.make(source);
            const std::size_t copyBytes = keelLiveBytes() - before;
            ASSERT_FALSE(copy.failed());
            expectContent(copy, {0, 1, 2});
            ASSERT_GE(copy.capacity(), copy.size());
            EXPECT_EQ(copyBytes, copy.capacity() * sizeof(T) + elementBytes);

            const std::size_t capacity = copy.capacity();
            const T* storage = copy.data();
            std::vector<int> expected = {0, 1, 2};
            while (copy.size() < capacity) {
                const int index = static_cast<int>(copy.size()) + 10;
                ASSERT_TRUE(copy.push_back(sample<T>(index)));
                expected.push_back(index);
            }
            EXPECT_EQ(copy.data(), storage);
            ASSERT_TRUE(copy.push_back(sample<T>(40)));
            expected.push_back(40);
            EXPECT_GT(copy.capacity(), capacity);
            expectContent(copy, expected);
            EXPECT_FALSE(copy.failed());
            expectContent(source, {0, 1, 2});
            EXPECT_EQ(source.capacity(), 16u);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
        EXPECT_EQ(leaks.leakedBytes(), 0);
    }
}

// A size whose byte count would overflow fails with the record set, before any allocation
// and without the halt service, which is the strings' matter.
TEST(VectorLengthTest, OverflowingSizesFailWithoutAllocating) {
    struct tCase {
        const char* name;
        bool (*run)(vector<std::uint64_t>&);
    };
    // The last two cases pass a wrong total rather than a plain wrong size. With 64-bit sizes, 3 +
    // (2^64 - 1) wraps to 2, which a check of the sum alone would accept. A count of max_size() is
    // allowed by itself and becomes too large only with the three elements already there.
    const tCase cases[] = {
        {"reserve above max_size",
         [](vector<std::uint64_t>& v) { return v.reserve(v.max_size() + 1); }},
        {"reserve of all addresses",
         [](vector<std::uint64_t>& v) { return v.reserve(~std::size_t{0}); }},
        {"resize above max_size",
         [](vector<std::uint64_t>& v) { return v.resize(v.max_size() + 1); }},
        {"resize with copies above max_size",
         [](vector<std::uint64_t>& v) { return v.resize(v.max_size() + 1, 7); }},
        {"assign above max_size",
         [](vector<std::uint64_t>& v) { return v.assign(v.max_size() + 1, 7); }},
        {"append whose total wraps",
         [](vector<std::uint64_t>& v) { return v.append(v.data(), ~std::size_t{0}); }},
        {"append whose total passes max_size",
         [](vector<std::uint64_t>& v) { return v.append(v.data(), v.max_size()); }},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        tKeelLeakCheck leaks;
        // Drops texts left by earlier cases or tests, so that the check at the end sees this case
        // alone.
        keelClearHaltTexts();
        vector<std::uint64_t> v{1, 2, 3};
        // Read after v is built, because its three elements take an allocation of their own.
        const std::uint64_t calls = keelAllocationCalls();
        EXPECT_FALSE(c.run(v));
        // Has to come before the comparison with a new vector below, which allocates as well.
        EXPECT_EQ(keelAllocationCalls(), calls);
        EXPECT_TRUE(v.failed());
        EXPECT_EQ(v, (vector<std::uint64_t>{1, 2, 3}));
        EXPECT_TRUE(keelHaltTexts().empty());
    }
}

// Repeated single additions allocate a logarithmic number of times, so appending stays
// amortised linear.
TEST(VectorGrowthTest, RepeatedAdditionsGrowGeometrically) {
    constexpr std::size_t kCount = 10000;
    struct tCase {
        const char* name;
        bool (*add)(vector<std::int32_t>&, std::int32_t);
    };
    const tCase cases[] = {
        {"push_back", [](vector<std::int32_t>& v, std::int32_t x) { return v.push_back(x); }},
        {"emplace_back", [](vector<std::int32_t>& v, std::int32_t x) { return v.emplace_back(x); }},
        {"append one", [](vector<std::int32_t>& v, std::int32_t x) { return v.append(&x, 1); }},
        {"append range of one",
         [](vector<std::int32_t>& v, std::int32_t x) {
             // Ten thousand lists are built here, each with a node of its own. The limit of 40
             // calls can hold only because those nodes do not come from KEEL.
             const std::list<std::int32_t> one{x};
             return v.append(one.begin(), one.end());
         }},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        vector<std::int32_t> v;
        const std::uint64_t calls = keelAllocationCalls();
        for (std::size_t i = 0; i < kCount; ++i) {
            // Stops at the first failure instead of reporting up to 10000 of them.
            ASSERT_TRUE(c.add(v, static_cast<std::int32_t>(i)));
        }
        // Doubling from one slot passes 10000 after 14 steps (2^14 = 16384), and growth by half
        // takes about 23, so 40 leaves room for either. Growth by a fixed small number of slots
        // would need far more.
        EXPECT_LE(keelAllocationCalls() - calls, 40u);
        ASSERT_EQ(v.size(), kCount);
        EXPECT_EQ(v[kCount - 1], static_cast<std::int32_t>(kCount - 1));
    }
}

// An addition that exactly fills the spare room uses the storage already there: the capacity
// stays, and it completes while every allocation fails, because the values fit.
TEST(VectorGrowthTest, FillingTheSpareRoomExactlyNeedsNoStorage) {
    struct tCase {
        const char* name;
        bool (*fill)(vector<std::int32_t>&, const vector<std::int32_t>& four);
        std::vector<std::int32_t> expected;
    };
    // Every case ends with exactly seven elements, the reserved capacity: three are there before,
    // and four are added. One more would need storage, and one less would not test the boundary.
    const tCase cases[] = {
        {"append vector",
         [](vector<std::int32_t>& v, const vector<std::int32_t>& four) { return v.append(four); },
         {1, 2, 3, 7, 8, 9, 10}},
        {"append pointer range",
         [](vector<std::int32_t>& v, const vector<std::int32_t>& four) {
             return v.append(four.data(), 4);
         },
         {1, 2, 3, 7, 8, 9, 10}},
        {"append iterator range",
         [](vector<std::int32_t>& v, const vector<std::int32_t>&) {
             const std::list<std::int32_t> four{7, 8, 9, 10};
             return v.append(four.begin(), four.end());
         },
         {1, 2, 3, 7, 8, 9, 10}},
        {"append own range",
         [](vector<std::int32_t>& v, const vector<std::int32_t>&) {
             // The pushed 0 takes the fourth slot, then the first three elements are copied into
             // the last three. Source and destination share one buffer but do not overlap.
             return v.push_back(0) && v.append(v.data(), 3);
         },
         {1, 2, 3, 0, 1, 2, 3}},
        {"push_back into the last slot",
         [](vector<std::int32_t>& v, const vector<std::int32_t>&) {
             // resize fills slots four to six with zeros, which leaves the seventh for push_back.
             return v.resize(6) && v.push_back(5);
         },
         {1, 2, 3, 0, 0, 0, 5}},
        {"resize to the capacity",
         [](vector<std::int32_t>& v, const vector<std::int32_t>&) { return v.resize(7, 4); },
         {1, 2, 3, 4, 4, 4, 4}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        tKeelLeakCheck leaks;
        const vector<std::int32_t> four{7, 8, 9, 10};
        vector<std::int32_t> v;
        ASSERT_TRUE(v.reserve(7));
        ASSERT_TRUE(v.push_back(1) && v.push_back(2) && v.push_back(3));
        const std::uint64_t injected = keelInjectedFailures();
        // From here on every KEEL allocation fails, not just one, so an attempt cannot slip
        // through by being the second.
        keelFailAllocationsFrom(1);
        EXPECT_TRUE(c.fill(v, four));
        // Must follow directly, or the failures would reach the checks below and the next case.
        // The check above is an EXPECT, so a failing fill does not skip this line.
        keelResetAllocationFailures();
        // An unchanged count shows that no allocation was even tried. Without it, an attempt that
        // failed and was then ignored would go unnoticed.
        EXPECT_EQ(keelInjectedFailures(), injected);
        EXPECT_EQ(v.capacity(), 7u);
        EXPECT_FALSE(v.failed());
        EXPECT_EQ(std::vector<std::int32_t>(v.begin(), v.end()), c.expected);
    }
}

TEST(VectorGrowthTest, AppendingItselfDoublesTheContent) {
    vector<wstring> v{sample<wstring>(0), sample<wstring>(1)};
    for (int round = 0; round < 10; ++round) {
        ASSERT_TRUE(v.append(v));
    }
    // Two elements doubled ten times make 2 * 1024 = 2048. The pattern 0, 1 repeats throughout, so
    // the parity of the position gives the expected sample.
    ASSERT_EQ(v.size(), 2u << 10);
    for (std::size_t i = 0; i < v.size(); ++i) {
        ASSERT_TRUE(v[i] == sample<wstring>(static_cast<int>(i % 2))) << i;
    }
    EXPECT_FALSE(v.failed());
}

// --- elements with a failure record -------------------------------------------------------

wstring failedString() {
    wstring s(u"short");
    // The added text is too long to fit in place, so append has to allocate and fails. Its answer
    // is dropped because the check of the record below covers it.
    keelRunFailingAt(1, [&] { return s.append(longText(1).c_str(), longText(1).size()); });
    EXPECT_TRUE(s.failed());
    return s;
}

TEST(VectorElementRecordTest, AnElementCopyThatFailsFailsTheWholeOperation) {
    tKeelLeakCheck leaks;
    {
        vector<wstring> v{sample<wstring>(0)};
        ASSERT_TRUE(v.reserve(8));
        // Built before the failure is armed; otherwise the injected failure would hit this string
        // instead of its copy in the vector.
        const wstring item = sample<wstring>(5);
        // The vector has room, so the only allocation is the element's own copy.
        EXPECT_FALSE(keelRunFailingAt(1, [&] { return v.push_back(item); }));
        EXPECT_TRUE(v.failed());
        // The slot for the failed copy must not count as an element: the size stays at one.
        expectContent(v, {0});
        EXPECT_FALSE(item.failed());
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

// A copied element starts with a clear record: copying a failed string into the vector
// succeeds when the copy itself gets its memory.
TEST(VectorElementRecordTest, CopiedElementsStartClear) {
    const wstring failed = failedString();
    vector<wstring> v;
    // Pushes a const object, so this has to copy. A move would bring the set record along, as the
    // next test shows.
    ASSERT_TRUE(v.push_back(failed));
    EXPECT_FALSE(v[0].failed());
    EXPECT_FALSE(v.failed());
    const vector<wstring> copy(v);
    EXPECT_FALSE(copy[0].failed());
}

// A moved element keeps its record, also when the vector later moves its elements to grow.
TEST(VectorElementRecordTest, MovedElementsKeepTheirRecord) {
    vector<wstring> v;
    ASSERT_TRUE(v.push_back(failedString()));
    EXPECT_TRUE(v[0].failed());
    // The element's record is not the vector's: taking in an already failed string by move is a
    // success for the vector.
    EXPECT_FALSE(v.failed());
    // Asking for more than the present capacity forces new storage, so the element has to move
    // once more.
    ASSERT_TRUE(v.reserve(v.capacity() + 16));
    EXPECT_TRUE(v[0].failed());
    EXPECT_FALSE(v.failed());
}

// --- operations without allocation, and ranges of other kinds ------------------------------

TEST(VectorRangeTest, AppendsForwardRangesOfOtherKindsAndTypes) {
    vector<std::int64_t> v{1};
    const std::list<std::int64_t> list{2, 3};
    // The values widen from 16 to 64 bits on the way in; the -5 shows that the sign is kept.
    const std::deque<std::int16_t> narrow{4, -5};
    const std::int64_t empty[1] = {0};
    ASSERT_TRUE(v.append(list.begin(), list.end()));
    ASSERT_TRUE(v.append(narrow.begin(), narrow.end()));
    ASSERT_TRUE(v.append(empty, empty)); // an empty range (two pointers)
    EXPECT_EQ(v, (vector<std::int64_t>{1, 2, 3, 4, -5}));
}

TEST(VectorRangeTest, AFailedRangeFromAListLeavesTheContent) {
    tKeelLeakCheck leaks;
    {
        vector<tBlob> v;
        // Four slots for one present element and three to come, so append needs no storage and the
        // allocations in it are the blocks of the new elements.
        ASSERT_TRUE(v.reserve(4));
        ASSERT_TRUE(v.emplace_back(1));
        const std::list<std::int32_t> values{2, 3, 4};
        // The storage is there; the second element's own block fails.
        EXPECT_FALSE(keelRunFailingAt(2, [&] { return v.append(values.begin(), values.end()); }));
        // The element made from 2 was already complete when the one made from 3 failed. It must be
        // destroyed again, which the size and the leak check confirm.
        EXPECT_TRUE(v.failed());
        ASSERT_EQ(v.size(), 1u);
        EXPECT_TRUE(v[0] == tBlob(1));
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(VectorEraseTest, ErasesRangesAndSingleElements) {
    struct tCase {
        const char* name;
        // first and last are offsets into the four samples, with last excluded; equal offsets
        // erase nothing.
        std::ptrdiff_t first;
        std::ptrdiff_t last;
        std::vector<int> expected;
        // Offset of the returned iterator, which points to the element after the gap. Erasing the
        // back gives 3, the new end.
        std::ptrdiff_t answer;
    };
    const tCase cases[] = {
        {"front", 0, 1, {1, 2, 3}, 0},      {"middle range", 1, 3, {0, 3}, 1},
        {"back", 3, 4, {0, 1, 2}, 3},       {"everything", 0, 4, {}, 0},
        {"nothing", 2, 2, {0, 1, 2, 3}, 2},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        vector<wstring> v = samples<wstring>({0, 1, 2, 3});
        const std::uint64_t calls = keelAllocationCalls();
        const auto after = v.erase(v.begin() + c.first, v.begin() + c.last);
        EXPECT_EQ(after - v.begin(), c.answer);
        // Closing the gap must move the later strings down. Copying them would allocate and could
        // fail, and erase has no way here to answer that.
        EXPECT_EQ(keelAllocationCalls(), calls);
        expectContent(v, c.expected);
    }
    vector<std::int32_t> v{1, 2, 3};
    // Erasing the 2 must return the position where the 3 now stands.
    EXPECT_EQ(*v.erase(v.begin() + 1), 3);
    EXPECT_EQ(v, (vector<std::int32_t>{1, 3}));
}

TEST(VectorAccessTest, ElementAccessAndComparison) {
    vector<std::int32_t> v{4, 5, 6};
    EXPECT_EQ(v.front(), 4);
    EXPECT_EQ(v.back(), 6);
    v.pop_back();
    EXPECT_EQ(v, (vector<std::int32_t>{4, 5}));
    EXPECT_FALSE(v == (vector<std::int32_t>{4, 6}));
    const std::size_t capacity = v.capacity();
    v.clear();
    EXPECT_TRUE(v.empty());
    // clear() destroys the elements but keeps the storage for reuse.
    EXPECT_EQ(v.capacity(), capacity);
}

} // namespace
