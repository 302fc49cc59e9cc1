// The lifetime of the containers' failure record: set only by the container's own failed
// operation, cleared only by construction, kept by assignment, clear() and later successes,
// and carried along with moved content.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "keel/keelTesting.h"

namespace {

// Both texts must stay too long for in-place storage: the failures below are injected into
// allocations, and a short text would give them nothing to hit.
const char16_t kLongWide[] = u"a wide text that lives on the heap";
const char kLongNarrow[] = "a narrow text that certainly lives on the heap";

// Per container: one with heap content and a clear record, one with the same content and its
// record set by a failed addition, an addition that succeeds, and an addition that fails.
template <class C> struct tKind;

template <> struct tKind<nSTL::string> {
    static nSTL::string clean() { return nSTL::string(kLongNarrow); }
    // The count leaves out the terminating zero that sizeof includes.
    static bool add(nSTL::string& s) { return s.append(kLongNarrow, sizeof kLongNarrow - 1); }
};
template <> struct tKind<nSTL::wstring> {
    static nSTL::wstring clean() { return nSTL::wstring(kLongWide); }
    static bool add(nSTL::wstring& s) {
        return s.append(kLongWide, std::char_traits<char16_t>::length(kLongWide));
    }
};
template <> struct tKind<nSTL::vector<std::int32_t>> {
    static nSTL::vector<std::int32_t> clean() { return {1, 2, 3}; }
    // Appending the vector to itself takes it from three elements to six, and failed() relies on
    // that growth needing memory.
    static bool add(nSTL::vector<std::int32_t>& v) { return v.append(v); }
};
template <> struct tKind<nSTL::vector<nSTL::wstring>> {
    static nSTL::vector<nSTL::wstring> clean() { return {nSTL::wstring(kLongWide)}; }
    static bool add(nSTL::vector<nSTL::wstring>& v) { return v.append(v); }
};

// Builds the content first and arms the failure only around the addition, so the first allocation
// inside the lambda is the one that fails. The result leaves by move or with no transfer at all,
// which keeps the record; a copy would start with a clear one.
template <class C> C failed() {
    C c = tKind<C>::clean();
    EXPECT_FALSE(keelRunFailingAt(1, [&] { return tKind<C>::add(c); }));
    EXPECT_TRUE(c.failed());
    return c;
}

template <class C> class FailureRecordTest : public ::testing::Test {};

class tKindNames {
public:
    // The names replace the numeric suffixes in the typed suite's test names; the int is the
    // type's index and isn't needed. The last branch takes whatever is left, so a further type in
    // tKinds needs its own branch here as well as a tKind specialization.
    template <class C> static std::string GetName(int) {
        if constexpr (std::is_same_v<C, nSTL::string>) {
            return "string";
        } else if constexpr (std::is_same_v<C, nSTL::wstring>) {
            return "wstring";
        } else if constexpr (std::is_same_v<C, nSTL::vector<std::int32_t>>) {
            return "vectorOfInt32";
        } else {
            return "vectorOfWstring";
        }
    }
};
using tKinds = ::testing::Types<nSTL::string, nSTL::wstring, nSTL::vector<std::int32_t>,
                                nSTL::vector<nSTL::wstring>>;
TYPED_TEST_SUITE(FailureRecordTest, tKinds, tKindNames);

TYPED_TEST(FailureRecordTest, Lifetime) {
    using C = TypeParam;
    using K = tKind<C>;
    // The lambdas capture nothing, so they convert to plain function pointers, and each row builds
    // its own containers when called.
    struct tRow {
        const char* what;
        bool (*record)(); // the record of the container of interest at the end
        bool expected;
    };
    const tRow rows[] = {
        {"default construction", [] { return C().failed(); }, false},
        {"a successful addition",
         [] {
             C c = K::clean();
             EXPECT_TRUE(K::add(c));
             return c.failed();
         },
         false},
        {"a failed addition", [] { return failed<C>().failed(); }, true},
        {"a failed addition, then a successful one",
         [] {
             C c = failed<C>();
             EXPECT_TRUE(K::add(c));
             return c.failed();
         },
         true},
        {"a failed addition, then clear()",
         [] {
             C c = failed<C>();
             c.clear();
             return c.failed();
         },
         true},
        {"a failed target, copy-assigned from a clear source",
         [] {
             C c = failed<C>();
             const C source = K::clean();
             c = source;
             return c.failed();
         },
         true},
        {"a clear target, copy-assigned from a failed source",
         [] {
             C c = K::clean();
             const C source = failed<C>();
             // Copy assignment takes the content but not the source's record; this row and the one
             // before show that the target's own record decides.
             c = source;
             return c.failed();
         },
         false},
        {"copy-constructed from a failed source",
         [] {
             const C source = failed<C>();
             const C copy(source);
             return copy.failed();
         },
         false},
        {"copy-constructed from a failed source, the copy itself failing",
         [] {
             const C source = failed<C>();
             // The source is complete before the failure is armed, so allocation 1 is the copy's
             // own. The record seen here comes from that failure, not from the source.
             const C copy = keelRunFailingAt(1, [&] { return C(source); });
             return copy.failed();
         },
         true},
        {"move-constructed from a failed source",
         [] {
             C source = failed<C>();
             const C moved(std::move(source));
             return moved.failed();
         },
         true},
        {"a failed target, move-assigned from a clear source",
         [] {
             C c = failed<C>();
             // Move assignment combines the two records: a set one survives on the target here,
             // and the clear target further down takes over the source's. Only clear with clear
             // would stay clear.
             c = K::clean();
             return c.failed();
         },
         true},
        {"a clear target, move-assigned from a failed source",
         [] {
             C c = K::clean();
             c = failed<C>();
             return c.failed();
         },
         true},
        {"a clear container, swapped with a failed one",
         [] {
             C c = K::clean();
             C other = failed<C>();
             c.swap(other);
             // Swapping doesn't simply exchange the records: clear and failed go in, and both come
             // out failed. The && makes the row demand that of both sides.
             return c.failed() && other.failed();
         },
         true},
    };
    for (const tRow& row : rows) {
        // Created before the row runs and read after the row's containers are destroyed, so the
        // count covers their whole lifetime.
        tKeelLeakCheck leaks;
        EXPECT_EQ(row.record(), row.expected) << row.what;
        EXPECT_EQ(leaks.leakedAllocations(), 0) << row.what;
    }
}

// A failed copy assignment sets the target's record and keeps its content.
TYPED_TEST(FailureRecordTest, AFailedCopyAssignmentSetsTheTargetsRecord) {
    using C = TypeParam;
    // The target starts empty, so it has no storage to reuse and copying the long source has to
    // allocate. Keeping its content then means staying empty.
    C target;
    const C source = tKind<C>::clean();
    // The assignment gives no success value to test, so its failure shows only in the target's
    // record.
    keelRunFailingAt(1, [&] { target = source; });
    EXPECT_TRUE(target.failed());
    EXPECT_TRUE(target.empty());
    EXPECT_FALSE(source.failed());
}

} // namespace
