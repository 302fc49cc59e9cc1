// The status codes as std::error_code: one category for the process, the value of each code
// unchanged with its message, equivalence with the standard conditions, and the way from a
// tStatus2 and from a plain status.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <system_error>

#include "braxen/format/errorCode.h"
#include "braxen/format/formatCodes.h"
#include "braxen/statusCodes.h"
#include "dravik/dravikStatus.h"

namespace {

using namespace nBRAXENFORMAT100;

// One expected pairing of a status code with its text. The text is compared character by
// character, so rewording a message in the library means rewording it here too.
struct tCodeCase {
    std::int32_t code;
    const char* message;
};

// Codes from the nBRAXEN100, nDRAVIK100 and format namespaces stand together because one category
// has to name them all. The row for 0 covers the no-error side of the bool check in the loop that
// reads this table.
const tCodeCase kNamedCodes[] = {
    {0, "success"},
    {nBRAXEN100::kStatusOutOfMemory, "out of memory"},
    {nBRAXEN100::kStatusWrongClass, "an object is missing or of another class than expected"},
    {nBRAXEN100::kStatusAbstractClass, "an abstract class cannot be created or deleted"},
    {nBRAXEN100::kStatusNullParameter, "a required argument is null"},
    {nBRAXEN100::kStatusDeviceDataMissing, "the device has no GUID under the selector asked for"},
    {nBRAXEN100::kStatusComponentNotLoaded, "the kernel companion could not be loaded"},
    {nBRAXEN100::kStatusVersionRangeInvalid,
     "the newest version asked for is older than the oldest"},
    {nBRAXEN100::kStatusInstalledVersionTooOld,
     "the installed braxen is older than the oldest version accepted"},
    {nBRAXEN100::kStatusInstalledVersionTooNew,
     "the installed braxen is no longer compatible with the newest version desired"},
    {nDRAVIK100::kDravikStatusBadStream, "a status stream's location flag is neither 0 nor 1"},
    {nDRAVIK100::kDravikStatusNotADescription,
     "an object read in a description's place is no description"},
    {kFormatStatusCatalogUnreadable, "the catalogue file cannot be opened or read"},
    {kFormatStatusCatalogSyntax, "the catalogue is not JSON"},
    {kFormatStatusCatalogType,
     "a catalogue member has the wrong type, an unknown name or a key that is no number"},
    {kFormatStatusCatalogPlaceholder,
     "a catalogue template names a placeholder it cannot have or leaves a brace open"},
    {kFormatStatusDescriptionMismatch,
     "the description's control elements do not match its values"},
    {kFormatStatusDescriptionInvalid,
     "the description is incomplete: its internal status is an error"},
    {kFormatStatusUnknownDescription, "a description of a class the formatter does not know"},
    {kFormatStatusValueMissing,
     "a value of a conflicting-attributes pair is missing or unreadable"},
};

// Sends each row through toErrorCode and through statusCodeMessage, so the std::error_code route
// and the plain string route cannot drift apart in wording.
TEST(StatusCategory, NamesEachCodeWithItsValueUnchanged) {
    EXPECT_STREQ(statusCategory().name(), "braxen");
    // std::error_category compares by address, so a function that built a new category on each
    // call would make equal codes compare unequal.
    EXPECT_EQ(&statusCategory(), &statusCategory());
    for (const tCodeCase& c : kNamedCodes) {
        SCOPED_TRACE(c.code);
        const std::error_code code = toErrorCode(c.code);
        EXPECT_EQ(code.value(), c.code);
        EXPECT_EQ(&code.category(), &statusCategory());
        EXPECT_EQ(code.message(), c.message);
        EXPECT_STREQ(statusCodeMessage(c.code), c.message);
        // The bool of a std::error_code asks only whether the value is nonzero, so a positive
        // code, a warning, counts as true as well.
        EXPECT_EQ(static_cast<bool>(code), c.code != 0);
    }
    // Codes it does not name: a driver's own error and warning.
    EXPECT_EQ(toErrorCode(-71010).message(), "error -71010");
    // The sign picks the word and stays in the number: -71010 reads "error -71010", while 71020
    // reads "warning 71020".
    EXPECT_EQ(toErrorCode(71020).message(), "warning 71020");
    // The plain look-up answers null where message() builds a text from the number, so its callers
    // must test for null.
    EXPECT_EQ(statusCodeMessage(-71010), nullptr);
}

TEST(StatusCategory, TheEnumerationConvertsAndCompares) {
    struct tEnumCase {
        tStatusCode enumerated;
        std::int32_t code;
    };
    // Pairs each enumerator with the constant it must equal, so a value changed on one side alone
    // fails here.
    for (const tEnumCase c : {
             tEnumCase{tStatusCode::kOutOfMemory, nBRAXEN100::kStatusOutOfMemory},
             tEnumCase{tStatusCode::kWrongClass, nBRAXEN100::kStatusWrongClass},
             tEnumCase{tStatusCode::kAbstractClass, nBRAXEN100::kStatusAbstractClass},
             tEnumCase{tStatusCode::kNullParameter, nBRAXEN100::kStatusNullParameter},
             tEnumCase{tStatusCode::kDeviceDataMissing, nBRAXEN100::kStatusDeviceDataMissing},
             tEnumCase{tStatusCode::kComponentNotLoaded, nBRAXEN100::kStatusComponentNotLoaded},
             tEnumCase{tStatusCode::kVersionRangeInvalid, nBRAXEN100::kStatusVersionRangeInvalid},
             tEnumCase{tStatusCode::kInstalledVersionTooOld,
                       nBRAXEN100::kStatusInstalledVersionTooOld},
             tEnumCase{tStatusCode::kInstalledVersionTooNew,
                       nBRAXEN100::kStatusInstalledVersionTooNew},
         }) {
        SCOPED_TRACE(c.code);
        // This compiles only while std::is_error_code_enum is specialised for tStatusCode and
        // argument-dependent lookup finds a make_error_code for it.
        const std::error_code code = c.enumerated;
        EXPECT_EQ(code.value(), c.code);
        EXPECT_EQ(&code.category(), &statusCategory());
        EXPECT_EQ(code, toErrorCode(c.code));
        EXPECT_TRUE(code == c.enumerated);
    }
}

TEST(StatusCategory, OutOfMemoryAndANullArgumentMeetTheStandardConditions) {
    // The std::errc value becomes a condition of the generic category, so the numbers need not
    // match: operator== asks the categories whether they hold the two equivalent.
    EXPECT_TRUE(toErrorCode(nBRAXEN100::kStatusOutOfMemory) == std::errc::not_enough_memory);
    EXPECT_TRUE(toErrorCode(nBRAXEN100::kStatusNullParameter) == std::errc::invalid_argument);
    // A code outside the mapping must meet neither condition, which catches an equivalence that is
    // too wide.
    EXPECT_FALSE(toErrorCode(nBRAXEN100::kStatusWrongClass) == std::errc::not_enough_memory);
    EXPECT_FALSE(toErrorCode(nBRAXEN100::kStatusWrongClass) == std::errc::invalid_argument);
    EXPECT_EQ(toErrorCode(nBRAXEN100::kStatusOutOfMemory).default_error_condition().value(),
              static_cast<int>(std::errc::not_enough_memory));
    // Without a standard counterpart, the default condition keeps the code's own value and
    // category.
    EXPECT_EQ(toErrorCode(nBRAXEN100::kStatusWrongClass).default_error_condition(),
              std::error_condition(nBRAXEN100::kStatusWrongClass, statusCategory()));
    // A system error of the same value is another error.
    EXPECT_NE(toErrorCode(nBRAXEN100::kStatusOutOfMemory),
              std::error_code(nBRAXEN100::kStatusOutOfMemory, std::system_category()));
}

TEST(StatusCategory, FromAStatus) {
    nDRAVIK100::tStatus2 status;
    // A default-constructed status carries code 0, hence an error_code that is false.
    EXPECT_FALSE(toErrorCode(status));
    // The description is null here, so the message expected below can come from the code alone.
    status._allocateImplementationObject(nBRAXEN100::kStatusWrongClass, "braxenu", "x.cpp", 1,
                                         nullptr);
    const std::error_code code = toErrorCode(status);
    EXPECT_EQ(code, tStatusCode::kWrongClass);
    EXPECT_EQ(code.message(), "an object is missing or of another class than expected");
}

} // namespace
