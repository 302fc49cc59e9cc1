/*
 * Lets the status codes of several libraries travel as std::error_code values with readable texts.
 * One switch maps a code to a fixed text, and the error category builds its messages on it, adding
 * a numbered text for codes the switch lacks. Two codes also count as portable std::errc
 * conditions, through one private mapping that both comparison hooks use. The category has no
 * fields, and callers reach its single object through an accessor.
 */
#include "braxen/format/errorCode.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "_guarded.h"
#include "braxen/format/formatCodes.h"

namespace nBRAXENFORMAT100 {

namespace {

class tStatusCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "braxen"; }

    // Empty when there is no memory for the text.
    std::string message(int code) const override {
        std::string result;
        // The assignments to the string may allocate, so they run inside the guard rather than
        // letting a failure out to whoever asked for the message.
        nDETAIL::guarded(result, [&] {
            if (const char* text = statusCodeMessage(code)) {
                result = text;
                return;
            }
            char text[32];
            // Zero has a text of its own, so only nonzero codes get here: -7 gives "error -7" and
            // 7 gives "warning 7". The longest result, "warning 2147483647", needs 19 bytes with
            // its terminator.
            std::snprintf(text, sizeof text, "%s %d", code < 0 ? "error" : "warning", code);
            result = text;
        });
        return result;
    }

    // A code without a generic counterpart becomes a condition of this same category, so its
    // number is kept.
    std::error_condition default_error_condition(int code) const noexcept override {
        const int generic = genericValue(code);
        return generic != 0 ? std::error_condition(generic, std::generic_category())
                            : std::error_condition(code, *this);
    }

    // The standard library's generic category is one object per module wherever its runtime
    // is linked into each module (Windows), so a condition of the caller's is known by its
    // category's name rather than by its address.
    bool equivalent(int code, const std::error_condition& condition) const noexcept override {
        // Categories compare by address; within this category, codes match only when their numbers
        // are equal.
        if (condition.category() == *this) {
            return condition.value() == code;
        }
        const int generic = genericValue(code);
        // The test for 0 keeps unmapped codes from matching a default-constructed error_condition,
        // which has value 0 in the generic category.
        return generic != 0 && condition.value() == generic &&
               std::strcmp(condition.category().name(), std::generic_category().name()) == 0;
    }

private:
    // The std::errc value a code stands for, or 0.
    static int genericValue(int code) noexcept {
        switch (code) {
        case nBRAXEN100::kStatusOutOfMemory:
            return static_cast<int>(std::errc::not_enough_memory);
        case nBRAXEN100::kStatusNullParameter:
            return static_cast<int>(std::errc::invalid_argument);
        default:
            return 0;
        }
    }
};

} // namespace

const std::error_category& statusCategory() noexcept {
    // Built on the first call, with initialization that is thread-safe, and the same object on
    // later calls, which comparison by address relies on.
    static const tStatusCategory category;
    return category;
}

// The texts are string literals, so the caller frees nothing and may keep the pointer. The codes
// share one switch, so a new one must differ in value from those present or the file won't
// compile.
const char* statusCodeMessage(std::int32_t code) noexcept {
    switch (code) {
    case 0:
        return "success";
    // braxenu's, which the formatting library shares for these two.
    case nBRAXEN100::kStatusOutOfMemory:
        return "out of memory";
    case nBRAXEN100::kStatusNullParameter:
        return "a required argument is null";
    case nBRAXEN100::kStatusWrongClass:
        return "an object is missing or of another class than expected";
    case nBRAXEN100::kStatusAbstractClass:
        return "an abstract class cannot be created or deleted";
    case nBRAXEN100::kStatusDeviceDataMissing:
        return "the device has no GUID under the selector asked for";
    case nBRAXEN100::kStatusComponentNotLoaded:
        return "the kernel companion could not be loaded";
    case nBRAXEN100::kStatusVersionRangeInvalid:
        return "the newest version asked for is older than the oldest";
    case nBRAXEN100::kStatusInstalledVersionTooOld:
        return "the installed braxen is older than the oldest version accepted";
    case nBRAXEN100::kStatusInstalledVersionTooNew:
        return "the installed braxen is no longer compatible with the newest version desired";
    // The status library's.
    case nDRAVIK100::kDravikStatusBadStream:
        return "a status stream's location flag is neither 0 nor 1";
    case nDRAVIK100::kDravikStatusNotADescription:
        return "an object read in a description's place is no description";
    // The formatting library's.
    case kFormatStatusCatalogUnreadable:
        return "the catalogue file cannot be opened or read";
    case kFormatStatusCatalogSyntax:
        return "the catalogue is not JSON";
    case kFormatStatusCatalogType:
        return "a catalogue member has the wrong type, an unknown name or a key that is no "
               "number";
    case kFormatStatusCatalogPlaceholder:
        return "a catalogue template names a placeholder it cannot have or leaves a brace open";
    case kFormatStatusDescriptionMismatch:
        return "the description's control elements do not match its values";
    case kFormatStatusDescriptionInvalid:
        return "the description is incomplete: its internal status is an error";
    case kFormatStatusUnknownDescription:
        return "a description of a class the formatter does not know";
    case kFormatStatusValueMissing:
        return "a value of a conflicting-attributes pair is missing or unreadable";
    default:
        // Null tells the caller that the code is unknown; the category's message then falls back
        // to the number.
        return nullptr;
    }
}

} // namespace nBRAXENFORMAT100
