// A wide-string value whose text cannot be copied for lack of memory must not pass for a
// complete copy. Found by the allocation sweep: the clone of a tVariantAttributeData<wstring>
// answered success with an empty text when the copy of the text failed, and the copy step of
// tConflictingAttributesStatusDescription (copy construction, assignment, clone) stored that
// clone, so the copy stayed valid but had lost the value.
//
// Input: a description holding one pair with a wide-string value of more than 7 units (so
// the text needs memory of its own), copied with the allocation of the clone's text failing:
// the first allocation of the copy is the new value object, the second its text.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "braxen/stl/string.h"
#include "braxenTestSupport/streamClasses.h"
#include "keel/keelTesting.h"

namespace {

using namespace nBRAXENFUZZ;

const nSTL::wstring& text() {
    static const nSTL::wstring value(u"a value long enough for the heap");
    return value;
}

TEST(WideStringValueCopy, ACloneWhoseTextCannotBeCopiedFailsOrIsComplete) {
    tVariantWideString* source = newInstance<tVariantWideString>();
    source->initialize(text());
    const tKeelLeakCheck leaks;
    std::int32_t status = 0;
    nVELKAN100::iCloneable* clone = keelRunFailingAt(2, [&] { return source->clone(status); });
    tVariantWideString* copy =
        clone == nullptr
            ? nullptr
            : exactly<tVariantWideString>(dynamic_cast<nVELKAN100::iExternalizable*>(clone));
    if (copy != nullptr) {
        EXPECT_TRUE(nBRAXEN100::tClassAccess::equal(*copy, *source))
            << "the clone answered success with " << copy->getValue().size() << " of "
            << text().size() << " units";
        destroy(copy);
    } else {
        EXPECT_LT(status, 0);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
    destroy(source);
}

TEST(WideStringValueCopy, ACopiedDescriptionThatLostAValueIsNotValid) {
    tConflictingAttributesStatusDescription source;
    source.set(1, text());
    ASSERT_EQ(source.isValid(), 1u);
    std::optional<tConflictingAttributesStatusDescription> copy;
    keelRunFailingAt(2, [&] { copy.emplace(source); });
    EXPECT_TRUE(copy->isValid() == 0 || *copy == source)
        << "the copy is valid but its value holds "
        << exactly<tVariantWideString>(copy->getAttributeData()[0].second)->getValue().size()
        << " of " << text().size() << " units";
}

} // namespace
