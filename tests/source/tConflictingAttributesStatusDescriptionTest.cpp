// tConflictingAttributesStatusDescription: set for the five value types, equality by tag,
// clear, the copy step under clone, copy construction and assignment, the stream form with
// presence flags and polymorphic values, hostile streams, and every allocation failure path
// with what survives and what is destroyed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "_classMachinery.h"
#include "_statusRules.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tVariantAttributeData.h"
#include "dravik/dravikStatus.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {
namespace nCONFLICTINGTEST {

using nDRAVIK100::iStatus2Description;
using nDRAVIK100::tStatus2;
using nVELKAN100::iCloneable;
using nVELKAN100::iExternalizable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;
using nVELKAN100::tGUID;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;

using tDescription = tConflictingAttributesStatusDescription;
using tBytes = std::vector<std::uint8_t>;
using tFill = std::function<void(tDescription&)>;

// Checks on stored values compare this by bit pattern in sameTyped, because a NaN is unequal to
// itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A variant value that misbehaves when the copy step clones it, in the way its mode says. It
// travels in streams like any value (its mode is its stream form), so a description receives
// it through readExternal.
class tRogueValue : public virtual iVariantData {
public:
    enum : std::uint32_t {
        kCloneIsNoValue = 1,       // clone answers a device GUID description
        kRefusesCloneable = 2,     // the cast to iCloneable answers null
        kCloneIsNull = 3,          // clone answers null and reports nothing
        kCloneFailsWithStatus = 4, // clone answers null with status kRogueStatus
    };
    static constexpr std::int32_t kRogueStatus = -777;

    // The address of this static is the class identity that the casts compare; what it holds plays
    // no part there.
    static void* ___classID;
    static tClassImplementation ___myClassImplementation;

    std::uint32_t mode = 0;

    const tClass getClass(std::int32_t& status) const override {
        return cachedClass(*this, ___myClassImplementation, status);
    }
    tObject& ___ORBGetTObject() override { return *this; }
    // The refusal has to come before the base class is asked, because the base would otherwise
    // answer for iCloneable. The own identity is tested first and yields the object's own address,
    // which a caller may cast back from void to this class.
    const void* ___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) const override {
        if (id == &___classID) {
            return this;
        }
        if (id == &iCloneable::___classID && mode == kRefusesCloneable) {
            return nullptr;
        }
        return iVariantData::___CPPKRLDynamicCast(id);
    }
    void* ___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) override {
        // Forwarding to the const overload keeps both casts giving the same answers, the refusal
        // included.
        return const_cast<void*>(std::as_const(*this).___CPPKRLDynamicCast(id));
    }

    // Tag 0 is also what an i32 value reports, although this class is no tVariantAttributeData.
    // Casts to a typed value therefore fail on it even where the tag matches.
    std::int32_t getDataType() const override { return 0; }
    // A mode without a branch of its own, 0 included, ends at the null return and leaves the
    // status as it was. That is how kCloneIsNull works. kRefusesCloneable would end there too, but
    // its cast is meant to stop a copy before clone is reached.
    iCloneable* clone(std::int32_t& status) const override {
        if (mode == kCloneIsNoValue) {
            // The new object is a real cloneable that is no variant value. Whoever called clone
            // owns it, so a copy step that rejects it must also destroy it, or the fixture's leak
            // check fails.
            return newInstanceOf<tDeviceGUIDStatusDescription>(
                tDeviceGUIDStatusDescription::staticGetClass(status), status);
        }
        if (mode == kCloneFailsWithStatus) {
            mergeStatus(status, kRogueStatus);
        }
        return nullptr;
    }
    void writeExternal(iObjectWriter& writer, std::int32_t& status) const override {
        // The mode is the whole stream form: one u32, read back in the same way below.
        writer.writeU32(mode, status);
    }
    void readExternal(iObjectReader& reader, std::int32_t& status) override {
        mode = reader.readU32(status);
    }
};

// Pointing the static at itself gives it a non-null content, while its address stays the identity.
void* tRogueValue::___classID = &tRogueValue::___classID;
// The record carries a name, a factory and a deleter, so that a stream can name the class and a
// description can receive and later destroy an instance of its own.
tClassImplementation tRogueValue::___myClassImplementation{
    "test::tRogueValue", classFactory<tRogueValue>, classDeleter, &tRogueValue::___classID};

// --- helpers --------------------------------------------------------------------------------

// A value built in place, outside the registry, that the test keeps.
template <class T> tVariantAttributeData<T> valueOnTheStack() {
    return tClassAccess::make<tVariantAttributeData<T>>();
}

// Answers null both for a null value and for a value of another type, so callers can probe types
// freely. The static_cast is valid because the identity asked for belongs to exactly the type cast
// to.
template <class T> const tVariantAttributeData<T>* valueAs(const iVariantData* value) {
    return value == nullptr
               ? nullptr
               : static_cast<const tVariantAttributeData<T>*>(
                     value->___CPPKRLDynamicCast(&tVariantAttributeData<T>::___classID));
}

nSTL::wstring wide(const char16_t* text) {
    return nSTL::wstring(text);
}

// Writes a stream by hand, item by item, for streams the description would never write.
class tStreamBuilder {
public:
    // The writing methods return the builder for chaining and share one status. A failure in the
    // middle of a chain thus stays unnoticed until bytes() checks it.
    tStreamBuilder& u32(std::uint32_t value) {
        _writer.writeU32(value, _status);
        return *this;
    }
    tStreamBuilder& i32(std::int32_t value) {
        _writer.writeI32(value, _status);
        return *this;
    }
    tStreamBuilder& object(const iExternalizable* object) {
        _writer.writeObject(object, _status);
        return *this;
    }
    // A pair with a value: ID, flag 1, the value as an object.
    tStreamBuilder& pair(std::int32_t id, const iExternalizable& value) {
        return i32(id).u32(1).object(&value);
    }
    tStreamBuilder& status(const tStatus2& internal) {
        // Uses the status's own stream form. In a description's stream it comes last, after the
        // pairs.
        internal.writeExternal(_writer, _status);
        return *this;
    }
    tStreamBuilder& successStatus() { return status(tStatus2()); }
    tBytes bytes() const {
        EXPECT_EQ(_status, 0);
        // The bytes are copied out, since most callers build the stream in a temporary whose
        // writer is gone at the end of the statement.
        return {_writer.data(), _writer.data() + _writer.size()};
    }

private:
    tMemoryObjectWriter _writer;
    std::int32_t _status = 0;
};

// Expects the write to succeed, and copies the bytes because the writer does not outlive the call.
tBytes streamOf(const tDescription& description) {
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    description.writeExternal(writer, status);
    EXPECT_EQ(status, 0);
    return {writer.data(), writer.data() + writer.size()};
}

std::int32_t readInto(tDescription& description, const tBytes& bytes,
                      std::size_t* position = nullptr) {
    // The resulting status is returned and not asserted, because several tests expect the read to
    // fail. The optional position tells where reading stopped, which shows whether the stream was
    // used up or left early.
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    std::int32_t status = 0;
    description.readExternal(reader, status);
    if (position != nullptr) {
        *position = reader.position();
    }
    return status;
}

// A status holding `code`, raised at a known place.
tStatus2 statusWith(std::int32_t code) {
    tStatus2 status;
    if (code != 0) {
        status._allocateImplementationObject(code, "test", "origin.cpp", 42, nullptr);
    }
    return status;
}

// Reaches the description's internal status, which only isValid shows to callers.
struct tInspect : tDescription {
    static const tStatus2& internalStatus(const tDescription& description) {
        // Naming the member through the derived class satisfies protected access. The resulting
        // pointer to member belongs to the base, so it can be applied to a description that is not
        // a tInspect.
        return description.*(&tInspect::_internalStatus);
    }
};

std::int32_t internalCode(const tDescription& description) {
    return tInspect::internalStatus(description).getCode();
}

// Gives the description the internal status `code` (its pairs are replaced by none).
void giveInternalStatus(tDescription& description, std::int32_t code) {
    // The status goes in through a stream of zero pairs followed by that status. Since the read
    // replaces the list, callers add their pairs after this call and not before. A failed ASSERT
    // leaves just this helper; the calling test runs on.
    ASSERT_EQ(readInto(description, tStreamBuilder().u32(0).status(statusWith(code)).bytes()), 0);
    ASSERT_EQ(internalCode(description), code);
}

// Whether two values hold the same tag and the same value, bit for bit for doubles (so a NaN
// matches a NaN and -0.0 does not match 0.0); two null values are the same.
template <class T> bool sameTyped(const iVariantData& a, const iVariantData& b) {
    const auto* x = valueAs<T>(&a);
    const auto* y = valueAs<T>(&b);
    // A cast that fails on either side means that T is not their common type. The answer is then
    // false, which lets sameOfAny go on to the next type.
    if (x == nullptr || y == nullptr) {
        return false;
    }
    const T left = x->getValue();
    const T right = y->getValue();
    if constexpr (std::is_same_v<T, double>) {
        // Comparing the bytes is what separates -0.0 from 0.0 and lets a NaN match an identical
        // NaN; the operator == would do the opposite in both cases.
        return std::memcmp(&left, &right, sizeof left) == 0;
    } else {
        return left == right;
    }
}

template <class... T> bool sameOfAny(const iVariantData& a, const iVariantData& b) {
    // The fold stops at the first type for which both values match.
    return (... || sameTyped<T>(a, b));
}

// Same class, same tag (whichever it is) and same value.
bool sameValue(const iVariantData* a, const iVariantData* b) {
    if (a == nullptr || b == nullptr) {
        // With at least one null pointer, equality of the pointers means that both are null.
        return a == b;
    }
    // The tag is compared apart from the type because the two can disagree: makeTagged can give an
    // i32 value the tag 3, which elsewhere stands for a double.
    return a->getDataType() == b->getDataType() &&
           sameOfAny<std::int32_t, std::uint32_t, std::uint64_t, double, nSTL::wstring>(*a, *b);
}

bool samePair(const tDescription::tAttributePair& a, const tDescription::tAttributePair& b) {
    return a.first == b.first && sameValue(a.second, b.second);
}

// The same pairs in the same order, null values included (unlike operator==).
::testing::AssertionResult samePairs(const tDescription& a, const tDescription& b) {
    const auto& x = a.getAttributeData();
    const auto& y = b.getAttributeData();
    // Equal sizes are settled first, so that one index is valid in both lists below.
    if (x.size() != y.size()) {
        return ::testing::AssertionFailure() << x.size() << " pairs against " << y.size();
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!samePair(x[i], y[i])) {
            return ::testing::AssertionFailure() << "pair " << i << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

// Every value of `copy` is its own object, none shared with `source`.
bool sharesNoValue(const tDescription& copy, const tDescription& source) {
    for (const auto& mine : copy.getAttributeData()) {
        for (const auto& theirs : source.getAttributeData()) {
            // Null is left out, because a null value copied as null shares no object.
            if (mine.second != nullptr && mine.second == theirs.second) {
                return false;
            }
        }
    }
    return true;
}

// Makes `value` hold `payload` under the tag `tag`, as a stream may make it whatever T's tag.
template <class T>
void makeTagged(tVariantAttributeData<T>& value, std::int32_t tag, const T& payload) {
    // Works through the value's own stream form: write a regular value, overwrite its tag, read
    // the result into the target. No setter for the tag is needed, and the payload keeps the
    // layout that T writes.
    auto source = valueOnTheStack<T>();
    source.initialize(payload);
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    source.writeExternal(writer, status);
    tBytes bytes(writer.data(), writer.data() + writer.size());
    const auto tagBits = static_cast<std::uint32_t>(tag);
    for (std::size_t i = 0; i < 4; ++i) {
        // The tag fills the first four bytes, lowest byte first. Tag 9 becomes 09 00 00 00 and tag
        // -1 becomes four bytes of FF. The shift works on the unsigned copy, so a negative tag
        // needs no special care.
        bytes[i] = static_cast<std::uint8_t>(tagBits >> (8 * i));
    }
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    value.readExternal(reader, status);
    // One status serves both the write and the read, so this check covers the two.
    ASSERT_EQ(status, 0);
    ASSERT_EQ(value.getDataType(), tag);
}

// A description read from a stream of `pairs` pairs built by `build`, with success status.
tFill fromStream(std::uint32_t pairs, std::function<void(tStreamBuilder&)> build) {
    // The count and the builder are captured by copy, so the returned function may outlive this
    // call and be run on several descriptions. The count is written as given; the builder has to
    // supply that many pairs for the read to succeed.
    return [pairs, build](tDescription& description) {
        tStreamBuilder stream;
        stream.u32(pairs);
        build(stream);
        ASSERT_EQ(readInto(description, stream.successStatus().bytes()), 0);
    };
}

class ConflictingAttributesTest : public ::testing::Test {
protected:
    // The fixture's leak check starts before the test body and is evaluated after the body's
    // locals are gone. Descriptions on the stack have released their values by then, so what
    // remains was leaked.
    void TearDown() override { EXPECT_EQ(_leaks.leakedAllocations(), 0) << "values leaked"; }

private:
    tKeelLeakCheck _leaks;
};

// --- set ------------------------------------------------------------------------------------

TEST_F(ConflictingAttributesTest, SetAppendsOnePairPerCallWithTheTagOfItsType) {
    struct tCase {
        const char* what;
        tFill set;
        std::int32_t id;
        std::int32_t tag;
        std::function<bool(const iVariantData&)> holds;
    };
    // Turns an expected value into a predicate. T is taken from the argument, so std::int32_t{1}
    // and std::uint32_t{1} give different checks. The comparison goes through sameTyped, which
    // makes the rows for NaN and -0.0 exact to the bit.
    auto holding = [](auto expected) {
        using T = decltype(expected);
        return std::function<bool(const iVariantData&)>([expected](const iVariantData& value) {
            auto wanted = valueOnTheStack<T>();
            wanted.initialize(expected);
            return sameTyped<T>(value, wanted);
        });
    };
    const nSTL::wstring longText =
        wide(u"Gr\u00FC\u00DFe aus dem Messger\u00E4t, \u03A9 \U0001F600");
    // The third and fourth columns are the pair's ID and the expected tag: 0 for i32, 1 for u32, 2
    // for u64, 3 for double and 4 for a wide string. ID 5 appears twice on purpose of the check
    // that a repeated ID appends a pair and does not replace the first.
    const tCase cases[] = {
        {"i32 1", [](tDescription& d) { d.set(5, std::int32_t{1}); }, 5, 0,
         holding(std::int32_t{1})},
        {"i32 2, same ID", [](tDescription& d) { d.set(5, std::int32_t{2}); }, 5, 0,
         holding(std::int32_t{2})},
        {"i32 min", [](tDescription& d) { d.set(-7, std::numeric_limits<std::int32_t>::min()); },
         -7, 0, holding(std::numeric_limits<std::int32_t>::min())},
        {"u32 max", [](tDescription& d) { d.set(8, std::uint32_t{0xFFFFFFFFu}); }, 8, 1,
         holding(std::uint32_t{0xFFFFFFFFu})},
        {"u64 max", [](tDescription& d) { d.set(9, std::numeric_limits<std::uint64_t>::max()); }, 9,
         2, holding(std::numeric_limits<std::uint64_t>::max())},
        {"f64 -0.0", [](tDescription& d) { d.set(10, -0.0); }, 10, 3, holding(-0.0)},
        {"f64 NaN", [](tDescription& d) { d.set(11, kNaN); }, 11, 3, holding(kNaN)},
        {"f64 infinity",
         [](tDescription& d) { d.set(12, -std::numeric_limits<double>::infinity()); }, 12, 3,
         holding(-std::numeric_limits<double>::infinity())},
        {"long wide string", [&](tDescription& d) { d.set(13, longText); }, 13, 4,
         holding(longText)},
        {"empty wide string", [](tDescription& d) { d.set(14, nSTL::wstring()); }, 14, 4,
         holding(nSTL::wstring())},
    };
    // One description takes the calls in table order, so pair i must come from row i.
    tDescription description;
    for (const tCase& c : cases) {
        c.set(description);
    }
    const auto& pairs = description.getAttributeData();
    ASSERT_EQ(pairs.size(), std::size(cases));
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const tCase& c = cases[i];
        EXPECT_EQ(pairs[i].first, c.id) << c.what;
        ASSERT_NE(pairs[i].second, nullptr) << c.what;
        EXPECT_EQ(pairs[i].second->getDataType(), c.tag) << c.what;
        EXPECT_TRUE(c.holds(*pairs[i].second)) << c.what;
    }
    EXPECT_EQ(description.isValid(), 1u);
    EXPECT_EQ(internalCode(description), 0);
}

TEST_F(ConflictingAttributesTest, SetKeepsAppendingAfterAnErrorAndClearMakesItValidAgain) {
    tDescription description;
    // A negative internal code makes the description invalid; zero and positive codes leave it
    // valid.
    giveInternalStatus(description, -5);
    EXPECT_EQ(description.isValid(), 0u);
    description.set(1, std::int32_t{10});
    description.set(2, wide(u"still stored"));
    ASSERT_EQ(description.getAttributeData().size(), 2u);
    EXPECT_NE(description.getAttributeData()[1].second, nullptr);
    // Storing a value successfully must not hide the earlier error, so the code is still -5 after
    // two good calls.
    EXPECT_EQ(description.isValid(), 0u);
    EXPECT_EQ(internalCode(description), -5);

    // clear empties the list but keeps its storage, which the comparison of capacities below
    // checks.
    const std::size_t capacity = description.getAttributeData().capacity();
    description.clear();
    EXPECT_EQ(description.isValid(), 1u);
    EXPECT_EQ(internalCode(description), 0);
    // Besides the code, the record with file and line has to be gone as well.
    EXPECT_FALSE(tInspect::internalStatus(description).hasImplementationObject());
    EXPECT_TRUE(description.getAttributeData().empty());
    EXPECT_EQ(description.getAttributeData().capacity(), capacity);
}

TEST_F(ConflictingAttributesTest, ClearDestroysEveryValue) {
    tDescription description;
    // Taken once the description exists, so the count covers what the three set calls add: the
    // values, the string's storage and the list.
    const std::size_t before = keelLiveAllocations();
    description.set(1, std::int32_t{1});
    description.set(2, wide(u"a wide string long enough to need its own storage"));
    description.set(3, 3.0);
    description.clear();
    // Only the list's storage is left.
    EXPECT_EQ(keelLiveAllocations(), before + 1);
}

// --- equality -------------------------------------------------------------------------------

TEST_F(ConflictingAttributesTest, EqualityComparesPairByPairByTag) {
    struct tCase {
        const char* what;
        tFill left;
        tFill right;
        std::uint32_t equal;
    };
    auto nothing = [](tDescription&) {};
    auto ints = [](std::initializer_list<std::pair<std::int32_t, std::int32_t>> pairs) {
        // The pairs are copied into a vector because the array behind an initializer_list lives
        // just as long as the statement that made it, while the returned function runs later.
        std::vector<std::pair<std::int32_t, std::int32_t>> list(pairs);
        return tFill([list](tDescription& d) {
            for (const auto& [id, value] : list) {
                d.set(id, value);
            }
        });
    };
    // ID 4 with flag 0: no object follows, and the pair gets a null value.
    auto nullPair = fromStream(1, [](tStreamBuilder& s) { s.i32(4).u32(0); });
    auto tagged = [](std::int32_t tag) {
        return tFill([tag](tDescription& d) {
            // An i32 value of 5 under ID 4, whose tag is chosen by the caller. With tag 0 it must
            // equal what set(4, 5) stores; with another tag it must not even equal its twin.
            auto value = valueOnTheStack<std::int32_t>();
            makeTagged(value, tag, std::int32_t{5});
            // The function from fromStream is run at once, so capturing the local value by
            // reference is valid.
            fromStream(1, [&](tStreamBuilder& s) { s.pair(4, value); })(d);
        });
    };
    auto withWarning = [ints](tDescription& d) {
        // The status goes in first, because reading it would wipe out pairs that were already set.
        giveInternalStatus(d, 3);
        ints({{1, 10}, {2, 20}})(d);
    };
    auto withError = [ints](tDescription& d) {
        giveInternalStatus(d, -3);
        ints({{1, 10}, {2, 20}})(d);
    };
    // The rules here differ from those of sameValue above. Two NaNs are unequal, 0.0 equals -0.0,
    // a null value equals nothing, and a tag that does not fit the value's type makes the pair
    // unequal. The internal status has no say: a description with error -3 still equals a valid
    // one with the same pairs.
    const tCase cases[] = {
        {"two empty lists", nothing, nothing, 1},
        {"same pairs", ints({{1, 10}, {2, 20}}), ints({{1, 10}, {2, 20}}), 1},
        {"same pairs in another order", ints({{1, 10}, {2, 20}}), ints({{2, 20}, {1, 10}}), 0},
        {"one pair more", ints({{1, 10}}), ints({{1, 10}, {1, 10}}), 0},
        {"empty and not empty", nothing, ints({{1, 10}}), 0},
        {"other ID", ints({{1, 10}}), ints({{2, 10}}), 0},
        {"other value", ints({{1, 10}}), ints({{1, 11}}), 0},
        {"i32 and u32 of the same number", ints({{1, 10}}),
         [](tDescription& d) { d.set(1, std::uint32_t{10}); }, 0},
        {"u64 differing in the high word",
         [](tDescription& d) { d.set(1, std::uint64_t{1} << 40); },
         [](tDescription& d) { d.set(1, std::uint64_t{1} << 41); }, 0},
        {"NaN and NaN", [](tDescription& d) { d.set(1, kNaN); },
         [](tDescription& d) { d.set(1, kNaN); }, 0},
        {"0.0 and -0.0", [](tDescription& d) { d.set(1, 0.0); },
         [](tDescription& d) { d.set(1, -0.0); }, 1},
        {"wide strings differing in case", [](tDescription& d) { d.set(1, wide(u"Volt")); },
         [](tDescription& d) { d.set(1, wide(u"volt")); }, 0},
        {"empty wide strings", [](tDescription& d) { d.set(1, nSTL::wstring()); },
         [](tDescription& d) { d.set(1, nSTL::wstring()); }, 1},
        {"null value on both sides", nullPair, nullPair, 0},
        {"null value and a value", nullPair, ints({{4, 5}}), 0},
        {"tag 7 on both sides", tagged(7), tagged(7), 0},
        {"tag -1 on both sides", tagged(-1), tagged(-1), 0},
        {"i32 value reporting the f64 tag on both sides", tagged(3), tagged(3), 0},
        {"tag 0 read from a stream", tagged(0), ints({{4, 5}}), 1},
        {"same pairs, warning against success", withWarning, ints({{1, 10}, {2, 20}}), 1},
        {"same pairs, error against success", withError, ints({{1, 10}, {2, 20}}), 1},
    };
    for (const tCase& c : cases) {
        tDescription left;
        tDescription right;
        c.left(left);
        c.right(right);
        EXPECT_EQ(left == right, c.equal) << c.what;
        // The swapped comparison shows that the answer does not depend on which side is asked.
        EXPECT_EQ(right == left, c.equal) << c.what;
    }
}

TEST_F(ConflictingAttributesTest, DescriptionHoldingANullValueIsUnequalToItself) {
    tDescription description;
    fromStream(2, [](tStreamBuilder& s) { s.i32(1).u32(0).i32(2).u32(0); })(description);
    // A shortcut for equal addresses in operator== would answer 1 here. Two null values are
    // unequal, and that holds for an object compared with itself too.
    EXPECT_EQ(description == description, 0u);
    tDescription empty;
    EXPECT_EQ(empty == empty, 1u);
}

// --- copy step: clone, copy construction, assignment -----------------------------------------

// What becomes of a source with internal status `source`, through each way of copying it,
// into a target whose internal status is `target` (assignment only).
TEST_F(ConflictingAttributesTest, CopyRulesBetweenSuccessWarningAndError) {
    // The order matters: the enumerators serve as indexes into wayNames, so a new way of copying
    // needs its name at the same place.
    enum class tWay { construct, assign, clone };
    struct tCase {
        tWay way;
        std::int32_t source;
        std::int32_t target;
        bool copied;           // the target holds the source's pairs afterwards
        bool keepsTarget;      // the target is left exactly as it was
        std::int32_t internal; // the target's internal status afterwards
    };
    // clang-format off
    const tCase cases[] = {
        // way             source target copied keepsTarget internal
        {tWay::construct,   0,     0,    true,  false,       0},
        {tWay::construct,   7,     0,    true,  false,       7},
        {tWay::construct,  -5,     0,    false, false,       0},
        {tWay::clone,       0,     0,    true,  false,       0},
        {tWay::clone,       7,     0,    true,  false,       7},
        {tWay::clone,      -5,     0,    false, false,       0},
        {tWay::assign,      0,     0,    true,  false,       0},
        {tWay::assign,      0,     3,    true,  false,       0},
        {tWay::assign,      0,    -6,    true,  false,       0},
        {tWay::assign,      7,     3,    true,  false,       7},
        {tWay::assign,      7,    -6,    true,  false,       7},
        {tWay::assign,     -5,     0,    false, true,        0},
        {tWay::assign,     -5,     3,    false, true,        3},
        {tWay::assign,     -5,    -6,    false, true,       -6},
    };
    // clang-format on
    const char* const wayNames[] = {"copy construction", "assignment", "clone"};
    for (const tCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << wayNames[static_cast<int>(c.way)] << ", source "
                                          << c.source << ", target " << c.target);
        tDescription source;
        // The status precedes the pairs, as the read behind it empties the list. The source with
        // code -5 still gets its three pairs, so an empty copy is due to the copy rule and not to
        // an empty source.
        giveInternalStatus(source, c.source);
        source.set(1, std::int32_t{10});
        source.set(2, wide(u"two"));
        source.set(3, std::uint64_t{3});

        // A twin of the assignment target, built in the same way and never assigned to. It shows
        // what the target looked like when an assignment is expected to change nothing.
        tDescription original;
        giveInternalStatus(original, c.target);
        original.set(99, 9.5);

        const tDescription* target = nullptr;
        // Holds the constructed copy beyond the switch, so that target stays valid for the checks
        // below.
        std::optional<tDescription> constructed;
        iCloneable* clone = nullptr;
        tDescription assigned;
        switch (c.way) {
        case tWay::construct:
            constructed.emplace(source);
            target = &*constructed;
            break;
        case tWay::assign:
            giveInternalStatus(assigned, c.target);
            assigned.set(99, 9.5);
            // With source -5 and target 3, this must leave the pair 99 with 9.5 and the code 3 in
            // place.
            assigned = source;
            target = &assigned;
            break;
        case tWay::clone: {
            std::int32_t status = 0;
            clone = source.clone(status);
            // The caller's status stays 0 even for a source in error. The refusal shows in the
            // clone itself, which is empty and valid.
            EXPECT_EQ(status, 0);
            ASSERT_NE(clone, nullptr);
            target = static_cast<const tDescription*>(
                clone->___CPPKRLDynamicCast(&tDescription::___classID));
            ASSERT_NE(target, nullptr);
            break;
        }
        }
        if (c.copied) {
            EXPECT_TRUE(samePairs(*target, source));
            EXPECT_EQ(*target == source, 1u);
            EXPECT_TRUE(sharesNoValue(*target, source));
        } else if (c.keepsTarget) {
            // An assignment that was refused must leave the pairs and the internal code of the
            // target alone.
            EXPECT_TRUE(samePairs(*target, original));
        } else {
            // Copying a source with -5 by construction or clone has no earlier content to keep, so
            // the result is an empty description with code 0.
            EXPECT_TRUE(target->getAttributeData().empty());
        }
        EXPECT_EQ(internalCode(*target), c.internal);
        EXPECT_EQ(target->isValid(), c.internal >= 0 ? 1u : 0u);
        // True for the rows in which a warning of 7 was copied. In the rows with -5 the internal
        // code ends as 0, 3 or -6, so there is no record of the source to look for.
        if (c.internal == c.source && c.source != 0) {
            // The whole status travels, with the place where it was raised.
            EXPECT_STREQ(tInspect::internalStatus(*target).getFile(), "origin.cpp");
            EXPECT_EQ(tInspect::internalStatus(*target).getLine(), 42u);
        }
        if (clone != nullptr) {
            std::int32_t status = 0;
            // The clone belongs to the caller and is known here by its interface, so it is
            // destroyed through its class.
            destroyByClass(clone, status);
        }
    }
}

TEST_F(ConflictingAttributesTest, SelfAssignmentChangesNothing) {
    tDescription description;
    giveInternalStatus(description, 4);
    description.set(1, wide(u"kept"));
    const iVariantData* value = description.getAttributeData()[0].second;
    tDescription& self = description;
    description = self;
    ASSERT_EQ(description.getAttributeData().size(), 1u);
    // The same address shows that the value was neither destroyed nor replaced by a clone of
    // itself.
    EXPECT_EQ(description.getAttributeData()[0].second, value);
    EXPECT_EQ(internalCode(description), 4);
}

TEST_F(ConflictingAttributesTest, CopyOfANullValueIsNullAndLaterValuesAreStillCopied) {
    tDescription source;
    fromStream(3, [](tStreamBuilder& s) {
        auto value = valueOnTheStack<double>();
        value.initialize(2.5);
        // Nulls on both sides of the 2.5 show that the copy step neither stops at a null value nor
        // loses its place in the list.
        s.i32(1).u32(0).pair(2, value).i32(3).u32(0);
    })(source);
    const tDescription copy(source);
    EXPECT_TRUE(samePairs(copy, source));
    EXPECT_NE(copy.getAttributeData()[1].second, nullptr);
    // A null value in the source is content and no failure, so the copy stays valid, unlike the
    // copy whose value failed to clone in a test below.
    EXPECT_EQ(copy.isValid(), 1u);
}

TEST_F(ConflictingAttributesTest, CopiedValuesAreBoundToTheRegistry) {
    tDescription source;
    source.set(1, std::uint32_t{7});
    std::int32_t status = 0;
    const tClass registered = tClass::forName("nBRAXEN100::tVariantAttributeData<u32>", status);
    ASSERT_EQ(status, 0);
    // Makes sure that the class found by name is bound to the registry before the copy is measured
    // against it.
    ASSERT_NE(registered.getRegistryWord(), 0u);
    const tDescription copy(source);
    ASSERT_NE(copy.getAttributeData()[0].second, nullptr);
    // The class is asked from the copied value, not from the source, since the copy step made that
    // object.
    const tClass cached =
        copy.getAttributeData()[0].second->___ORBGetTObject().getTObjectClass(status);
    EXPECT_EQ(cached, registered);
}

// A value of a valid source that cannot be cloned leaves it and every later value out of the
// copy, and the copy says so: it is not valid.
TEST_F(ConflictingAttributesTest, ValueThatCannotBeClonedMakesTheCopyInvalid) {
    struct tCase {
        const char* what;
        std::uint32_t mode;
        std::int32_t internal;
    };
    // The first three modes deliver no usable value and no reason, so the copy step supplies
    // kStatusWrongClass itself. In the last one the clone gives its own code, -777, and that code
    // must come through unchanged.
    const tCase cases[] = {
        {"clone is no variant value", tRogueValue::kCloneIsNoValue, kStatusWrongClass},
        {"value refuses iCloneable", tRogueValue::kRefusesCloneable, kStatusWrongClass},
        {"clone is null without a status", tRogueValue::kCloneIsNull, kStatusWrongClass},
        {"clone fails with its own status", tRogueValue::kCloneFailsWithStatus,
         tRogueValue::kRogueStatus},
    };
    for (const tCase& c : cases) {
        tDescription source;
        tRogueValue rogue;
        rogue.mode = c.mode;
        auto first = valueOnTheStack<std::int32_t>();
        first.initialize(10);
        // This value could be cloned without trouble. Its absence from the copy shows that the
        // copy step stops trying after the first failure, while the ID is still recorded.
        auto last = valueOnTheStack<std::int32_t>();
        last.initialize(30);
        fromStream(3, [&](tStreamBuilder& s) { s.pair(1, first).pair(2, rogue).pair(3, last); })(
            source);
        ASSERT_EQ(source.getAttributeData().size(), 3u) << c.what;

        const tDescription constructed(source);
        tDescription assigned;
        // The target starts with warning 2, so the code found afterwards must have replaced it.
        giveInternalStatus(assigned, 2);
        assigned = source;
        std::int32_t status = 0;
        iCloneable* clone = source.clone(status);
        ASSERT_NE(clone, nullptr);
        // As with a source in error, the caller learns nothing from the status of clone: the
        // failure is in the clone's internal status, and isValid has to be asked.
        EXPECT_EQ(status, 0) << c.what;
        const auto* cloned = static_cast<const tDescription*>(
            clone->___CPPKRLDynamicCast(&tDescription::___classID));

        for (const tDescription* copy :
             {&constructed, static_cast<const tDescription*>(&assigned), cloned}) {
            const auto& pairs = copy->getAttributeData();
            // Failing at the second value does not shorten the list: IDs 2 and 3 are there, both
            // with null values.
            ASSERT_EQ(pairs.size(), 3u) << c.what;
            EXPECT_TRUE(samePair(pairs[0], source.getAttributeData()[0])) << c.what;
            EXPECT_EQ(pairs[1].first, 2);
            EXPECT_EQ(pairs[1].second, nullptr) << c.what;
            EXPECT_EQ(pairs[2].first, 3);
            EXPECT_EQ(pairs[2].second, nullptr) << c.what;
            EXPECT_EQ(copy->isValid(), 0u) << c.what;
            EXPECT_EQ(internalCode(*copy), c.internal) << c.what;
            // The failure is recorded under the library's component name, also when its code came
            // from the value's own clone.
            EXPECT_STREQ(tInspect::internalStatus(*copy).getComponent(), "braxenu");
        }
        // The failure belongs to the copies; the source stays valid.
        EXPECT_EQ(source.isValid(), 1u);
        destroyByClass(clone, status);
    }
}

// --- streams --------------------------------------------------------------------------------

TEST_F(ConflictingAttributesTest, StreamIsCountPairsWithFlagsAndValuesThenTheInternalStatus) {
    auto value = valueOnTheStack<std::int32_t>();
    value.initialize(-3);
    auto text = valueOnTheStack<nSTL::wstring>();
    text.initialize(wide(u"eight"));
    const tStatus2 warning = statusWith(11);
    tDescription description;
    ASSERT_EQ(
        readInto(description,
                 tStreamBuilder().u32(2).pair(5, value).i32(6).u32(0).status(warning).bytes()),
        0);
    // Added after the read, so the expected stream below proves two things at once: pairs from
    // both origins are written alike, and set left the warning 11 in place.
    description.set(8, wide(u"eight"));

    // Byte for byte: the count 3, then ID, flag 1 and object for pairs 5 and 8, just ID and flag 0
    // for pair 6, and the internal status at the end.
    const tBytes expected =
        tStreamBuilder().u32(3).pair(5, value).i32(6).u32(0).pair(8, text).status(warning).bytes();
    EXPECT_EQ(streamOf(description), expected);
}

TEST_F(ConflictingAttributesTest, NewDescriptionWritesCountZeroAndItsStatus) {
    const tDescription empty;
    const tBytes bytes = streamOf(empty);
    EXPECT_EQ(bytes, tStreamBuilder().u32(0).successStatus().bytes());

    tDescription read;
    // The reader starts with a warning and a pair, so the read has to replace both and cannot pass
    // by leaving things as they are.
    giveInternalStatus(read, 5);
    read.set(2, std::int32_t{2});
    std::size_t position = 0;
    EXPECT_EQ(readInto(read, bytes, &position), 0);
    // Reading must end exactly at the end of the stream, since whatever follows a description in a
    // larger stream starts there.
    EXPECT_EQ(position, bytes.size());
    EXPECT_TRUE(read.getAttributeData().empty());
    EXPECT_EQ(internalCode(read), 0);
}

TEST_F(ConflictingAttributesTest, RoundTripOfEveryContentKind) {
    struct tCase {
        const char* what;
        tFill fill;
        std::int32_t internal;
    };
    const tCase cases[] = {
        {"every type and edge value",
         [](tDescription& d) {
             d.set(1, std::numeric_limits<std::int32_t>::min());
             // ID 1 is used a second time, so the round trip also has to keep duplicates and their
             // order.
             d.set(1, std::int32_t{-1});
             d.set(2, std::uint32_t{0xFFFFFFFFu});
             d.set(3, std::numeric_limits<std::uint64_t>::max());
             d.set(4, -0.0);
             d.set(5, kNaN);
             d.set(6, std::numeric_limits<double>::denorm_min());
             d.set(7, wide(u"\u00B5A \u2264 5, \U0001F50C"));
             d.set(8, nSTL::wstring());
         },
         0},
        {"null values between values",
         fromStream(4,
                    [](tStreamBuilder& s) {
                        auto value = valueOnTheStack<std::uint64_t>();
                        value.initialize(42);
                        s.i32(1).u32(0).pair(2, value).i32(3).u32(0).i32(4).u32(0);
                    }),
         0},
        {"value with a tag outside 0 to 4",
         [](tDescription& d) {
             auto value = valueOnTheStack<nSTL::wstring>();
             // Tag 9 belongs to none of the five types. It has to survive the trip together with
             // the string, which samePairs checks by comparing tag and value.
             makeTagged(value, 9, wide(u"tagged nine"));
             fromStream(1, [&](tStreamBuilder& s) { s.pair(1, value); })(d);
         },
         0},
        {"warning with its location",
         [](tDescription& d) {
             giveInternalStatus(d, 12);
             d.set(1, 1.5);
         },
         12},
        {"error with its location",
         [](tDescription& d) {
             // A description in error is still written and read in full: the stream's own status
             // stays 0 while -12 travels as content.
             giveInternalStatus(d, -12);
             d.set(1, 1.5);
         },
         -12},
    };
    for (const tCase& c : cases) {
        tDescription written;
        c.fill(written);
        const tBytes bytes = streamOf(written);
        tDescription read;
        read.set(77, std::int32_t{77}); // replaced by the read
        std::size_t position = 0;
        EXPECT_EQ(readInto(read, bytes, &position), 0) << c.what;
        EXPECT_EQ(position, bytes.size()) << c.what;
        EXPECT_TRUE(samePairs(read, written)) << c.what;
        EXPECT_EQ(internalCode(read), c.internal) << c.what;
        if (c.internal != 0) {
            EXPECT_STREQ(tInspect::internalStatus(read).getFile(), "origin.cpp") << c.what;
            EXPECT_EQ(tInspect::internalStatus(read).getLine(), 42u) << c.what;
        }
        // Writing the result again must give identical bytes. This also covers what samePairs does
        // not look at, namely the rest of the status record.
        EXPECT_EQ(streamOf(read), bytes) << c.what;
    }
}

TEST_F(ConflictingAttributesTest, FlagTwoLeavesANullValueAndTheNextItemIsTheNextID) {
    auto value = valueOnTheStack<std::int32_t>();
    value.initialize(20);
    // Flag 2 is treated like flag 0: no object is read for ID 1. Had the reader looked for one, it
    // would have taken the following ID 2 for the start of an object, and the position check below
    // would fail.
    const tBytes bytes =
        tStreamBuilder().u32(3).i32(1).u32(2).pair(2, value).i32(3).u32(0).successStatus().bytes();
    tDescription read;
    std::size_t position = 0;
    ASSERT_EQ(readInto(read, bytes, &position), 0);
    EXPECT_EQ(position, bytes.size());
    const auto& pairs = read.getAttributeData();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].first, 1);
    EXPECT_EQ(pairs[0].second, nullptr);
    EXPECT_EQ(pairs[1].first, 2);
    // The middle pair arriving intact shows that the reader was still in step after the odd flag.
    EXPECT_TRUE(sameValue(pairs[1].second, &value));
    EXPECT_EQ(pairs[2].first, 3);
    EXPECT_EQ(pairs[2].second, nullptr);
    EXPECT_EQ(read.isValid(), 1u);
}

TEST_F(ConflictingAttributesTest, PairHoldingADescriptionInsteadOfAValue) {
    auto first = valueOnTheStack<std::int32_t>();
    first.initialize(10);
    // It can be written as an object like a value can, but it is no variant value. The reader
    // finds that out after it has rebuilt the object.
    const tDeviceGUIDStatusDescription device{tGUID(_GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}})};
    auto last = valueOnTheStack<std::int32_t>();
    last.initialize(30);
    // The same leading items, written separately to learn their length. That is the position at
    // which the read has to stop.
    const tBytes upToTheDescription =
        tStreamBuilder().u32(3).pair(1, first).pair(2, device).bytes();
    const tBytes bytes = tStreamBuilder()
                             .u32(3)
                             .pair(1, first)
                             .pair(2, device)
                             .pair(3, last)
                             .successStatus()
                             .bytes();

    tDescription read;
    std::size_t position = 0;
    EXPECT_EQ(readInto(read, bytes, &position), kStatusWrongClass);
    // Nothing after the description was read.
    EXPECT_EQ(position, upToTheDescription.size());
    const auto& pairs = read.getAttributeData();
    // The pair with the wrong object is kept with a null value; pair 3 was never reached.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_TRUE(sameValue(pairs[0].second, &first));
    EXPECT_EQ(pairs[1].first, 2);
    EXPECT_EQ(pairs[1].second, nullptr);
    // The description that came back was destroyed: the fixture finds no leak.
}

TEST_F(ConflictingAttributesTest, ForgedCountReservesOnlyForPairsThatArrive) {
    // 200 real pairs follow whichever count is announced, and no status comes after them.
    for (const std::uint32_t forged : {0xFFFFFFFFu, 0x10000000u, 1000u}) {
        tStreamBuilder stream;
        stream.u32(forged);
        for (std::int32_t id = 0; id < 200; ++id) {
            stream.i32(id).u32(0);
        }
        const tBytes bytes = stream.bytes();
        tDescription read;
        const std::size_t liveBefore = keelLiveBytes();
        // The peak is measured from here, so that memory used while building the stream does not
        // count.
        keelResetPeakBytes();
        std::size_t position = 0;
        // The read takes in the 200 pairs and fails on the ID of the next one, where the stream
        // ends.
        EXPECT_LT(readInto(read, bytes, &position), 0) << forged;
        EXPECT_EQ(position, bytes.size()) << forged;
        EXPECT_EQ(read.getAttributeData().size(), 200u) << forged;
        // Reserving by the announced count would go far beyond this limit: 0x10000000 pairs of at
        // least eight bytes, an ID and a pointer, come to 2 GiB or more. The 200 pairs that do
        // arrive fit well within it.
        EXPECT_LT(keelPeakBytes() - liveBefore, 16u * 1024u) << forged;
    }
}

TEST_F(ConflictingAttributesTest, TruncatedStreamKeepsThePairsReadSoFar) {
    tDescription written;
    written.set(1, std::int32_t{1});
    written.set(2, wide(u"two, with enough text to need storage"));
    written.set(3, 3.0);
    const tBytes bytes = streamOf(written);
    // Cuts the stream at each length short of the full one, from nothing at all to one byte
    // missing. The status closes the stream, so even the last cut must fail after the pairs have
    // been read.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        tDescription read;
        tMemoryObjectReader reader(bytes.data(), size);
        std::int32_t status = 0;
        read.readExternal(reader, status);
        EXPECT_LT(status, 0) << size;
        const auto& pairs = read.getAttributeData();
        ASSERT_LE(pairs.size(), 3u) << size;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // A pair whose value failed to be read is kept without it.
            const bool last = i + 1 == pairs.size();
            // Pairs before the last must be complete. The last may have a null value: a cut right
            // after the flag of pair 2 leaves two pairs, the second with ID 2 and no value.
            EXPECT_TRUE(samePair(pairs[i], written.getAttributeData()[i]) ||
                        (last && pairs[i].first == written.getAttributeData()[i].first &&
                         pairs[i].second == nullptr))
                << size << ", pair " << i;
        }
    }
}

TEST_F(ConflictingAttributesTest, NegativeStatusOnEntryWritesAndReadsNothing) {
    tDescription description;
    description.set(1, std::int32_t{1});
    tMemoryObjectWriter writer;
    // This status is not reset, so the write, the read and the clone below all start with -8 and
    // must leave it at that.
    std::int32_t status = -8;
    description.writeExternal(writer, status);
    EXPECT_EQ(writer.size(), 0u);
    EXPECT_EQ(status, -8);

    const tBytes bytes = streamOf(tDescription());
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    description.readExternal(reader, status);
    EXPECT_EQ(status, -8);
    EXPECT_EQ(reader.position(), 0u);
    // The pair set at the start is still there, so the read gave up before it emptied the list.
    EXPECT_EQ(description.getAttributeData().size(), 1u);

    // With an error on entry no clone is made, and there is nothing to destroy.
    EXPECT_EQ(description.clone(status), nullptr);
    EXPECT_EQ(status, -8);
}

TEST_F(ConflictingAttributesTest, TravelsAsAnObjectByItsRegisteredNameAndInsideAStatus) {
    std::int32_t status = 0;
    const tClass byName =
        tClass::forName("nBRAXEN100::tConflictingAttributesStatusDescription", status);
    ASSERT_EQ(status, 0);
    // Finding the class's own static record by name shows that the registration took effect, which
    // reading the object back by name relies on.
    EXPECT_EQ(byName.getRecord(), &tDescription::___myClassImplementation);

    tDescription description;
    description.set(1, std::int32_t{1});
    description.set(2, wide(u"two"));
    // Declared after the description and so destroyed before it, which keeps the pointer handed
    // over in the next line valid for as long as the status lives.
    tStatus2 sent;
    sent._allocateImplementationObject(-50104, "driver", "driver.cpp", 7, &description);
    tMemoryObjectWriter writer;
    sent.writeExternal(writer, status);
    tStatus2 received;
    tMemoryObjectReader reader(writer.data(), writer.size());
    received.readExternal(reader, status);
    // The lookup, the write and the read went through one status, so this check stands for them.
    ASSERT_EQ(status, 0);
    const iStatus2Description* carried = received.getDescription();
    ASSERT_NE(carried, nullptr);
    const auto* read =
        static_cast<const tDescription*>(carried->___CPPKRLDynamicCast(&tDescription::___classID));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(samePairs(*read, description));
    // A status description is no variant value. This null answer is what lets a read reject a
    // description in the place of a value.
    EXPECT_EQ(carried->___CPPKRLDynamicCast(&iVariantData::___classID), nullptr);
    // The cast to the interface must lead to the same address as the pointer it started from.
    EXPECT_EQ(carried->___CPPKRLDynamicCast(&iStatus2Description::___classID),
              static_cast<const void*>(carried));
}

// --- running out of memory ------------------------------------------------------------------

// set, with each allocation it makes failing in turn: the value (and a wide string's copy)
// leaves the pair with a null value, the list's growth drops the pair; both are recorded.
TEST_F(ConflictingAttributesTest, SetWithoutMemory) {
    struct tCase {
        const char* what;
        tFill set;
        // The allocations set makes on a full list: one for the value and one for the list's
        // growth, and for a wide string one more for the copy of its characters.
        std::uint64_t allocations;
    };
    // Made before the sweep, so that only set's own allocations fail.
    const nSTL::wstring text = wide(u"a wide string that needs storage");
    const tCase cases[] = {
        {"i32", [](tDescription& d) { d.set(5, std::int32_t{5}); }, 2},
        {"u32", [](tDescription& d) { d.set(5, std::uint32_t{5}); }, 2},
        {"u64", [](tDescription& d) { d.set(5, std::uint64_t{5}); }, 2},
        {"f64", [](tDescription& d) { d.set(5, 5.0); }, 2},
        {"wide string", [&text](tDescription& d) { d.set(5, text); }, 3},
    };
    for (const tCase& c : cases) {
        std::uint32_t nullValue = 0;
        std::uint32_t dropped = 0;
        const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
            // Lives outside the inner block, so that the description has already been destroyed
            // when the leaks are counted.
            tKeelLeakCheck leaks;
            {
                // Four pairs fill the room the first one reserves, so the fifth needs the
                // list to grow.
                tDescription description;
                for (std::int32_t id = 1; id <= 4; ++id) {
                    description.set(id, id);
                }
                const std::uint64_t before = keelInjectedFailures();
                keelRunFailingAt(n, [&] { c.set(description); });
                // An unchanged counter means that n lies beyond the last allocation of set, so
                // nothing failed and there is nothing to check.
                if (keelInjectedFailures() == before) {
                    return;
                }
                const auto& pairs = description.getAttributeData();
                // The size tells which allocation failed. Five pairs with a null at the end mean
                // that the value or its string was missing, four pairs mean that the list could
                // not grow.
                if (pairs.size() == 5 && pairs[4].second == nullptr) {
                    ++nullValue;
                    EXPECT_EQ(pairs[4].first, 5);
                } else if (pairs.size() == 4) {
                    ++dropped;
                }
                ASSERT_GE(pairs.size(), 4u);
                // The pairs from before the failing call must come through it with their IDs and
                // values.
                for (std::int32_t i = 0; i < 4; ++i) {
                    EXPECT_EQ(pairs[i].first, i + 1);
                    EXPECT_NE(pairs[i].second, nullptr);
                }
                EXPECT_EQ(description.isValid(), 0u) << c.what << ", allocation " << n;
                EXPECT_EQ(internalCode(description), kStatusOutOfMemory) << c.what;
            }
            EXPECT_EQ(leaks.leakedAllocations(), 0) << c.what << ", allocation " << n;
        });
        EXPECT_EQ(fired, c.allocations) << c.what;
        EXPECT_EQ(dropped, 1u) << c.what;
        // For the wide string this makes three failures: one dropped pair and two null values. For
        // the number types it is one of each.
        EXPECT_EQ(nullValue, c.allocations - 1) << c.what;
    }
}

TEST_F(ConflictingAttributesTest, ListThatOnceFailedToGrowReportsAgainAfterClear) {
    tDescription description;
    // On an empty list the first allocation is the value and the second the list's storage.
    // Failing the second drops the pair, so the value made for it has to be released as well.
    keelRunFailingAt(2, [&] { description.set(1, std::int32_t{1}); });
    ASSERT_TRUE(description.getAttributeData().empty());
    EXPECT_EQ(internalCode(description), kStatusOutOfMemory);
    description.clear();
    EXPECT_EQ(description.isValid(), 1u);
    description.set(1, std::int32_t{1});
    EXPECT_EQ(description.getAttributeData().size(), 1u);
    // The new pair was stored, yet the description is invalid again. The failure remembered by the
    // list outlives clear, and the next set records it anew.
    EXPECT_EQ(description.isValid(), 0u);
}

// A source with every content kind, for the sweeps below: a null value and a value of each
// type (the wide string only when `withText`).
void fillEveryKind(tDescription& description, std::int32_t internal = 0, bool withText = true) {
    // The null value enters through a stream, because a successful set always stores a value.
    // Since the read replaces list and status, it has to come before the set calls.
    ASSERT_EQ(readInto(description,
                       tStreamBuilder().u32(1).i32(6).u32(0).status(statusWith(internal)).bytes()),
              0);
    description.set(1, std::int32_t{-1});
    description.set(2, std::uint32_t{2});
    description.set(3, std::uint64_t{3});
    description.set(4, 4.5);
    // Without the string there are six pairs, the null one and five numbers; with it there are
    // seven.
    if (withText) {
        description.set(5, wide(u"a wide string that needs storage of its own"));
    }
    description.set(7, std::int32_t{7});
}

// Assignment and clone of `source`, with each allocation they make failing in turn: a copy
// is either complete and valid or not valid, a clone that cannot be made is null, and no
// value leaks.
void sweepCopies(const tDescription& source) {
    std::uint32_t invalid = 0;
    const std::uint64_t assigned = keelSweepAllocationFailures([&](std::uint64_t n) {
        tKeelLeakCheck leaks;
        {
            tDescription target;
            // The target is empty and valid beforehand, so a failure found in it was recorded by
            // this assignment.
            keelRunFailingAt(n, [&] { target = source; });
            if (target.isValid() == 1) {
                EXPECT_TRUE(samePairs(target, source)) << "assignment, allocation " << n;
            } else {
                ++invalid;
                EXPECT_EQ(internalCode(target), kStatusOutOfMemory) << "allocation " << n;
                // Either kind of failure is allowed here: a value that is missing keeps its pair,
                // a list without storage has fewer pairs than the source.
                EXPECT_LE(target.getAttributeData().size(), source.getAttributeData().size());
            }
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0) << "assignment, allocation " << n;
    });
    // A lower bound on the work: for six pairs with one null value, five values and the list's
    // storage already make six allocations.
    EXPECT_GE(assigned, source.getAttributeData().size());
    // No failing allocation may pass unnoticed, so there must be as many invalid targets as
    // failures.
    EXPECT_EQ(invalid, assigned);

    std::uint32_t refused = 0;
    const std::uint64_t cloned = keelSweepAllocationFailures([&](std::uint64_t n) {
        tKeelLeakCheck leaks;
        std::int32_t status = 0;
        iCloneable* clone = keelRunFailingAt(n, [&] { return source.clone(status); });
        // Null is the answer when the new description itself could not be allocated. That failure
        // has no object to be recorded in, so it goes to the caller's status.
        if (clone == nullptr) {
            ++refused;
            EXPECT_EQ(status, kStatusOutOfMemory) << "allocation " << n;
        } else {
            // Once the clone exists, later failures are recorded inside it and the caller's status
            // stays 0.
            EXPECT_EQ(status, 0);
            const auto* copy = static_cast<const tDescription*>(
                clone->___CPPKRLDynamicCast(&tDescription::___classID));
            ASSERT_NE(copy, nullptr);
            if (copy->isValid() == 1) {
                EXPECT_TRUE(samePairs(*copy, source)) << "clone, allocation " << n;
            } else {
                EXPECT_EQ(internalCode(*copy), kStatusOutOfMemory) << "allocation " << n;
            }
            // A separate status for the destruction, so that it does not mix with the outcome of
            // clone.
            std::int32_t local = 0;
            destroyByClass(clone, local);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0) << "clone, allocation " << n;
    });
    EXPECT_EQ(refused, 1u);
    // Clone does the same copying as assignment plus one allocation for the object itself, and
    // that one accounts for the single refusal above.
    EXPECT_EQ(cloned, assigned + 1);
    EXPECT_EQ(source.isValid(), 1u);
}

TEST_F(ConflictingAttributesTest, CopyAndCloneWithoutMemory) {
    tDescription source;
    // The source holds numbers and a null value, so the values to be cloned need no string
    // storage.
    fillEveryKind(source, 0, false);
    sweepCopies(source);
}

// Disabled until tVariantAttributeData<wstring>::clone reports a string copy that failed:
// today that clone comes back with an empty string and status 0, so the copy step cannot
// tell that the value is missing and the copy claims to be complete.
TEST_F(ConflictingAttributesTest, CopyAndCloneOfAWideStringValueWithoutMemory) {
    tDescription source;
    fillEveryKind(source);
    sweepCopies(source);
}

// readExternal, with each allocation it makes failing in turn: a failed read keeps the pairs
// read so far; a list that cannot grow fails the read and the description; nothing leaks.
TEST_F(ConflictingAttributesTest, ReadWithoutMemory) {
    tDescription warned;
    // Warning 9 marks a complete read: an internal code of 9 cannot come from the new description,
    // which starts at 0.
    fillEveryKind(warned, 9);
    // Written before the sweep, so that just the read meets failing allocations.
    const tBytes bytes = streamOf(warned);
    std::uint32_t listFailures = 0;
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        tKeelLeakCheck leaks;
        {
            tDescription read;
            const std::int32_t status = keelRunFailingAt(n, [&] { return readInto(read, bytes); });
            const auto& pairs = read.getAttributeData();
            if (status == 0) {
                EXPECT_TRUE(samePairs(read, warned)) << "allocation " << n;
                EXPECT_EQ(internalCode(read), 9);
            } else {
                ASSERT_LE(pairs.size(), warned.getAttributeData().size());
                for (std::size_t i = 0; i < pairs.size(); ++i) {
                    const bool last = i + 1 == pairs.size();
                    // The last pair may lack its value when the failure struck while that value
                    // was being read; the pairs before it must match the source.
                    EXPECT_TRUE(samePair(pairs[i], warned.getAttributeData()[i]) ||
                                (last && pairs[i].second == nullptr))
                        << "allocation " << n << ", pair " << i;
                }
                // Failing to read a value shows in the returned status, while the description
                // itself stays valid. It becomes invalid when its list cannot grow, and then both
                // codes must report the missing memory.
                if (read.isValid() == 0) {
                    ++listFailures;
                    EXPECT_EQ(status, kStatusOutOfMemory);
                    EXPECT_EQ(internalCode(read), kStatusOutOfMemory);
                }
            }
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0) << "allocation " << n;
    });
    // Six values that are not null, the string's storage and the list make at least eight
    // allocations.
    EXPECT_GT(fired, 7u);
    // Exactly one of the failures is expected to invalidate the description itself; the others
    // must be visible in the read's status alone.
    EXPECT_EQ(listFailures, 1u);
}

} // namespace nCONFLICTINGTEST
} // namespace nBRAXEN100
