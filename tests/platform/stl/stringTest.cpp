// nSTL::string and nSTL::wstring: every operation under an allocation failure at each of its
// allocation points, length errors through the halt service, growth, and comparisons.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "braxen/stl/string.h"
#include "keel/keelTesting.h"

namespace {

// The ASCII text in the character type C.
template <class C> std::basic_string<C> text(std::string_view ascii) {
    // Each char is converted to one C by itself, which is right only for ASCII, where the code is
    // the same in UTF-16.
    return std::basic_string<C>(ascii.begin(), ascii.end());
}

// Texts longer than the in-place buffer of either character type, so they live on the heap.
constexpr std::string_view kInitial = "the initial text, well beyond the in-place buffer";
// At 52 characters this is longer than kInitial's 49, and the assignment rows below count on it
// not fitting the storage a target made from kInitial already has.
constexpr std::string_view kOther = "another text that needs memory of its own to be held";

template <class C> nSTL::basic_string<C> make(std::string_view ascii) {
    const std::basic_string<C> t = text<C>(ascii);
    return nSTL::basic_string<C>(t.data(), t.size());
}

template <class C>
void expectText(const nSTL::basic_string<C>& s, const std::basic_string<C>& expected) {
    // Views compare by length as well as content, so trailing zeros count; the row that resizes
    // with zeros depends on this.
    EXPECT_TRUE(s.view() == std::basic_string_view<C>(expected))
        << "size " << s.size() << ", expected size " << expected.size();
}

// The objects an operation works on, built before a failure is armed so that their own allocations
// are neither counted nor failed. otherText holds the same text as other outside the tested class,
// for the rows that pass a pointer and a count.
template <class C> struct tScene {
    nSTL::basic_string<C> target = make<C>(kInitial);
    const nSTL::basic_string<C> other = make<C>(kOther);
    const std::basic_string<C> otherText = text<C>(kOther);
};

template <class C> struct tOperation {
    const char* name;
    bool (*run)(tScene<C>&);
    // The text on success, from the initial and the other text.
    std::basic_string<C> (*expected)(const std::basic_string<C>& initial,
                                     const std::basic_string<C>& other);
    // Whether the operation has to allocate when run on a fresh tScene. The sweep checks it both
    // ways, so an operation that starts or stops allocating fails the test.
    bool allocates;
};

template <class C> std::vector<tOperation<C>> operations() {
    using S = std::basic_string<C>;
    // Some rows depend on the exact starting state. The push_back row expects an allocation for a
    // single extra character, so make() must leave no spare room. The two rows that append the
    // target's own text read from the block that growth replaces, so the old block must stay alive
    // until they are copied; characters 4 to 10 of kInitial are "initial".
    return {
        {"assign",
         [](tScene<C>& s) { return s.target.assign(s.otherText.data(), s.otherText.size()); },
         [](const S&, const S& o) { return o; }, true},
        {"assign a short text", [](tScene<C>& s) { return s.target.assign(s.otherText.data(), 3); },
         [](const S&, const S& o) { return o.substr(0, 3); }, false},
        {"copy assignment",
         [](tScene<C>& s) {
             s.target = s.other;
             // Assignment returns no success flag, so the result is read from the record, which
             // works because the scene's target starts with a clear one.
             return !s.target.failed();
         },
         [](const S&, const S& o) { return o; }, true},
        {"append text",
         [](tScene<C>& s) { return s.target.append(s.otherText.data(), s.otherText.size()); },
         [](const S& i, const S& o) { return i + o; }, true},
        {"append string", [](tScene<C>& s) { return s.target.append(s.other); },
         [](const S& i, const S& o) { return i + o; }, true},
        {"append itself", [](tScene<C>& s) { return s.target.append(s.target); },
         [](const S& i, const S&) { return i + i; }, true},
        {"append own part", [](tScene<C>& s) { return s.target.append(s.target.data() + 4, 7); },
         [](const S& i, const S&) { return i + i.substr(4, 7); }, true},
        {"push_back", [](tScene<C>& s) { return s.target.push_back(C('!')); },
         [](const S& i, const S&) { return i + C('!'); }, true},
        {"resize longer",
         [](tScene<C>& s) { return s.target.resize(s.target.size() + 40, C('x')); },
         [](const S& i, const S&) { return i + S(40, C('x')); }, true},
        {"resize longer with zeros",
         [](tScene<C>& s) { return s.target.resize(s.target.size() + 2); },
         [](const S& i, const S&) { return i + S(2, C()); }, true},
        {"resize shorter", [](tScene<C>& s) { return s.target.resize(5); },
         [](const S& i, const S&) { return i.substr(0, 5); }, false},
        {"reserve", [](tScene<C>& s) { return s.target.reserve(500); },
         [](const S& i, const S&) { return i; }, true},
    };
}

template <class C> class StringFailureTest : public ::testing::Test {};

class tCharNames {
public:
    template <class C> static std::string GetName(int) {
        return std::is_same_v<C, char> ? "string" : "wstring";
    }
};
using tCharTypes = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(StringFailureTest, tCharTypes, tCharNames);

// Each operation with each of its allocations failing in turn: it completes with a clear
// record, or leaves the text as it was and sets the record; nothing leaks.
TYPED_TEST(StringFailureTest, EveryAllocationPointLeavesTextOrCompletes) {
    using C = TypeParam;
    const std::basic_string<C> initial = text<C>(kInitial);
    const std::basic_string<C> other = text<C>(kOther);
    for (const tOperation<C>& operation : operations<C>()) {
        SCOPED_TRACE(operation.name);
        // The sweep runs the lambda with a number n for the allocation to fail and returns how
        // many failure points it found. Everything is rebuilt in each run, so one failure can't
        // affect the next.
        const std::uint64_t points = keelSweepAllocationFailures([&](std::uint64_t n) {
            SCOPED_TRACE("failing allocation " + std::to_string(n));
            // Declared outside the inner block so that the scene is destroyed before the leak
            // counts are read.
            tKeelLeakCheck leaks;
            {
                tScene<C> scene;
                const std::uint64_t injectedBefore = keelInjectedFailures();
                const bool done = keelRunFailingAt(n, [&] { return operation.run(scene); });
                // The counter is a running total, so a change during this run shows that the
                // failure really struck. If n lies past the operation's last allocation nothing
                // fires, and the operation must then succeed.
                const bool fired = keelInjectedFailures() != injectedBefore;
                EXPECT_EQ(done, !fired);
                EXPECT_EQ(scene.target.failed(), fired);
                // The whole initial text must survive a failure, so an operation has to get its
                // memory before it changes anything.
                expectText(scene.target, fired ? initial : operation.expected(initial, other));
                expectText(scene.other, other);
            }
            EXPECT_EQ(leaks.leakedAllocations(), 0);
            EXPECT_EQ(leaks.leakedBytes(), 0);
        });
        // Assigning 3 characters and shrinking to 5 fit the storage already held and must give
        // zero points; the other rows must give at least one.
        EXPECT_EQ(points > 0, operation.allocates);
    }
}

// Every constructor that copies text: on failure the string is empty with its record set.
TYPED_TEST(StringFailureTest, ConstructionCopiesAllOrNothing) {
    using C = TypeParam;
    using S = nSTL::basic_string<C>;
    const std::basic_string<C> source = text<C>(kOther);
    struct tConstruction {
        const char* name;
        S (*make)(const std::basic_string<C>& source, const S& copied);
    };
    // All rows share one signature so they fit one table; each uses either the standard text or
    // the already built string and ignores the other.
    const tConstruction constructions[] = {
        {"from a terminated text",
         [](const std::basic_string<C>& t, const S&) { return S(t.c_str()); }},
        {"from text and count",
         [](const std::basic_string<C>& t, const S&) { return S(t.data(), t.size()); }},
        {"from a view",
         [](const std::basic_string<C>& t, const S&) { return S(std::basic_string_view<C>(t)); }},
        {"copy construction",
         [](const std::basic_string<C>&, const S& copied) { return S(copied); }},
    };
    for (const tConstruction& construction : constructions) {
        SCOPED_TRACE(construction.name);
        const std::uint64_t points = keelSweepAllocationFailures([&](std::uint64_t n) {
            tKeelLeakCheck leaks;
            {
                // Built before the failure is armed, so only the constructor under test can be
                // hit.
                const S copied(source.data(), source.size());
                const std::uint64_t injectedBefore = keelInjectedFailures();
                const S made =
                    keelRunFailingAt(n, [&] { return construction.make(source, copied); });
                const bool fired = keelInjectedFailures() != injectedBefore;
                EXPECT_EQ(made.failed(), fired);
                expectText(made, fired ? std::basic_string<C>() : source);
            }
            EXPECT_EQ(leaks.leakedAllocations(), 0);
        });
        // Exactly one allocation is expected: the length is known or measured before copying, and
        // the text isn't grown in steps.
        EXPECT_EQ(points, 1u);
    }
}

// A size the optimiser cannot see through, so that it does not warn about the copies that
// the length checks never let happen.
std::size_t opaque(std::size_t size) {
    volatile std::size_t hidden = size;
    return hidden;
}

// A request longer than max_size() goes to ssHalt("basic_string") and then fails like an
// allocation failure, without trying to allocate.
TYPED_TEST(StringFailureTest, LengthErrorsHaltAndFail) {
    using C = TypeParam;
    using S = nSTL::basic_string<C>;
    struct tCase {
        const char* name;
        bool (*run)(S&);
    };
    // The sizes probe different edges. max_size() + 1 is just over the limit, while appending
    // max_size() is too long only when added to the 49 characters present. Appending the largest
    // size_t would wrap, 49 plus it giving 48, so the check must not trust a plain sum. The source
    // holds just 49 characters, so the check must also come before any reading.
    const tCase cases[] = {
        {"assign", [](S& s) { return s.assign(s.data(), opaque(s.max_size() + 1)); }},
        {"append text", [](S& s) { return s.append(s.data(), opaque(s.max_size())); }},
        {"append text of all addresses",
         [](S& s) { return s.append(s.data(), opaque(~std::size_t{0})); }},
        {"resize", [](S& s) { return s.resize(opaque(s.max_size() + 1)); }},
        {"resize with fill", [](S& s) { return s.resize(opaque(~std::size_t{0}), C('y')); }},
        {"reserve", [](S& s) { return s.reserve(opaque(s.max_size() + 1)); }},
    };
    const std::basic_string<C> initial = text<C>(kInitial);
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        tKeelLeakCheck leaks;
        // The string is made before the halt texts are cleared and the calls are counted, so its
        // own allocation doesn't show in the checks below.
        S s = make<C>(kInitial);
        keelClearHaltTexts();
        const std::uint64_t calls = keelAllocationCalls();
        EXPECT_FALSE(c.run(s));
        EXPECT_EQ(keelAllocationCalls(), calls);
        // Comparing the whole list requires exactly one halt per request. In this test the halt
        // service returns, so the operation goes on to report failure and set its record.
        EXPECT_EQ(keelHaltTexts(), std::vector<std::string>{"basic_string"});
        EXPECT_TRUE(s.failed());
        expectText(s, initial);
    }
    // The recorded texts are shared between tests, so the last row's entry is removed.
    keelClearHaltTexts();
}

// An allocation failure is not a length error: it fails without the halt service.
TYPED_TEST(StringFailureTest, AllocationFailuresDoNotHalt) {
    using C = TypeParam;
    keelClearHaltTexts();
    nSTL::basic_string<C> s;
    // An empty string has room only for a short text, so reserving 100 must allocate, and that
    // allocation is the one that fails.
    EXPECT_FALSE(keelRunFailingAt(1, [&] { return s.reserve(100); }));
    EXPECT_TRUE(s.failed());
    EXPECT_TRUE(keelHaltTexts().empty());
}

// Repeated single additions allocate a logarithmic number of times, so appending stays
// amortised linear.
TYPED_TEST(StringFailureTest, RepeatedAdditionsGrowGeometrically) {
    using C = TypeParam;
    using S = nSTL::basic_string<C>;
    // The limit of 40 allocations below leaves room for different growth factors: growing by half
    // each time from one character reaches 10000 in about 23 steps, while growing by a fixed small
    // amount would take far more than 40.
    constexpr std::size_t kCount = 10000;
    struct tCase {
        const char* name;
        bool (*add)(S&, C);
    };
    const tCase cases[] = {
        {"push_back", [](S& s, C c) { return s.push_back(c); }},
        {"append one", [](S& s, C c) { return s.append(&c, 1); }},
        {"resize by one", [](S& s, C c) { return s.resize(s.size() + 1, c); }},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        S s;
        const std::uint64_t calls = keelAllocationCalls();
        for (std::size_t i = 0; i < kCount; ++i) {
            // The fill repeats every 26 characters, and ASSERT stops at the first failed addition
            // rather than reporting thousands.
            ASSERT_TRUE(c.add(s, static_cast<C>('a' + i % 26)));
        }
        EXPECT_LE(keelAllocationCalls() - calls, 40u);
        ASSERT_EQ(s.size(), kCount);
        // The last index is 9999, and 9999 % 26 is 15, so the final character is 'p'.
        EXPECT_EQ(s[kCount - 1], static_cast<C>('a' + (kCount - 1) % 26));
    }
}

TYPED_TEST(StringFailureTest, AppendingItselfDoublesTheText) {
    using C = TypeParam;
    nSTL::basic_string<C> s = make<C>("ab");
    std::basic_string<C> expected = text<C>("ab");
    // Twelve doublings take 2 characters to 8192. Source and target are the same object in each
    // round, so the length must be taken before the append changes it.
    for (int round = 0; round < 12; ++round) {
        ASSERT_TRUE(s.append(s));
        expected += expected;
    }
    expectText(s, expected);
    EXPECT_FALSE(s.failed());
}

TYPED_TEST(StringFailureTest, ComparesWithStringsViewsAndTerminatedTexts) {
    using C = TypeParam;
    using S = nSTL::basic_string<C>;
    const std::basic_string<C> abc = text<C>("abc");
    const S s(abc.c_str());
    EXPECT_TRUE(s == S(abc.c_str()));
    EXPECT_FALSE(s == make<C>("abd"));
    EXPECT_TRUE(s == std::basic_string_view<C>(abc));
    EXPECT_TRUE(s == abc.c_str());
    // A prefix isn't equal, so the lengths must match too. The temporary lives until the end of
    // the full expression, which keeps its pointer valid for the comparison.
    EXPECT_FALSE(s == text<C>("ab").c_str());
    // A null pointer compares as an empty text: equal to an empty string, and different from "abc"
    // in the next check.
    EXPECT_TRUE(S() == static_cast<const C*>(nullptr));
    EXPECT_FALSE(s == static_cast<const C*>(nullptr));
    EXPECT_EQ(s.length(), 3u);
    // Index 3 is one past the last character, where c_str() must provide the terminator.
    EXPECT_EQ(s.c_str()[3], C());
}

TYPED_TEST(StringFailureTest, ANullTextIsEmpty) {
    using C = TypeParam;
    // The cast picks the constructor taking a terminated text. Null counts as valid input there,
    // so the record stays clear.
    const nSTL::basic_string<C> s(static_cast<const C*>(nullptr));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(s.failed());
}

TYPED_TEST(StringFailureTest, ClearKeepsTheStorage) {
    using C = TypeParam;
    nSTL::basic_string<C> s = make<C>(kInitial);
    const std::size_t capacity = s.capacity();
    const std::uint64_t calls = keelAllocationCalls();
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.capacity(), capacity);
    // Appending zero characters from the string's own storage must succeed, and the call count
    // below covers both this and clear().
    EXPECT_TRUE(s.append(s.data(), 0));
    EXPECT_EQ(keelAllocationCalls(), calls);
}

TEST(WideStringTest, HoldsUtf16CodeUnits) {
    // wchar_t is 4 bytes on some platforms, so the element type is pinned to char16_t.
    static_assert(std::is_same_v<nSTL::wstring::value_type, char16_t>);
    static_assert(sizeof(nSTL::wstring::value_type) == 2);
    // Both characters fit in one UTF-16 unit, hence size 2. Their low bytes are both 0xE9, so
    // cutting units down to a byte would lose the difference that the check for 0xFFE9 looks for.
    const nSTL::wstring s(u"\u00e9\uffe9");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1], char16_t{0xFFE9});
}

} // namespace
