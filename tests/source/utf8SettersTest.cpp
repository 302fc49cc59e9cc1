// UTF-8 text into descriptions: the decoder (well-formed sequences, surrogate pairs beyond
// U+FFFF, U+FFFD for each byte that begins no well-formed sequence), the setUtf8 setters of the
// generic and conflicting-attributes descriptions beside the byte-widening setters, and their
// out-of-memory paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "braxen/iVariantData.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/tVariantAttributeData.h"
#include "braxen/utf8.h"
#include "braxenTestSupport/allocationSweep.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "keel/keelTesting.h"

namespace {

using namespace nBRAXEN100;
using nTESTSUPPORT::withFailureRecord;

constexpr tUsageType kUsageText = static_cast<tUsageType>(1001);

struct tDecodeCase {
    const char* name;
    std::string_view bytes;
    std::u16string_view units;
};

// Bytes as a string view that may hold NULs.
template <std::size_t N> constexpr std::string_view bytes(const char (&text)[N]) {
    return {text, N - 1};
}

const tDecodeCase kDecodeCases[] = {
    {"empty", "", u""},
    {"ASCII", "devA/ch0", u"devA/ch0"},
    {"a NUL inside", bytes("a\0b"), std::u16string_view(u"a\0b", 3)},
    {"two bytes", "Ger\xC3\xA4t", u"Ger\u00E4t"},
    {"three bytes", "\xE2\x82\xAC 5", u"\u20AC 5"},
    {"the last of three bytes", "\xEF\xBF\xBF", u"\uFFFF"},
    {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"the largest character", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"the smallest pair", "\xF0\x90\x80\x80", u"\xD800\xDC00"},
    // Each byte that begins no well-formed sequence is one U+FFFD.
    {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
    {"a sequence cut short at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
    {"a sequence broken by ASCII", "\xE2\x82z", u"\uFFFD\uFFFDz"},
    {"a lead byte after a lead byte", "\xC3\xC3\xA4", u"\uFFFD\u00E4"},
    {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"bytes that never occur", "\xF5\xFF\xFE", u"\uFFFD\uFFFD\uFFFD"},
};

TEST(WideFromUtf8, DecodesEachSequenceAndReplacesEachInvalidByte) {
    for (const tDecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        const nSTL::wstring wide = wideFromUtf8(c.bytes);
        EXPECT_FALSE(wide.failed());
        EXPECT_EQ(std::u16string(wide.view()), std::u16string(c.units));
    }
}

TEST(WideFromUtf8, ARefusedAllocationSetsTheFailureRecord) {
    const tKeelLeakCheck leaks;
    {
        // Longer than a string holds in place, so that decoding it allocates.
        const nSTL::wstring wide =
            keelRunFailingAt(1, [] { return wideFromUtf8("Ger\xC3\xA4t devA/ch0 devA/ch1"); });
        EXPECT_TRUE(wide.failed());
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

// The wide strings a generic description holds.
std::u16string textsOf(const tGenericStatusDescription& description) {
    std::u16string all;
    for (const nSTL::wstring& text : description.getWideStringVector()) {
        all += std::u16string(text.view()) + u'|';
    }
    return all;
}

TEST(GenericSetUtf8, StoresTheDecodedTextAsTheWideSetterDoes) {
    tGenericStatusDescription utf8;
    utf8.setUtf8(kUsageText, "Ger\xC3\xA4t\t\xF0\x9F\x98\x80\xFF");
    tGenericStatusDescription wide;
    wide.set(kUsageText, nSTL::wstring(u"Ger\u00E4t\t\xD83D\xDE00\uFFFD"));
    EXPECT_EQ(utf8 == wide, 1u);
    EXPECT_EQ(textsOf(utf8), u"Ger\u00E4t \xD83D\xDE00\uFFFD|");

    // The byte-widening setter stays as it was: each byte one unit, 0x80 to 0xFF at U+FF80.
    tGenericStatusDescription widened;
    widened.set(kUsageText, nSTL::string("Ger\xC3\xA4t"));
    EXPECT_EQ(textsOf(widened), u"Ger\xFFC3\xFFA4t|");

    tGenericStatusDescription several;
    several.setUtf8(kUsageText,
                    nSTL::vector<nSTL::string>{nSTL::string("\xE2\x82\xAC"), nSTL::string("\xC3")});
    EXPECT_EQ(textsOf(several), u"\u20AC|\uFFFD|");
    ASSERT_EQ(several.getUsageAndDataTypeVector().size(), 1u);
    EXPECT_EQ(several.getUsageAndDataTypeVector()[0],
              (_tUsageAndDataType{kUsageText, kDataTypeWideString, 2}));
    EXPECT_EQ(several.isValid(), 1u);

    // The F64 description takes them too.
    tGenericStatusDescriptionWithF64 withF64;
    withF64.setUtf8(kUsageText, "\xC3\xA4");
    EXPECT_EQ(textsOf(withF64), u"\u00E4|");
}

TEST(GenericSetUtf8, RefusesAVectorWhoseRecordIsSet) {
    const tKeelLeakCheck leaks;
    {
        nTESTSUPPORT::tProbe<tGenericStatusDescription> description;
        description.setUtf8(kUsageText,
                            withFailureRecord(nSTL::vector<nSTL::string>{nSTL::string("a")}));
        EXPECT_EQ(description.isValid(), 0u);
        EXPECT_EQ(description.code(), kStatusOutOfMemory);
        EXPECT_TRUE(description.getWideStringVector().empty());
        EXPECT_TRUE(description.getUsageAndDataTypeVector().empty());
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(ConflictingSetUtf8, StoresAWideStringValue) {
    tConflictingAttributesStatusDescription description;
    description.setUtf8(506, "devA/\xE2\x82\xAC\xC0");
    ASSERT_EQ(description.getAttributeData().size(), 1u);
    const auto& [attributeID, value] = description.getAttributeData()[0];
    EXPECT_EQ(attributeID, 506);
    const auto* text =
        value != nullptr
            ? static_cast<const tVariantAttributeData<nSTL::wstring>*>(
                  value->___CPPKRLDynamicCast(&tVariantAttributeData<nSTL::wstring>::___classID))
            : nullptr;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text->getValue().view()), u"devA/\u20AC\uFFFD");
}

// Every allocation of a setter failing in turn: a failure leaves the description invalid and
// nothing leaks; a run without one gives what the plain run gives.
template <class tDescription, class Setter> void sweepSetter(const char* name, Setter&& setter) {
    SCOPED_TRACE(name);
    tDescription plain;
    setter(plain);
    ASSERT_EQ(plain.isValid(), 1u);
    const std::uint64_t points = nTESTSUPPORT::sweepWithoutLeaks([&](std::uint64_t n) {
        tDescription description;
        if (nTESTSUPPORT::failsAt(n, [&] { setter(description); })) {
            EXPECT_EQ(description.isValid(), 0u) << "with allocation " << n << " failing";
        } else {
            EXPECT_EQ(description == plain, 1u) << "with allocation " << n << " failing";
        }
    });
    EXPECT_GT(points, 0u);
}

TEST(SetUtf8, OutOfMemoryMakesTheDescriptionInvalid) {
    // Longer than a string holds in place, so that decoding it allocates.
    static constexpr std::string_view kText = "Ger\xC3\xA4t \xF0\x9F\x98\x80 devA/ch0 devA/ch1";
    sweepSetter<tGenericStatusDescription>(
        "generic", [](auto& description) { description.setUtf8(kUsageText, kText); });
    const nSTL::vector<nSTL::string> texts{nSTL::string(kText), nSTL::string("\xC3\xA4"),
                                           nSTL::string(kText)};
    sweepSetter<tGenericStatusDescription>(
        "generic, a vector", [&](auto& description) { description.setUtf8(kUsageText, texts); });
    sweepSetter<tConflictingAttributesStatusDescription>(
        "conflicting", [](auto& description) { description.setUtf8(506, kText); });
}

} // namespace
