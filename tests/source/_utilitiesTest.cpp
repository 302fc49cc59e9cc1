#include "_utilities.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "_statusRules.h"
#include "braxenTestSupport/textTesting.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace {

using namespace std::string_literals;
using namespace nTEXTTESTING;
using nDRAVIK100::tStatus2;

// Sets a container's failure record, as an earlier failed operation of the caller would.
template <class C> void setFailureRecord(C& container) {
    // The limit is lifted again before the assertion, so what the caller does next has memory.
    // Only the container's own record still tells of the failure.
    keelFailAllocationsFrom(1);
    // Asking for more than the present capacity forces an allocation. A request within the
    // capacity could succeed without one and leave no record.
    container.reserve(container.capacity() + 1000);
    keelResetAllocationFailures();
    // A fatal assertion in a helper leaves the helper, not the test that called it, so the caller
    // still runs on after a failure here.
    ASSERT_TRUE(container.failed());
}

// The length is passed along with the pointer, so zero bytes inside the text survive. Built from
// the pointer alone, "A\xE9\0B" would end after its second byte.
nSTL::string narrow(const std::string& text) {
    return nSTL::string(text.data(), text.size());
}

// --- convertNarrowToWideString ----------------------------------------------------------------

TEST(ConvertNarrowToWideStringTest, SignExtendsEveryByte) {
    struct tCase {
        std::string source;
        std::u16string wide;
    };
    // The s suffix keeps what follows an embedded zero. Bytes from 0x80 up are negative as signed
    // chars: 0xE9 is -23, which as 16 bits is 0xFFE9. The last case is a valid UTF-8 sequence for
    // one character and must still give two units, because bytes are widened one by one and not
    // decoded.
    const tCase cases[] = {
        {"", u""},
        {"plain ASCII text", u"plain ASCII text"},
        {"A\xE9\0B"s, u"\u0041\uFFE9\u0000\u0042"s},
        {"\x7F\x80\xFF", u"\u007F\uFF80\uFFFF"},
        {"\0\0"s, u"\0\0"s},
        {"\xC3\xA9", u"\uFFC3\uFFA9"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.source));
        tStatus2 status;
        nSTL::wstring destination;
        convertNarrowToWideString(narrow(c.source), destination, status);
        EXPECT_EQ(destination.view(), c.wide);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(status.hasImplementationObject());
    }

    // Covers both sides of the sign change and the zero byte in one text of 256 characters.
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    tStatus2 status;
    nSTL::wstring destination;
    convertNarrowToWideString(narrow(everyByte), destination, status);
    ASSERT_EQ(destination.size(), 256U);
    for (int byte = 0; byte < 256; ++byte) {
        // The expected unit is the byte itself below 0x80 and has its upper half filled with ones
        // from there on: 0x7F stays 0x007F, 0x80 becomes 0xFF80.
        EXPECT_EQ(destination[static_cast<std::size_t>(byte)],
                  static_cast<char16_t>(byte < 0x80 ? byte : 0xFF00 | byte))
            << byte;
    }
}

// The text is widened in blocks with a rest: every length across a few blocks, high bytes
// at every position.
TEST(ConvertNarrowToWideStringTest, EveryLengthAcrossTheBlocksIsWidenedWhole) {
    // Grows by one character after each check, so its size equals length at the top of the loop
    // and the first pass converts an empty text.
    std::string source;
    for (std::size_t length = 0; length <= 70; ++length) {
        SCOPED_TRACE(length);
        tStatus2 status;
        nSTL::wstring destination;
        convertNarrowToWideString(narrow(source), destination, status);
        EXPECT_EQ(destination.view(), widened(source));
        // Positions 0, 3, 6 and so on get 0x80 plus the position, at most 0xC5 for position 69,
        // which still fits a byte. The others get letters that change with the position, so a
        // block copied to the wrong place shows.
        source += static_cast<char>(length % 3 == 0 ? 0x80 + length : 'a' + length % 26);
    }
}

TEST(ConvertNarrowToWideStringTest, ReplacesTheDestination) {
    // The old text has 27 characters. The empty and the two-character source would show a leftover
    // tail, and the 30-character one goes past the old length.
    for (const std::string& source : {""s, "ab"s, "a longer text than the old one"s}) {
        tStatus2 status;
        nSTL::wstring destination(u"old text of the destination");
        convertNarrowToWideString(narrow(source), destination, status);
        EXPECT_EQ(destination.view(), widened(source));
    }
}

TEST(ConvertNarrowToWideStringTest, SourceThatRecordsAFailureRaisesAndIsConverted) {
    // Declared outside the inner block, so the strings and the status are destroyed before the
    // leaks are counted. Without the block their live memory would count as leaked.
    const tKeelLeakCheck leaks;
    {
        tStatus2 status;
        nSTL::string source("kept");
        // No allocation is made to fail during the conversion itself, so the error expected below
        // can come only from the record the source brings along.
        setFailureRecord(source);
        nSTL::wstring destination;
        convertNarrowToWideString(source, destination, status);
        expectRaised(status, kStatusOutOfMemory);
        EXPECT_EQ(destination.view(), u"kept");
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(ConvertNarrowToWideStringTest, EachFailingAllocationRaisesAndTheTextStillArrives) {
    const std::string text(300, 'x');
    const nSTL::string source = narrow(text);
    // Collected over all runs, because a single failure may cost part of the text or none of it.
    // At least one failing run must still deliver the whole text.
    bool completeDespiteFailure = false;
    const auto failures = sweepWithoutLeaks([&](std::uint64_t n) {
        tStatus2 status;
        nSTL::wstring destination;
        if (failsAt(n, [&] { convertNarrowToWideString(source, destination, status); })) {
            expectRaised(status, kStatusOutOfMemory);
            // A shortened text is accepted here as long as it is a true beginning of the expected
            // one.
            EXPECT_TRUE(startsWith(destination, widened(text)));
            completeDespiteFailure |= destination.size() == text.size();
        } else {
            EXPECT_EQ(status.getCode(), 0);
            EXPECT_EQ(destination.view(), widened(text));
        }
    });
    // A sweep that met no failure would have run only the success branch and shown nothing about
    // failures.
    EXPECT_GT(failures, 0U);
    EXPECT_TRUE(completeDespiteFailure);
}

// With no memory for the whole text, the destination holds its start, without gaps.
TEST(ConvertNarrowToWideStringTest, TooLittleMemoryKeepsTheStartOfTheText) {
    // The letters cycle, so a dropped character shifts all that follow and the prefix comparison
    // fails. With one repeated letter a gap could not be seen.
    std::string text;
    for (int i = 0; i < 4096; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    const tKeelLeakCheck leaks;
    {
        tStatus2 status;
        nSTL::wstring destination;
        // Built before the limit is set, so the source is whole and only the conversion runs short
        // of memory.
        const nSTL::string source = narrow(text);
        // The full result of 4096 two-byte units needs 8192 bytes, which is over the limit, while
        // smaller buffers can still be had.
        keelFailAllocationsAbove(1000);
        convertNarrowToWideString(source, destination, status);
        keelResetAllocationFailures();
        expectRaised(status, kStatusOutOfMemory);
        EXPECT_FALSE(destination.empty());
        // Together with the check above this demands a partial result: neither giving up at once
        // nor somehow storing the whole text would pass.
        EXPECT_LT(destination.size(), text.size());
        EXPECT_TRUE(startsWith(destination, widened(text)));
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

// Without room for the whole text, and with one growth of the text refused while the next
// would be allowed: the destination stops at the refusal and holds the start of the text,
// without a gap where the refused character was.
TEST(ConvertNarrowToWideStringTest, OneRefusedGrowthEndsTheTextWithoutAGap) {
    std::string text;
    for (int i = 0; i < 4096; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    const nSTL::string source = narrow(text);
    // Combines two limits: large requests fail throughout, which rules out room for the whole
    // text, and one further allocation, chosen by its number, fails as well.
    const auto widenWithin = [&](std::uint64_t refused, nSTL::wstring& destination) {
        tStatus2 status;
        keelFailAllocationsAbove(1000);
        keelRunFailingAt(refused, [&] { convertNarrowToWideString(source, destination, status); });
        // The refused allocation may be the status's own, which then holds only the code.
        EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
    };
    const tKeelLeakCheck leaks;
    // The length reached under the size limit alone, with 0 meaning that no single allocation is
    // refused. The runs below are measured against it.
    std::size_t unrefused = 0;
    {
        nSTL::wstring destination;
        widenWithin(0, destination);
        unrefused = destination.size();
    }
    ASSERT_GT(unrefused, 0U);
    bool shortened = false;
    // Which allocation is a growth of the text is not fixed here, so a range of numbers is tried.
    // A refusal that hits something else may leave the length unchanged.
    for (std::uint64_t refused = 1; refused <= 16; ++refused) {
        SCOPED_TRACE(refused);
        nSTL::wstring destination;
        widenWithin(refused, destination);
        EXPECT_TRUE(startsWith(destination, widened(text)));
        // One shorter result is enough to prove that a refusal landed on a growth. Without that
        // proof the prefix checks could pass without testing the case.
        shortened |= destination.size() < unrefused;
    }
    EXPECT_TRUE(shortened) << "no refused growth fell within the append";
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

// The status is never read first: an error stays with its location, a warning gives way to
// the allocation failure.
TEST(ConvertNarrowToWideStringTest, StatusOnEntryOnlyDecidesWhatIsRecorded) {
    const std::string text(100, 'y');
    struct tCase {
        std::int32_t onEntry;
        std::int32_t afterFailure;
    };
    // A negative code is an error and must survive the failed allocation; the positive one is a
    // warning and must be replaced by the out-of-memory code.
    for (const tCase c : {tCase{-7, -7}, tCase{5, kStatusOutOfMemory}}) {
        SCOPED_TRACE(c.onEntry);
        tStatus2 status;
        BRAXEN_RAISE(status, c.onEntry);
        // The line stands for the recorded location, so the end of the loop can tell a kept record
        // from one written anew.
        const std::uint32_t entryLine = status.getLine();

        nSTL::wstring destination;
        convertNarrowToWideString(narrow(text), destination, status);
        // A conversion that succeeds neither clears nor replaces the earlier code, and the text is
        // converted even when that code is an error.
        EXPECT_EQ(status.getCode(), c.onEntry);
        EXPECT_EQ(destination.view(), widened(text));

        keelFailAllocationsFrom(1);
        // The temporary source is built while allocations fail too, so the error can stem from its
        // failure record as well as from the destination.
        convertNarrowToWideString(narrow(text), destination, status);
        keelResetAllocationFailures();
        EXPECT_EQ(status.getCode(), c.afterFailure);
        // Both sides are truth values: for -7 the line must be the same as on entry, for 5 it must
        // differ.
        EXPECT_EQ(status.getLine() == entryLine, c.onEntry < 0);
    }
}

// --- convertNarrowToWideStringVector ----------------------------------------------------------

std::vector<std::u16string> wideStrings(const nSTL::vector<nSTL::wstring>& strings) {
    std::vector<std::u16string> result;
    for (const nSTL::wstring& s : strings) {
        result.emplace_back(s.view());
    }
    return result;
}

nSTL::vector<nSTL::string> narrowStrings(const std::vector<std::string>& strings) {
    nSTL::vector<nSTL::string> result;
    for (const std::string& s : strings) {
        result.push_back(narrow(s));
    }
    return result;
}

std::vector<std::u16string> widenedAll(const std::vector<std::string>& strings) {
    std::vector<std::u16string> result;
    for (const std::string& s : strings) {
        result.push_back(widened(s));
    }
    return result;
}

TEST(ConvertNarrowToWideStringVectorTest, ConvertsEachStringInOrder) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"a", "", "b\xE9"},
        {"first string", "A\xE9\0B"s, "a string long enough to live on the heap"},
    };
    for (const auto& source : cases) {
        SCOPED_TRACE(testing::PrintToString(source));
        tStatus2 status;
        // Five old strings are more than any source holds (at most three), so elements left over
        // from before would show in the comparison.
        nSTL::vector<nSTL::wstring> destination = {nSTL::wstring(u"old"), nSTL::wstring(u"x"),
                                                   nSTL::wstring(u"y"), nSTL::wstring(u"z"),
                                                   nSTL::wstring(u"w")};
        convertNarrowToWideStringVector(narrowStrings(source), destination, status);
        EXPECT_EQ(wideStrings(destination), widenedAll(source));
        EXPECT_EQ(status.getCode(), 0);
    }
}

TEST(ConvertNarrowToWideStringVectorTest, SourceThatRecordsAFailureRaisesAndIsConverted) {
    const tKeelLeakCheck leaks;
    {
        tStatus2 status;
        nSTL::vector<nSTL::string> source = narrowStrings({"one", "two"});
        // The record sits on the vector, not on its strings. The refused reserve leaves both
        // elements in place, so they can still be converted.
        setFailureRecord(source);
        nSTL::vector<nSTL::wstring> destination;
        convertNarrowToWideStringVector(source, destination, status);
        expectRaised(status, kStatusOutOfMemory);
        EXPECT_EQ(wideStrings(destination), widenedAll({"one", "two"}));
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(ConvertNarrowToWideStringVectorTest, EachFailingAllocationRaises) {
    const std::vector<std::string> texts = {"a first string that needs the heap", "", "short",
                                            "another string that needs the heap"};
    const nSTL::vector<nSTL::string> source = narrowStrings(texts);
    bool completeDespiteFailure = false;
    const auto failures = sweepWithoutLeaks([&](std::uint64_t n) {
        tStatus2 status;
        nSTL::vector<nSTL::wstring> destination;
        if (!failsAt(n, [&] { convertNarrowToWideStringVector(source, destination, status); })) {
            EXPECT_EQ(status.getCode(), 0);
            EXPECT_EQ(wideStrings(destination), widenedAll(texts));
            return;
        }
        expectRaised(status, kStatusOutOfMemory);
        // Either the vector could not be sized and holds nothing, or every string is there
        // with as much of its text as could be had.
        if (destination.empty()) {
            return;
        }
        // Fatal, because the loop below indexes the destination by the source's count.
        ASSERT_EQ(destination.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(startsWith(destination[i], widened(texts[i]))) << i;
        }
        completeDespiteFailure |= wideStrings(destination) == widenedAll(texts);
    });
    // The two long strings each need a buffer and the vector needs storage for its elements, which
    // makes at least three allocations that can fail.
    EXPECT_GE(failures, 3U);
    EXPECT_TRUE(completeDespiteFailure);
}

TEST(ConvertNarrowToWideStringVectorTest, NoRoomForTheStringsConvertsNone) {
    const tKeelLeakCheck leaks;
    {
        tStatus2 status;
        const nSTL::vector<nSTL::string> source = narrowStrings({"a", "b", "c"});
        // The old element must go even though nothing can take its place; keeping it would pass
        // off stale text as the result.
        nSTL::vector<nSTL::wstring> destination = {nSTL::wstring(u"old")};
        keelFailAllocationsFrom(1);
        convertNarrowToWideStringVector(source, destination, status);
        keelResetAllocationFailures();
        // Without memory the status has no room for a location either: only the code.
        EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
        EXPECT_TRUE(destination.empty());
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

} // namespace
} // namespace nBRAXEN100
