// The const operations of one object from several threads at once: clone, writeExternal,
// writeObject (how a status streams its description), operator==, the getters, toString and
// copying from it. Every thread must see the same results as a single thread does; under
// ThreadSanitizer (the tsan preset, tools/run-tsan.sh) the run must also be free of reports.
//
// The objects are fresh from their class's factory, as a reading side gets them, so that
// no operation has yet filled a cache before the threads start. Adding a class is one entry
// in tThreadedClasses (and a digest overload if it has getters of its own).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "braxenTestSupport/sampleObjects.h"
#include "braxenTestSupport/streamClasses.h"
#include "velkan/velkanStream.h"

namespace {

using namespace nBRAXENFUZZ;
using nVELKAN100::iCloneable;
using nVELKAN100::iExternalizable;
using nVELKAN100::tMemoryObjectWriter;

constexpr int kThreads = 8;
constexpr int kRounds = 50;

// --- what the getters show, as text ----------------------------------------------------------

template <class Vector> void put(std::ostringstream& out, const Vector& values) {
    out << values.size() << ':';
    for (const auto& value : values) {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, nSTL::wstring>) {
            for (char16_t unit : value) {
                out << static_cast<std::uint32_t>(unit) << '.';
            }
        } else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, nVELKAN100::tGUID>) {
            const _GUID& guid = value.getValue();
            out << guid.Data1 << '-' << guid.Data2 << '-' << guid.Data3 << '-'
                << static_cast<int>(guid.Data4[7]);
        } else if constexpr (std::is_same_v<std::decay_t<decltype(value)>,
                                            nBRAXEN100::_tUsageAndDataType>) {
            out << value.usageType << '/' << value.dataType << '/' << value.count;
        } else {
            out << value;
        }
        out << ',';
    }
    out << ';';
}

std::string digest(const tGenericStatusDescription& d) {
    std::ostringstream out;
    out << d.isValid() << ';';
    put(out, d.getUsageAndDataTypeVector());
    put(out, d.getI32Vector());
    put(out, d.getU32Vector());
    put(out, d.getU64Vector());
    put(out, d.getGUIDVector());
    put(out, d.getWideStringVector());
    return out.str();
}

std::string digest(const tGenericStatusDescriptionWithF64& d) {
    std::ostringstream out;
    put(out, d.getF64Vector());
    return out.str() + digest(static_cast<const tGenericStatusDescription&>(d));
}

template <class T> std::string digestValue(const nBRAXEN100::iVariantData* value) {
    const auto* typed = static_cast<const T*>(value->___CPPKRLDynamicCast(&T::___classID));
    std::ostringstream out;
    if constexpr (std::is_same_v<T, tVariantWideString>) {
        put(out, nSTL::vector<nSTL::wstring>{typed->getValue()});
    } else {
        out << typed->getValue();
    }
    return out.str();
}

std::string digest(const tConflictingAttributesStatusDescription& d) {
    std::ostringstream out;
    out << d.isValid() << ';';
    for (const auto& [id, value] : d.getAttributeData()) {
        out << id << '=' << value->getDataType() << ':';
        switch (value->getDataType()) {
        case 0:
            out << digestValue<tVariantI32>(value);
            break;
        case 1:
            out << digestValue<tVariantU32>(value);
            break;
        case 2:
            out << digestValue<tVariantU64>(value);
            break;
        case 3:
            out << digestValue<tVariantF64>(value);
            break;
        case 4:
            out << digestValue<tVariantWideString>(value);
            break;
        }
        out << ';';
    }
    return out.str();
}

std::string digest(const tDeviceGUIDStatusDescription& d) {
    std::ostringstream out;
    put(out, nSTL::vector<nVELKAN100::tGUID>{d.getGUID()});
    out << d.isValid();
    return out.str();
}

template <class T>
requires std::is_base_of_v<nBRAXEN100::iVariantData, T> std::string digest(const T& value) {
    std::ostringstream out;
    out << value.getDataType() << ':' << digestValue<T>(&value);
    return out.str();
}

// --- the threads -----------------------------------------------------------------------------

// What one thread found; the main thread reports it.
struct tThreadFindings {
    int unequalClones = 0;
    int otherBytes = 0;
    int otherFrames = 0;
    int unequalSelf = 0;
    int otherDigests = 0;
    int otherTexts = 0;
    int unequalCopies = 0;
};

template <class T> class ConstOperationsFromThreads : public ::testing::Test {};

using tThreadedClasses = tStreamClasses::as<::testing::Types>;
TYPED_TEST_SUITE(ConstOperationsFromThreads, tThreadedClasses);

TYPED_TEST(ConstOperationsFromThreads, SeeWhatOneThreadSees) {
    using T = TypeParam;
    // The expected results come from a filled twin, so that the shared object's values are
    // first read by the threads.
    T* twin = newFilled<T>();
    T* shared = newFilled<T>();
    // The first getClass fills the object's cached class, which writes into the object and so
    // needs its single user; after that every const operation only reads it.
    std::int32_t fillStatus = 0;
    static_cast<const nVELKAN100::tObject&>(*shared).getClass(fillStatus);
    tMemoryObjectWriter body;
    tMemoryObjectWriter frame;
    std::int32_t status = 0;
    twin->writeExternal(body, status);
    frame.writeObject(twin, status);
    ASSERT_EQ(status, 0);
    const std::string expectedDigest = digest(*twin);
    char expectedText[128] = {};
    if constexpr (std::is_base_of_v<nDRAVIK100::iStatus2Description, T>) {
        twin->toString(expectedText, sizeof expectedText);
    }

    std::vector<tThreadFindings> findings(kThreads);
    // A start gate that spins: std::barrier's wait in mingw's libstdc++ 12 (no futex) misses a
    // wake-up about once in 3000 rounds, which hangs the test under wine.
    std::atomic<int> arrived{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            tThreadFindings& found = findings[t];
            arrived.fetch_add(1);
            while (arrived.load() < kThreads) {
                std::this_thread::yield();
            }
            for (int round = 0; round < kRounds; ++round) {
                std::int32_t threadStatus = 0;
                tMemoryObjectWriter writer;
                shared->writeExternal(writer, threadStatus);
                found.otherBytes += !sameBytes(writer, body);
                tMemoryObjectWriter framed;
                framed.writeObject(shared, threadStatus);
                found.otherFrames += !sameBytes(framed, frame);
                iCloneable* clone = shared->clone(threadStatus);
                T* copy =
                    clone == nullptr ? nullptr : exactly<T>(dynamic_cast<iExternalizable*>(clone));
                found.unequalClones +=
                    copy == nullptr || !nBRAXEN100::tClassAccess::equal(*copy, *shared);
                destroy(copy);
                found.unequalSelf += !nBRAXEN100::tClassAccess::equal(*shared, *shared);
                found.otherDigests += digest(*shared) != expectedDigest;
                if constexpr (std::is_base_of_v<nDRAVIK100::iStatus2Description, T>) {
                    char text[128] = {};
                    shared->toString(text, sizeof text);
                    found.otherTexts += std::strcmp(text, expectedText) != 0;
                }
                if constexpr (std::is_copy_constructible_v<T>) {
                    const T local(*shared);
                    found.unequalCopies += !(local == *shared);
                }
                EXPECT_EQ(threadStatus, 0);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(findings[t].otherBytes, 0);
        EXPECT_EQ(findings[t].otherFrames, 0);
        EXPECT_EQ(findings[t].unequalClones, 0);
        EXPECT_EQ(findings[t].unequalSelf, 0);
        EXPECT_EQ(findings[t].otherDigests, 0);
        EXPECT_EQ(findings[t].otherTexts, 0);
        EXPECT_EQ(findings[t].unequalCopies, 0);
    }
    destroy(shared);
    destroy(twin);
}

} // namespace
