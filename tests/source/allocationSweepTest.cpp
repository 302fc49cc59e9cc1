// The allocation-failure sweep: every operation that allocates runs with its first
// allocation failing, then its second, and so on until a run reaches no injected failure.
// After each run: nothing leaked, the status or isValid tells of the failure (and a run
// without failure gives what a run without injection gives), and whatever object the
// operation left can still be written and read back, cloned, cleared and destroyed.
//
// The operations on every class are typed tests over tSweptClasses; the setters come from the
// tables of fuzz/sampleObjects.h. Adding a class is one entry in tSweptClasses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>

#include "_statusRules.h"
#include "_utilities.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxen/stringUtilities.h"
#include "braxenTestSupport/sampleObjects.h"
#include "braxenTestSupport/streamClasses.h"
#include "dravik/dravikStatus.h"
#include "keel/keelTesting.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace {

using namespace nBRAXENFUZZ;
using nBRAXEN100::kStatusOutOfMemory;
using nVELKAN100::iCloneable;
using nVELKAN100::iExternalizable;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;

// Operations swept and failure points tried, for the figures printed at the end.
struct tSweepFigures {
    std::uint64_t operations = 0;
    std::uint64_t failurePoints = 0;
};
tSweepFigures gFigures;

class tSweepEnvironment : public ::testing::Environment {
public:
    void SetUp() override { buildSampleArguments(); }
    void TearDown() override {
        std::printf("allocation sweep: %llu operations, %llu failure points\n",
                    static_cast<unsigned long long>(gFigures.operations),
                    static_cast<unsigned long long>(gFigures.failurePoints));
    }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new tSweepEnvironment);

// Runs attempt(n) for n = 1, 2, ... until a run reaches no injected failure, each run inside
// a leak check, and counts the operation and its failure points.
template <class Attempt> void sweep(const std::string& operation, Attempt&& attempt) {
    SCOPED_TRACE(operation);
    const std::uint64_t points = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " failing");
        const tKeelLeakCheck leaks;
        attempt(n);
        EXPECT_EQ(leaks.leakedAllocations(), 0);
        EXPECT_EQ(leaks.leakedBytes(), 0);
    });
    ++gFigures.operations;
    gFigures.failurePoints += points;
    std::printf("  %-60s %3llu failure points\n", operation.c_str(),
                static_cast<unsigned long long>(points));
}

// Runs operation() with the n-th allocation from now failing; answers whether it was reached.
template <class Operation> bool failingAt(std::uint64_t n, Operation&& operation) {
    const std::uint64_t before = keelInjectedFailures();
    keelRunFailingAt(n, operation);
    return keelInjectedFailures() != before;
}

// Classes whose objects record their own allocation failures in an internal status.
template <class T>
constexpr bool kRecordsFailures = std::is_base_of_v<tGenericStatusDescription, T> ||
                                  std::is_same_v<T, tConflictingAttributesStatusDescription>;

template <class T> bool isFailed(const T& object) {
    if constexpr (kRecordsFailures<T>) {
        return object.isValid() == 0;
    } else {
        return false;
    }
}

template <class T> bool equalsWhereReflexive(const T& a, const T& b) {
    return !nBRAXEN100::tClassAccess::equal(a, a) || nBRAXEN100::tClassAccess::equal(a, b);
}

template <class T> T* asExactly(iCloneable* object) {
    return object == nullptr ? nullptr : exactly<T>(dynamic_cast<iExternalizable*>(object));
}

// What must hold of any object that an operation left, failed or not: it writes and reads
// back, its clone is equal unless it failed, it clears (to a valid description) and still
// writes and reads back. The caller destroys it, which the leak check then covers.
template <class T> void expectSound(T& object) {
    if (const char* finding = checkBodyRoundTrip(object)) {
        ADD_FAILURE() << finding;
    }
    std::int32_t status = 0;
    iCloneable* clone = object.clone(status);
    EXPECT_EQ(status, 0);
    T* copy = asExactly<T>(clone);
    ASSERT_NE(copy, nullptr);
    if (!isFailed(object)) {
        EXPECT_TRUE(equalsWhereReflexive(object, *copy));
    }
    destroy(copy);
    if constexpr (requires { object.clear(); }) {
        object.clear();
        EXPECT_EQ(object.isValid(), 1u);
        if (const char* finding = checkBodyRoundTrip(object)) {
            ADD_FAILURE() << "after clear: " << finding;
        }
    }
}

template <class T> tMemoryObjectWriter written(const T& object) {
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    object.writeExternal(writer, status);
    EXPECT_EQ(status, 0);
    return writer;
}

// --- operations of every class ---------------------------------------------------------------

template <class T> class AllocationSweep : public ::testing::Test {
protected:
    static std::string name(const char* operation) {
        return std::string(kStreamClassName<T>) + " " + operation;
    }
};

using tSweptClasses = tStreamClasses::as<::testing::Types>;
TYPED_TEST_SUITE(AllocationSweep, tSweptClasses);

TYPED_TEST(AllocationSweep, CopyConstruction) {
    using T = TypeParam;
    if constexpr (std::is_copy_constructible_v<T>) {
        sweep(this->name("copy construction"), [](std::uint64_t n) {
            T* source = newFilled<T>();
            std::optional<T> copy;
            const bool failed = failingAt(n, [&] { copy.emplace(*source); });
            EXPECT_EQ(isFailed(*copy), failed && kRecordsFailures<T>);
            if (!failed) {
                EXPECT_TRUE(equalsWhereReflexive(*source, *copy));
            }
            expectSound(*copy);
            destroy(source);
        });
    }
}

TYPED_TEST(AllocationSweep, Assignment) {
    using T = TypeParam;
    sweep(this->name("assignment"), [](std::uint64_t n) {
        T* source = newFilled<T>();
        T* target = newInstance<T>();
        const bool failed = failingAt(n, [&] { *target = *source; });
        EXPECT_EQ(isFailed(*target), failed && kRecordsFailures<T>);
        if (!failed) {
            EXPECT_TRUE(equalsWhereReflexive(*source, *target));
        }
        expectSound(*target);
        destroy(target);
        destroy(source);
    });
}

TYPED_TEST(AllocationSweep, Clone) {
    using T = TypeParam;
    sweep(this->name("clone"), [](std::uint64_t n) {
        T* source = newFilled<T>();
        std::int32_t status = 0;
        iCloneable* clone = nullptr;
        const bool failed = failingAt(n, [&] { clone = source->clone(status); });
        T* copy = asExactly<T>(clone);
        if (clone == nullptr) {
            // No memory for the object or (a value) for its content: -50352.
            EXPECT_TRUE(failed);
            EXPECT_EQ(status, kStatusOutOfMemory);
        } else {
            // A description records a failed copy in the clone; a value has no status, so
            // a clone of it that lost memory must not be answered at all.
            ASSERT_NE(copy, nullptr);
            EXPECT_TRUE(!failed || kRecordsFailures<T>);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(isFailed(*copy), failed && kRecordsFailures<T>);
            if (!failed) {
                EXPECT_TRUE(equalsWhereReflexive(*source, *copy));
            }
            expectSound(*copy);
            destroy(copy);
        }
        destroy(source);
    });
}

TYPED_TEST(AllocationSweep, WriteExternal) {
    using T = TypeParam;
    sweep(this->name("writeExternal"), [](std::uint64_t n) {
        T* source = newFilled<T>();
        const tMemoryObjectWriter expected = written(*source);
        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        const bool failed = failingAt(n, [&] { source->writeExternal(writer, status); });
        if (failed) {
            EXPECT_EQ(status, nVELKAN100::kVelkanStatusOutOfMemory);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(sameBytes(writer, expected));
        }
        expectSound(*source);
        destroy(source);
    });
}

TYPED_TEST(AllocationSweep, ReadExternal) {
    using T = TypeParam;
    sweep(this->name("readExternal"), [](std::uint64_t n) {
        T* source = newFilled<T>();
        const tMemoryObjectWriter bytes = written(*source);
        T* target = newInstance<T>();
        tMemoryObjectReader reader(bytes.data(), bytes.size());
        std::int32_t status = 0;
        const bool failed = failingAt(n, [&] { target->readExternal(reader, status); });
        if (failed) {
            // The reader's own out-of-memory status, or the description's internal status.
            EXPECT_TRUE(status < 0 || isFailed(*target)) << "status " << status;
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_FALSE(isFailed(*target));
            EXPECT_TRUE(equalsWhereReflexive(*source, *target));
        }
        expectSound(*target);
        destroy(target);
        destroy(source);
    });
}

TYPED_TEST(AllocationSweep, ReadObject) {
    using T = TypeParam;
    sweep(this->name("readObject"), [](std::uint64_t n) {
        T* source = newFilled<T>();
        tMemoryObjectWriter bytes;
        std::int32_t writeStatus = 0;
        bytes.writeObject(source, writeStatus);
        ASSERT_EQ(writeStatus, 0);
        tMemoryObjectReader reader(bytes.data(), bytes.size());
        std::int32_t status = 0;
        iExternalizable* object = nullptr;
        const bool failed = failingAt(n, [&] { object = reader.readObject(status); });
        if (object == nullptr) {
            EXPECT_TRUE(failed);
            EXPECT_LT(status, 0);
        } else {
            T* read = exactly<T>(object);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(isFailed(*read), failed && kRecordsFailures<T>);
            if (!failed) {
                EXPECT_TRUE(equalsWhereReflexive(*source, *read));
            }
            expectSound(*read);
            destroy(object);
        }
        destroy(source);
    });
}

// --- a failed description ---------------------------------------------------------------------

// A filled description whose first append failed: its internal status holds an error with a
// location, which copying and streaming must carry (and which reading must allocate again).
template <class T> T* newFailed() {
    T* description = newInstance<T>();
    keelRunFailingAt(1, [&] { fill(*description); });
    EXPECT_EQ(description->isValid(), 0u);
    return description;
}

// Only the generic description's copy takes over a failed source's error; the others copy
// nothing from a failed source.
template <class T> constexpr bool kCopyTakesError = std::is_same_v<T, tGenericStatusDescription>;

TYPED_TEST(AllocationSweep, OperationsOnAFailedDescription) {
    using T = TypeParam;
    if constexpr (kRecordsFailures<T>) {
        // Made once, outside the sweep, whose runs must see only their own injected failure.
        T* source = newFailed<T>();
        const tMemoryObjectWriter bytes = written(*source);
        sweep(this->name("copy construction from a failed one"), [&](std::uint64_t n) {
            std::optional<T> copy;
            failingAt(n, [&] { copy.emplace(*source); });
            EXPECT_EQ(isFailed(*copy), kCopyTakesError<T>);
            expectSound(*copy);
        });
        sweep(this->name("readExternal of a failed one"), [&](std::uint64_t n) {
            T* target = newInstance<T>();
            tMemoryObjectReader reader(bytes.data(), bytes.size());
            std::int32_t status = 0;
            const bool failed = failingAt(n, [&] { target->readExternal(reader, status); });
            if (!failed) {
                EXPECT_EQ(status, 0);
            }
            if (status == 0) {
                // The error read back, with its location unless that was lost for memory.
                EXPECT_TRUE(isFailed(*target));
                EXPECT_TRUE(failed || sameBytes(written(*target), bytes));
            }
            expectSound(*target);
            destroy(target);
        });
        destroy(source);
    }
}

// --- setters ---------------------------------------------------------------------------------

// An empty description, holding success or, read from a stream, a warning. The internal
// status travels last, as its code (i32) and a location flag (u32, 0 here).
template <class D> D* newEmpty(bool warning) {
    D* description = newInstance<D>();
    if (warning) {
        tMemoryObjectWriter bytes = written(*description);
        nSTL::vector<std::uint8_t> patched = bytes.bytes();
        patched[patched.size() - 8] = 3;
        tMemoryObjectReader reader(patched.data(), patched.size());
        std::int32_t status = 0;
        description->readExternal(reader, status);
        EXPECT_EQ(status, 0);
        const tMemoryObjectWriter again = written(*description);
        EXPECT_TRUE(again.bytes() == patched) << "the warning did not arrive";
    }
    return description;
}

// Each setter on an empty description (so that every append must allocate), holding success
// or a warning: a failure leaves the description failed, a run without failure gives the
// description (and the stream, the warning included) of a run without injection.
template <class D, class Setters> void sweepSetters(const char* className, const Setters& setters) {
    for (const bool warning : {false, true}) {
        for (const auto& setter : setters) {
            const std::string name =
                std::string(className) + (warning ? " (warning) " : " ") + setter.name;
            sweep(name, [&](std::uint64_t n) {
                D* expected = newEmpty<D>(warning);
                setter.apply(*expected);
                ASSERT_EQ(expected->isValid(), 1u);
                D* target = newEmpty<D>(warning);
                const bool failed = failingAt(n, [&] { setter.apply(*target); });
                EXPECT_EQ(target->isValid(), failed ? 0u : 1u);
                if (!failed) {
                    EXPECT_TRUE(equalsWhereReflexive(*expected, *target));
                    EXPECT_TRUE(sameBytes(written(*expected), written(*target)));
                }
                expectSound(*target);
                destroy(target);
                destroy(expected);
            });
        }
    }
}

TEST(AllocationSweepSetters, GenericDescription) {
    sweepSetters<tGenericStatusDescription>("tGenericStatusDescription", genericSetters());
}

TEST(AllocationSweepSetters, GenericDescriptionInheritedByF64) {
    sweepSetters<tGenericStatusDescriptionWithF64>("tGenericStatusDescriptionWithF64",
                                                   genericSetters());
}

TEST(AllocationSweepSetters, F64Description) {
    sweepSetters<tGenericStatusDescriptionWithF64>("tGenericStatusDescriptionWithF64",
                                                   f64Setters());
}

TEST(AllocationSweepSetters, ConflictingAttributesDescription) {
    sweepSetters<tConflictingAttributesStatusDescription>("tConflictingAttributesStatusDescription",
                                                          conflictingSetters());
}

// The wide-string value keeps what it could get of its text; it has no status to tell.
TEST(AllocationSweepSetters, WideStringValueInitialize) {
    sweep("tVariantWideString initialize", [](std::uint64_t n) {
        tVariantWideString* value = newInstance<tVariantWideString>();
        const nSTL::wstring text(u"a wide value long enough for the heap");
        const bool failed = failingAt(n, [&] { value->initialize(text); });
        EXPECT_EQ(value->getDataType(), 4);
        const nSTL::wstring held = value->getValue();
        if (failed) {
            EXPECT_TRUE(text.view().starts_with(held.view()));
        } else {
            EXPECT_EQ(held, text);
        }
        expectSound(*value);
        destroy(value);
    });
}

// --- text conversions ------------------------------------------------------------------------

// A conversion raises kStatusOutOfMemory when an allocation fails, and gives the full text
// otherwise.
template <class Convert> void sweepConversion(const std::string& name, Convert&& convert) {
    nDRAVIK100::tStatus2 referenceStatus;
    const std::u16string expected(convert(referenceStatus));
    ASSERT_EQ(referenceStatus.getCode(), 0);
    sweep(name, [&](std::uint64_t n) {
        nDRAVIK100::tStatus2 status;
        std::u16string text;
        const bool failed = failingAt(n, [&] { text = convert(status); });
        EXPECT_EQ(status.getCode(), failed ? kStatusOutOfMemory : 0);
        if (!failed) {
            EXPECT_EQ(text, expected);
        }
    });
}

TEST(AllocationSweepConversions, NarrowToWide) {
    const nSTL::string source("caf\xE9, a narrow text long enough for the heap");
    sweepConversion("convertNarrowToWideString", [&](nDRAVIK100::tStatus2& status) {
        nSTL::wstring destination(u"old content");
        nBRAXEN100::convertNarrowToWideString(source, destination, status);
        return std::u16string(destination.view());
    });
}

TEST(AllocationSweepConversions, NarrowToWideVector) {
    const nSTL::vector<nSTL::string> source{nSTL::string("one"),
                                            nSTL::string("a narrow text long enough for the heap")};
    sweepConversion("convertNarrowToWideStringVector", [&](nDRAVIK100::tStatus2& status) {
        nSTL::vector<nSTL::wstring> destination{nSTL::wstring(u"old")};
        nBRAXEN100::convertNarrowToWideStringVector(source, destination, status);
        std::u16string joined;
        for (const nSTL::wstring& text : destination) {
            joined.append(text.view()).push_back(u'|');
        }
        return joined;
    });
}

TEST(AllocationSweepConversions, NumbersToWide) {
    const auto number = [](auto value) {
        return [value](nDRAVIK100::tStatus2& status) {
            return std::u16string(nBRAXEN100::convertToWideString(value, status).view());
        };
    };
    sweepConversion("convertToWideString(i32)", number(std::int32_t{-2147483647 - 1}));
    sweepConversion("convertToWideString(u32)", number(std::uint32_t{4294967295u}));
    sweepConversion("convertToWideString(u64)", number(std::uint64_t{18446744073709551615u}));
    sweepConversion("convertToWideString(f64)", number(-1.0 / 3.0));
}

} // namespace
