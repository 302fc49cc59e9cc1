// The five variant value classes: registration under their exact names, tags, casts,
// assignment, equality, clone (with its failure paths) and the stream form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "_classMachinery.h"
#include "_statusRules.h"
#include "braxen/tVariantAttributeData.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace {

using namespace nTESTSUPPORT;
using nVELKAN100::iCloneable;
using nVELKAN100::iCloneableExternalizable;
using nVELKAN100::iExternalizable;
using nVELKAN100::tClass;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;

template <class T> using tValue = tVariantAttributeData<T>;

// A value of class T made by the registry, as the library makes them; destroyed through its
// class.
template <class T> struct tOwned {
    // Null when the adopted pointer or the class cast gave null. The operators below do not check
    // it, so tests that adopt a pointer compare value with nullptr before they dereference it.
    tValue<T>* value = nullptr;
    // Google Test's ASSERT macros cannot be used in a constructor, so a failed creation is only
    // recorded here and the test body goes on.
    tOwned() {
        std::int32_t status = 0;
        value = newInstanceOf<tValue<T>>(tClassAccess::classOf<tValue<T>>(status), status);
        EXPECT_EQ(status, 0);
    }
    // Takes over the pointer, which the destructor later destroys. For a tValue<T>* this overload
    // is an exact match and wins over the iCloneable* one, which would need a conversion to a
    // base.
    explicit tOwned(tValue<T>* adopted) : value(adopted) {}
    // Takes a clone, cast by class identity.
    explicit tOwned(iCloneable* clone)
        : value(clone != nullptr
                    ? static_cast<tValue<T>*>(clone->___CPPKRLDynamicCast(&tValue<T>::___classID))
                    : nullptr) {}
    // Also runs when a failed ASSERT leaves the test early, so an adopted value is still
    // destroyed.
    ~tOwned() {
        if (value != nullptr) {
            std::int32_t status = 0;
            destroyByClass(value, status);
            EXPECT_EQ(status, 0);
        }
    }
    // Two owners of one pointer would destroy the same value twice.
    tOwned(const tOwned&) = delete;
    tValue<T>* operator->() const { return value; }
    // Yields the value, not the owner, so *target = *source runs the assignment of
    // tVariantAttributeData.
    tValue<T>& operator*() const { return *value; }
};

// Per type: its tag, registered name, two distinct sample values and their stream bytes.
template <class T> struct tKind;
// The primary template is only declared, so a type without a specialization fails to compile as
// soon as a test uses it. sample() and other() must differ, and sample() must also differ from
// T{}, or the tests could not tell a changed value from an untouched one.
template <> struct tKind<std::int32_t> {
    static constexpr std::int32_t kTag = 0;
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<i32>";
    static std::int32_t sample() { return -123456; }
    static std::int32_t other() { return 7; }
    static void encode(tByteBuilder& b, std::int32_t v) { b.i32(v); }
};
template <> struct tKind<std::uint32_t> {
    static constexpr std::int32_t kTag = 1;
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<u32>";
    // The top bit is set: the value is 4275878552, above the largest signed 32-bit number, so
    // signed handling would show up as a wrong value.
    static std::uint32_t sample() { return 0xFEDCBA98u; }
    static std::uint32_t other() { return 1; }
    static void encode(tByteBuilder& b, std::uint32_t v) { b.u32(v); }
};
template <> struct tKind<std::uint64_t> {
    static constexpr std::int32_t kTag = 2;
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<u64>";
    // Needs more than 32 bits and has eight different bytes, so a cut-off half or a swapped byte
    // order changes the result.
    static std::uint64_t sample() { return 0x0123456789ABCDEFull; }
    static std::uint64_t other() { return 2; }
    static void encode(tByteBuilder& b, std::uint64_t v) { b.u64(v); }
};
template <> struct tKind<double> {
    static constexpr std::int32_t kTag = 3;
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<f64>";
    // Has no exact binary form. The tests compare with EXPECT_EQ, without tolerance, so a detour
    // through a narrower type would be noticed.
    static double sample() { return -2.5e-7; }
    static double other() { return 1.0; }
    static void encode(tByteBuilder& b, double v) { b.f64(v); }
};
template <> struct tKind<nSTL::wstring> {
    static constexpr std::int32_t kTag = 4;
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<_STL::wstring>";
    static nSTL::wstring sample() { return nSTL::wstring(u"Channel\t0 \u00e9\U0001F600"); }
    static nSTL::wstring other() { return nSTL::wstring(u"channel"); }
    static void encode(tByteBuilder& b, const nSTL::wstring& v) { b.wide(v.view()); }
};

template <class T> class VariantValueTest : public ::testing::Test {};
using tValueTypes =
    ::testing::Types<std::int32_t, std::uint32_t, std::uint64_t, double, nSTL::wstring>;
// Each TYPED_TEST below runs once for every type in this list. A type added here needs its own
// tKind specialization.
TYPED_TEST_SUITE(VariantValueTest, tValueTypes);

TYPED_TEST(VariantValueTest, IsRegisteredUnderItsExactName) {
    using T = TypeParam;
    std::int32_t status = 0;
    const tClass byName = tClass::forName(tKind<T>::kName, status);
    ASSERT_EQ(status, 0);
    // Compares record addresses, so the name must lead to the very record the class holds as a
    // static member, not to an equal one elsewhere.
    EXPECT_EQ(byName.getRecord(), &tValue<T>::___myClassImplementation);
    EXPECT_STREQ(tClassAccess::classOf<tValue<T>>(status).getName(status), tKind<T>::kName);
    // The class ID holds its own address. That address is also what the casts take as the identity
    // of a class.
    EXPECT_EQ(tValue<T>::___classID, static_cast<void*>(&tValue<T>::___classID));
}

TYPED_TEST(VariantValueTest, StartsWithoutTagAndInitializeSetsTheTagOfItsType) {
    using T = TypeParam;
    tOwned<T> value;
    EXPECT_EQ(value->getDataType(), -1);
    // T{} is zero for the number types and an empty text for the string type.
    EXPECT_EQ(value->getValue(), T{});
    value->initialize(tKind<T>::sample());
    EXPECT_EQ(value->getDataType(), tKind<T>::kTag);
    EXPECT_EQ(value->getValue(), tKind<T>::sample());
}

TYPED_TEST(VariantValueTest, CastsAnswerTheMatchingPartOrNull) {
    using T = TypeParam;
    tOwned<T> value;
    nVELKAN100::tObject& object = *value;
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tValue<T>::___classID), static_cast<void*>(value.value));
    // With several base classes a part can lie at another address than the whole object. The
    // expected pointer is therefore converted to the interface first and to void* second; going
    // straight to void* would give the address of the whole value.
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iVariantData::___classID),
              static_cast<void*>(static_cast<iVariantData*>(value.value)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iCloneable::___classID),
              static_cast<void*>(static_cast<iCloneable*>(value.value)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iExternalizable::___classID),
              static_cast<void*>(static_cast<iExternalizable*>(value.value)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iCloneableExternalizable::___classID),
              static_cast<void*>(static_cast<iCloneableExternalizable*>(value.value)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&nVELKAN100::tObject::___classID),
              static_cast<void*>(&object));
    // An interface the value does not implement must give null, not some other part.
    EXPECT_EQ(object.___CPPKRLDynamicCast(&nDRAVIK100::iStatus2Description::___classID), nullptr);
    // From the iVariantData part the way back to the value itself.
    iVariantData& variant = *value;
    EXPECT_EQ(variant.___CPPKRLDynamicCast(&tValue<T>::___classID),
              static_cast<void*>(value.value));
    // Compares addresses: both routes must reach the same tObject part.
    EXPECT_EQ(&variant.___ORBGetTObject(), &object);
    std::int32_t status = 0;
    EXPECT_EQ(variant.___ORBGetTObject().getClass(status).getRecord(),
              &tValue<T>::___myClassImplementation);
}

TEST(VariantValueCastTest, ValueOfAnotherTypeIsNotCastToThisType) {
    tOwned<std::uint32_t> value;
    const nVELKAN100::tObject& object = *value;
    // The instantiations share their interfaces but are separate classes. A u32 value must not
    // pass as i32, though both hold 32 bits, while the shared iVariantData part is still found.
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tValue<std::int32_t>::___classID), nullptr);
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tValue<nSTL::wstring>::___classID), nullptr);
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iVariantData::___classID),
              static_cast<const void*>(static_cast<const iVariantData*>(value.value)));
}

TYPED_TEST(VariantValueTest, AssignmentCopiesTagAndValueAndIgnoresItself) {
    using T = TypeParam;
    tOwned<T> source, target;
    source->initialize(tKind<T>::sample());
    // Starts from a different value, so the sample found afterwards can only come from the
    // assignment.
    target->initialize(tKind<T>::other());
    *target = *source;
    EXPECT_EQ(target->getDataType(), tKind<T>::kTag);
    EXPECT_EQ(target->getValue(), tKind<T>::sample());
    // The target's cached class is its own, not taken over from the source.
    std::int32_t status = 0;
    EXPECT_EQ(target->getClass(status).getRecord(), &tValue<T>::___myClassImplementation);

    // Self-assignment through a second name. For the string type, an assignment that dropped the
    // old text before copying would lose it here.
    tValue<T>& same = *source;
    *source = same;
    EXPECT_EQ(source->getValue(), tKind<T>::sample());
    EXPECT_EQ(source->getDataType(), tKind<T>::kTag);
}

TYPED_TEST(VariantValueTest, CloneIsAnEqualValueOfTheSameClass) {
    using T = TypeParam;
    // Stands outside the inner block so that source and clone are both destroyed before the
    // allocations are counted.
    tKeelLeakCheck leaks;
    {
        tOwned<T> source;
        source->initialize(tKind<T>::sample());
        std::int32_t status = 0;
        iCloneable* copy = source->clone(status);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(status, 0);
        tOwned<T> clone(copy);
        ASSERT_NE(clone.value, nullptr);
        // Equal content at a different address: the clone is a new object, not the source handed
        // out again.
        EXPECT_NE(clone.value, source.value);
        EXPECT_EQ(tClassAccess::equal(*clone, *source), 1u);
        EXPECT_EQ(clone->getDataType(), tKind<T>::kTag);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TYPED_TEST(VariantValueTest, CloneKeepsAWarningAndDoesNothingOnAnError) {
    using T = TypeParam;
    tOwned<T> source;
    source->initialize(tKind<T>::sample());
    // A positive status is a warning: clone still does its work and leaves the 5 in place.
    std::int32_t status = 5;
    tOwned<T> clone(source->clone(status));
    EXPECT_NE(clone.value, nullptr);
    EXPECT_EQ(status, 5);

    // The unchanged count of allocation calls shows that clone returns on a negative status before
    // it asks for memory, not that it allocates and then cleans up.
    const std::uint64_t calls = keelAllocationCalls();
    status = -3;
    EXPECT_EQ(source->clone(status), nullptr);
    EXPECT_EQ(status, -3);
    EXPECT_EQ(keelAllocationCalls(), calls);
}

TYPED_TEST(VariantValueTest, CloneWithoutMemoryAnswersNullAndLeaksNothing) {
    using T = TypeParam;
    tOwned<T> source;
    source->initialize(tKind<T>::sample());
    // Created after the source, which is still alive when the leaks are counted and must not be
    // among them.
    tKeelLeakCheck leaks;
    std::int32_t status = 0;
    // Fails the first allocation inside the lambda, which is the one for the new value itself.
    iCloneable* copy = keelRunFailingAt(1, [&] { return source->clone(status); });
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(status, kStatusOutOfMemory);
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(VariantValueCloneTest, WideStringWithoutMemoryForItsTextIsNoClone) {
    tOwned<nSTL::wstring> source;
    // The text must be too long to be stored inside the string object. A short one would need no
    // second allocation, so there would be nothing to fail.
    source->initialize(nSTL::wstring(u"a text longer than any short-string buffer"));
    tKeelLeakCheck leaks;
    struct tCase {
        std::int32_t before;
        std::int32_t after;
    };
    // The second case starts with the warning 3, which the error must overwrite; a warning
    // survives only a clone that succeeds.
    for (const tCase c : {tCase{0, kStatusOutOfMemory}, tCase{3, kStatusOutOfMemory}}) {
        std::int32_t status = c.before;
        // The first allocation is the new value, the second its text.
        iCloneable* copy = keelRunFailingAt(2, [&] { return source->clone(status); });
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(status, c.after);
    }
    // When the text cannot be allocated, the value object from the first allocation already exists
    // and has to be released again.
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TYPED_TEST(VariantValueTest, StreamFormIsTheTagThenTheValue) {
    using T = TypeParam;
    tOwned<T> value;
    value->initialize(tKind<T>::sample());
    // For the i32 type this is eight bytes: four for the tag 0 and four for -123456.
    tByteBuilder expected;
    expected.i32(tKind<T>::kTag);
    tKind<T>::encode(expected, tKind<T>::sample());
    EXPECT_EQ(writtenBytes(*value), expected.get());

    // A fresh value has the tag -1, so equality below proves that both the tag and the value came
    // from the stream.
    tOwned<T> read;
    EXPECT_EQ(readBytes(*read, expected.get()), 0);
    EXPECT_EQ(tClassAccess::equal(*read, *value), 1u);
}

TYPED_TEST(VariantValueTest, TravelsAsAnObjectAndIsReadBackByItsClassName) {
    using T = TypeParam;
    tOwned<T> value;
    value->initialize(tKind<T>::sample());
    std::int32_t status = 0;
    tMemoryObjectWriter writer;
    writer.writeObject(value.value, status);
    ASSERT_EQ(status, 0);

    tByteBuilder expected;
    const std::string name = tKind<T>::kName;
    const tBytes body = writtenBytes(*value);
    // The object form puts a byte 1, the class name and the body length in front of the body. The
    // body is the same tag and value that writtenBytes gives, for example eight bytes for i32.
    expected.u8(1).narrow(name).u32(static_cast<std::uint32_t>(body.size())).bytes(body);
    EXPECT_EQ(tBytes(writer.data(), writer.data() + writer.size()), expected.get());

    tMemoryObjectReader reader(writer.data(), writer.size());
    iExternalizable* object = reader.readObject(status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(object, nullptr);
    auto* variant =
        static_cast<iVariantData*>(object->___CPPKRLDynamicCast(&iVariantData::___classID));
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->getDataType(), tKind<T>::kTag);
    // The object made by the reader belongs to the test. It is cast back to its full class so that
    // the owner can destroy it.
    tOwned<T> read(static_cast<tValue<T>*>(object->___CPPKRLDynamicCast(&tValue<T>::___classID)));
    ASSERT_NE(read.value, nullptr);
    EXPECT_EQ(tClassAccess::equal(*read, *value), 1u);
}

TYPED_TEST(VariantValueTest, StreamOperationsDoNothingOnANegativeStatus) {
    using T = TypeParam;
    tOwned<T> value;
    value->initialize(tKind<T>::sample());
    std::int32_t status = -7;
    EXPECT_TRUE(writtenBytes(*value, status).empty());
    EXPECT_EQ(status, -7);

    // A complete, valid stream with a different value: if the read ran despite the status -7,
    // getValue would return other() and not the sample.
    tByteBuilder other;
    other.i32(tKind<T>::kTag);
    tKind<T>::encode(other, tKind<T>::other());
    EXPECT_EQ(readBytes(*value, other.get(), -7), -7);
    EXPECT_EQ(value->getValue(), tKind<T>::sample());
}

TYPED_TEST(VariantValueTest, ReaderStoresTheTagAsReadAndInitializeRestoresIt) {
    using T = TypeParam;
    tOwned<T> value;
    tByteBuilder stream;
    // None of the five types has the tag 7. The reader takes it over without comparing it with the
    // type, whereas initialize sets the tag from the type.
    stream.i32(7);
    tKind<T>::encode(stream, tKind<T>::sample());
    EXPECT_EQ(readBytes(*value, stream.get()), 0);
    EXPECT_EQ(value->getDataType(), 7);
    EXPECT_EQ(value->getValue(), tKind<T>::sample());
    value->initialize(tKind<T>::other());
    EXPECT_EQ(value->getDataType(), tKind<T>::kTag);
}

TYPED_TEST(VariantValueTest, ATruncatedStreamFailsWithTheReadersStatus) {
    using T = TypeParam;
    tOwned<T> value;
    // Two bytes are fewer than the four of the tag, so reading already fails there, whatever the
    // value type.
    const tBytes stream = tByteBuilder().u16(0).get();
    EXPECT_EQ(readBytes(*value, stream), nVELKAN100::kVelkanStatusEndOfStream);
}

// --- equality --------------------------------------------------------------------------------

template <class T> std::uint32_t equalAfterInitialize(const T& a, const T& b) {
    // Both sides get their tag from initialize, so the result depends on the values alone.
    tOwned<T> x, y;
    x->initialize(a);
    y->initialize(b);
    return tClassAccess::equal(*x, *y);
}

TEST(VariantValueEqualityTest, DoublesCompareNumerically) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zero and negative zero are equal although their bits differ, and NaN is unequal even to
    // itself, so a comparison of bytes would not pass. The nextafter row, the smallest step above
    // 1.0, rules out a tolerance.
    struct {
        double a, b;
        std::uint32_t equal;
    } const cases[] = {
        {1.5, 1.5, 1},
        {0.0, -0.0, 1},
        {nan, nan, 0},
        {nan, 1.0, 0},
        {inf, inf, 1},
        {inf, -inf, 0},
        {1.0, std::nextafter(1.0, 2.0), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equalAfterInitialize(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    }
}

TEST(VariantValueEqualityTest, WideStringsCompareUnitByUnit) {
    // Case, a trailing space and Unicode composition all count as differences. The last row passes
    // the length 3 explicitly: without it both views would end at the null after "a" and compare
    // equal.
    struct {
        std::u16string_view a, b;
        std::uint32_t equal;
    } const cases[] = {
        {u"", u"", 1},
        {u"Value", u"Value", 1},
        {u"Value", u"value", 0},
        {u"Value", u"Value ", 0},
        // Composed and decomposed forms are different units.
        {u"\u00e9", u"e\u0301", 0},
        {std::u16string_view(u"a\0b", 3), std::u16string_view(u"a\0c", 3), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equalAfterInitialize(nSTL::wstring(c.a), nSTL::wstring(c.b)), c.equal);
    }
}

TEST(VariantValueEqualityTest, TagsMustBeEqual) {
    // fresh is never initialized and keeps the tag -1 with the value 0, so only the tag sets it
    // apart from initialized.
    tOwned<std::int32_t> initialized, read, fresh;
    initialized->initialize(0);
    // A value read with another tag, and a fresh value (tag -1), hold the same number 0.
    EXPECT_EQ(readBytes(*read, tByteBuilder().i32(7).i32(0).get()), 0);
    EXPECT_EQ(tClassAccess::equal(*initialized, *read), 0u);
    EXPECT_EQ(tClassAccess::equal(*initialized, *fresh), 0u);
    // The type is named explicitly because the literal 5 would otherwise select the i32 class.
    EXPECT_EQ(equalAfterInitialize<std::uint64_t>(5, 5), 1u);
    EXPECT_EQ(equalAfterInitialize<std::uint32_t>(5, 6), 0u);
}

TEST(VariantValueEqualityTest, NaNCloneIsNotEqualToItsSource) {
    tOwned<double> source;
    source->initialize(std::numeric_limits<double>::quiet_NaN());
    std::int32_t status = 0;
    tOwned<double> clone(source->clone(status));
    ASSERT_NE(clone.value, nullptr);
    // The copy is checked with isnan because equality cannot confirm it: code that compares a
    // clone with its source must expect 0 for NaN even after a successful clone.
    EXPECT_TRUE(std::isnan(clone->getValue()));
    EXPECT_EQ(tClassAccess::equal(*clone, *source), 0u);
}

} // namespace
} // namespace nBRAXEN100
