// A warning on entry is not a failure: every description and variant value writes the same
// bytes as on success, and the warning stays as it was.
#include <gtest/gtest.h>

#include <cstdint>

#include "_classMachinery.h"
#include "braxen/stl/string.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tVariantAttributeData.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "velkan/velkanObject.h"

namespace nBRAXEN100 {
namespace nWRITEONWARNINGTEST {

using nTESTSUPPORT::tBytes;
using nTESTSUPPORT::writtenBytes;

// Checks that writeExternal treats a positive status on entry like zero. Each fill overload gives
// one class its content, and the typed test writes the filled object twice through writtenBytes,
// first with status 0 and then with 7, and compares the bytes. A type added to tWritten needs a
// matching fill overload before the test compiles for it.
constexpr _GUID kDevice{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

// Gives each class content, so that every part of its stream is written.
void fill(tGenericStatusDescription& d) {
    // The values differ in type (signed integer, 64-bit integer, GUID, wide string), so a write
    // path that stops on a warning for just one of them shows up as differing bytes.
    d.setAttributeAndCorrespondingValue(12, std::int32_t{-3});
    d.set(kUsageTypeCorrespondingValue, std::uint64_t{7});
    d.set(kUsageTypeCorrespondingValue, nVELKAN100::tGUID(kDevice));
    d.set(kUsageTypeCorrespondingValue, nSTL::wstring(u"text"));
}
void fill(tConflictingAttributesStatusDescription& d) {
    d.set(12, std::int32_t{-3});
    d.set(13, nSTL::wstring(u"text"));
}
void fill(tDeviceGUIDStatusDescription& d) {
    d.setGUID(nVELKAN100::tGUID(kDevice));
}
void fill(tVariantAttributeData<std::int32_t>& v) {
    v.initialize(-3);
}
void fill(tVariantAttributeData<std::uint32_t>& v) {
    v.initialize(3);
}
void fill(tVariantAttributeData<std::uint64_t>& v) {
    v.initialize(7);
}
void fill(tVariantAttributeData<double>& v) {
    v.initialize(0.5);
}
void fill(tVariantAttributeData<nSTL::wstring>& v) {
    v.initialize(nSTL::wstring(u"text"));
}

template <class T> class WriteOnWarningTest : public ::testing::Test {};

using tWritten =
    ::testing::Types<tGenericStatusDescription, tConflictingAttributesStatusDescription,
                     tDeviceGUIDStatusDescription, tVariantAttributeData<std::int32_t>,
                     tVariantAttributeData<std::uint32_t>, tVariantAttributeData<std::uint64_t>,
                     tVariantAttributeData<double>, tVariantAttributeData<nSTL::wstring>>;
TYPED_TEST_SUITE(WriteOnWarningTest, tWritten);

TYPED_TEST(WriteOnWarningTest, AWarningOnEntryWritesWhatSuccessWritesAndStays) {
    auto object = tClassAccess::make<TypeParam>();
    fill(object);
    std::int32_t success = 0;
    const tBytes expected = writtenBytes(object, success);
    // Without these two checks, a write that gives nothing both times would compare equal and
    // pass.
    ASSERT_EQ(success, 0);
    ASSERT_FALSE(expected.empty());

    std::int32_t warning = 7;
    // Each call uses a fresh writer, so the second result starts empty. The object is the same
    // one, so a first write that changed it would show up here too.
    EXPECT_EQ(writtenBytes(object, warning), expected);
    EXPECT_EQ(warning, 7);
}

} // namespace nWRITEONWARNINGTEST
} // namespace nBRAXEN100
