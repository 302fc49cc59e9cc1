/*
 * Turns a status and its optional description into lines of text appended to a caller's string.
 * The exported functions run their work inside guarded, so the helpers in the unnamed namespace
 * may throw when memory runs out. statusLines picks the template of the first line, and
 * descriptionLines hands the description to the writer for its class, which writes through a
 * tBody. When the template names parts of the description, those lines are built first in a
 * separate string with their offsets kept in tPartRanges; otherwise they go straight to the output
 * after the first line.
 */
#include "braxen/format/formatter.h"

#include <string_view>
#include <vector>

#include "braxen/format/formatCodes.h"
#include "braxen/format/text.h"
#include "braxen/format/walker.h"
#include "braxen/tVariantAttributeData.h"
#include "catalogData.h"
#include "guarded.h"
#include "messageTemplate.h"

namespace nBRAXENFORMAT100 {

using namespace nBRAXEN100;
using namespace nDETAIL;

namespace {

// The places in the text of what a first line may name: {attribute}, {value} and the parts.
struct tPartRanges {
    // Offsets rather than string views, because the string they point into still grows, and may
    // move, while later parts are appended. `end` is one past the last character.
    struct tRange {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<tRange> parts;
    tRange attribute;
    tRange value;
    bool hasAttribute = false;
    bool hasValue = false;
};

// The lines of a description go into `out`; with `ranges`, where each part's text lies.
struct tBody {
    // References, so a tBody must not outlive the string and the language it was made from. The
    // methods are const because they change what these refer to, not the tBody itself.
    std::string& out;
    const tLanguage& language;
    // Null when nobody needs the positions; beginPart and endPart then do nothing.
    tPartRanges* ranges;

    // Opens an empty range at the current end of the text. Each call needs its endPart before the
    // next beginPart, since endPart closes whichever range was added last.
    void beginPart() const {
        if (ranges != nullptr) {
            ranges->parts.push_back({out.size(), out.size()});
        }
    }
    void endPart() const {
        if (ranges != nullptr) {
            ranges->parts.back().end = out.size();
        }
    }
};

// Turns an out-of-memory code into the exception that guarded catches, so that the half-written
// text is cut off again. Other codes pass without effect.
void check(std::int32_t status) {
    if (status == kFormatStatusOutOfMemory) {
        throw tOutOfMemory{};
    }
}

// Appends the word as it stands, with no placeholder filled in; texts that carry a number go
// through appendNumberText instead.
void appendText(std::string& out, const tLanguage& language, tText text) {
    out += textOf(language, text);
}

// --- the generic descriptions ----------------------------------------------------------------

// The values of one visit, " v1, v2", as the element's data type shows them.
void appendValues(std::string& out, const tLanguage& language, const tVisit& visit) {
    const char* separator = " ";
    // Writes " " before the first value and ", " before each later one. A visit without values
    // therefore appends nothing, not even the space, which genericLines allows for when it trims a
    // part.
    const auto next = [&] {
        out += separator;
        separator = ", ";
    };
    switch (visit.vector) {
    case tVectorId::kNone:
        break;
    case tVectorId::kI32:
        // Leftover values belong to no control element, so no element's data type may decide how
        // they look: they fall through to plain numbers.
        if (visit.kind != tVisitKind::kLeftover &&
            (visit.element.dataType == kDataTypeAttributeID ||
             visit.element.dataType == kDataTypeAttributeName)) {
            for (const std::int32_t id : visit.i32()) {
                next();
                check(language.appendAttributeName(out, id));
            }
        } else if (visit.kind != tVisitKind::kLeftover &&
                   visit.element.dataType == kDataTypeEnumAttrValue) {
            // An enumerated value has a name only together with its attribute, so the visit's
            // attribute ID goes into the lookup as well.
            for (const std::int32_t value : visit.enumValues()) {
                next();
                check(language.appendValueName(out, visit.attributeID(), value));
            }
        } else {
            for (const std::int32_t value : visit.i32()) {
                next();
                out += integerText(value).view();
            }
        }
        break;
    case tVectorId::kU32:
        for (const std::uint32_t value : visit.u32()) {
            next();
            out += integerText(value).view();
        }
        break;
    case tVectorId::kU64:
        for (const std::uint64_t value : visit.u64()) {
            next();
            out += integerText(value).view();
        }
        break;
    case tVectorId::kF64:
        for (const double value : visit.f64()) {
            next();
            out += doubleText(value).view();
        }
        break;
    case tVectorId::kGUID:
        for (const nVELKAN100::tGUID& value : visit.guids()) {
            next();
            out += guidText(value.getValue()).view();
        }
        break;
    case tVectorId::kWideString:
        for (const nSTL::wstring& value : visit.wideStrings()) {
            next();
            check(appendQuoted(out, value.view()));
        }
        break;
    }
}

std::int32_t genericLines(const tGenericStatusDescription& description, const tBody& body) {
    std::string& out = body.out;
    // The note stands in for all the lines: the values of an invalid description are not walked,
    // and no part is recorded.
    if (description.isValid() == 0) {
        out += "  ";
        appendText(out, body.language, tText::kInvalidDescription);
        out += '\n';
        return kFormatStatusDescriptionInvalid;
    }
    tWalker walker(description);
    tVisit visit;
    bool attributeNamed = false;
    while (walker.next(visit)) {
        out += "  ";
        // A leftover line has no usage label and opens no part, so the recorded parts stay one per
        // control element, in the elements' order.
        if (visit.kind == tVisitKind::kLeftover) {
            appendNumberText(out, body.language, tText::kLeftover, tPlaceholder::kCount,
                             integerText(visit.taken).view());
            out += '\n';
            continue;
        }
        check(body.language.appendUsageLabel(out, visit.element.usageType));
        out += ':';
        body.beginPart();
        // Taken just after the colon, before the space that leads the values; the trimming below
        // counts from here.
        const std::size_t valuesBegin = out.size();
        if (visit.kind == tVisitKind::kUnknownDataType) {
            out += ' ';
            appendNumberText(out, body.language, tText::kUnknownDataType, tPlaceholder::kId,
                             integerText(visit.element.dataType).view());
        } else {
            appendValues(out, body.language, visit);
        }
        // The note comes after the values that were there and before endPart, so it belongs to the
        // part's text. In the built-in English, an element that wants 3 values and gets only 5
        // reads " 5 (2 values missing)", from 3 - 1.
        if (visit.kind == tVisitKind::kShortElement) {
            out += ' ';
            appendNumberText(out, body.language, tText::kMissing, tPlaceholder::kCount,
                             integerText(visit.wanted - visit.taken).view());
        }
        body.endPart();
        if (tPartRanges* ranges = body.ranges) {
            // A part's text without the space that leads it.
            auto& part = ranges->parts.back();
            // If "  Requested value: 2500000" opens the text, valuesBegin is 18 and the end 26, so
            // the part begins at 19. For an element with no text after its colon, the end equals
            // valuesBegin, and the minimum keeps the range empty instead of letting begin pass
            // end.
            part.begin = std::min(valuesBegin + 1, part.end);
            // The first element that holds attribute names becomes {attribute}; later ones do not
            // replace it. {value} is the first corresponding value that comes after it, so one
            // that stands before the attribute is passed over.
            if (!ranges->hasAttribute && visit.element.dataType == kDataTypeAttributeName) {
                ranges->attribute = part;
                ranges->hasAttribute = true;
                attributeNamed = true;
            } else if (attributeNamed && !ranges->hasValue &&
                       visit.element.usageType == kUsageTypeCorrespondingValue) {
                ranges->value = part;
                ranges->hasValue = true;
            }
        }
        out += '\n';
    }
    // A mismatch is reported only after the walk has ended, so the caller gets every line along
    // with the warning.
    return walker.matched() ? 0 : kFormatStatusDescriptionMismatch;
}

// --- the other descriptions ------------------------------------------------------------------

template <class T> const T* as(const nVELKAN100::tObject& object) noexcept {
    // The cast goes by class ID; callers take a null result to mean that the object is not a T.
    return static_cast<const T*>(object.___CPPKRLDynamicCast(&T::___classID));
}

// Appends the value if it is a tVariantAttributeData<T>.
template <class T> bool appendIfVariant(std::string& out, const iVariantData& value) {
    const auto* typed = as<tVariantAttributeData<T>>(value);
    // Returns before anything is appended, which lets appendVariant try one type after another on
    // the same string.
    if (typed == nullptr) {
        return false;
    }
    if constexpr (std::is_same_v<T, nSTL::wstring>) {
        // Held in a local so that the view passed on below stays valid. A failed copy shows in
        // failed() rather than as an exception, so it is turned into one here.
        const nSTL::wstring text = typed->getValue();
        if (text.failed()) {
            throw tOutOfMemory{};
        }
        check(appendQuoted(out, text.view()));
    } else if constexpr (std::is_same_v<T, double>) {
        out += doubleText(typed->getValue()).view();
    } else {
        out += integerText(typed->getValue()).view();
    }
    return true;
}

// Appends the value's text; false (nothing appended) for a null value or one of no variant
// class.
bool appendVariant(std::string& out, const iVariantData* value) {
    // The null test must come first because the value is dereferenced after it. The chain stops at
    // the first type that matches, so at most one text is appended.
    return value != nullptr &&
           (appendIfVariant<std::int32_t>(out, *value) ||
            appendIfVariant<std::uint32_t>(out, *value) ||
            appendIfVariant<std::uint64_t>(out, *value) || appendIfVariant<double>(out, *value) ||
            appendIfVariant<nSTL::wstring>(out, *value));
}

std::int32_t conflictingLines(const tConflictingAttributesStatusDescription& description,
                              const tBody& body) {
    std::string& out = body.out;
    std::int32_t status = 0;
    out += "  ";
    appendText(out, body.language, tText::kConflicting);
    out += '\n';
    // Each pair is one part, "<attribute> = <value>" without the indent. A missing value leaves a
    // note and a warning, and the loop goes on with the remaining pairs.
    for (const auto& [attributeID, value] : description.getAttributeData()) {
        out += "    ";
        body.beginPart();
        const std::size_t nameBegin = out.size();
        check(body.language.appendAttributeName(out, attributeID));
        const std::size_t nameEnd = out.size();
        out += " = ";
        const std::size_t valueBegin = out.size();
        if (!appendVariant(out, value)) {
            appendText(out, body.language, tText::kNoValue);
            status = kFormatStatusValueMissing;
        }
        body.endPart();
        // Only the first pair supplies {attribute} and {value}. If its value is missing, {value}
        // is the note text.
        if (body.ranges != nullptr && !body.ranges->hasAttribute) {
            body.ranges->attribute = {nameBegin, nameEnd};
            body.ranges->value = {valueBegin, out.size()};
            body.ranges->hasAttribute = body.ranges->hasValue = true;
        }
        out += '\n';
    }
    // Unlike in genericLines, the pairs are still written and the note follows them. This warning
    // replaces a missing-value warning from the loop, as only one code can be returned.
    if (description.isValid() == 0) {
        out += "  ";
        appendText(out, body.language, tText::kInvalidDescription);
        out += '\n';
        status = kFormatStatusDescriptionInvalid;
    }
    return status;
}

std::int32_t deviceLines(const tDeviceGUIDStatusDescription& description, const tBody& body) {
    std::string& out = body.out;
    out += "  ";
    appendText(out, body.language, tText::kDevice);
    out += ": ";
    // Opened after ": ", so the part is the GUID alone and needs no trimming.
    body.beginPart();
    out += guidText(description.getGUID().getValue()).view();
    body.endPart();
    out += '\n';
    return 0;
}

std::int32_t descriptionLines(const nDRAVIK100::iStatus2Description& description,
                              const tBody& body) {
    // A tGenericStatusDescriptionWithF64 needs no branch of its own: it is a
    // tGenericStatusDescription, and its doubles arrive as kF64 visits in appendValues.
    if (const auto* generic = as<tGenericStatusDescription>(description)) {
        return genericLines(*generic, body);
    }
    if (const auto* conflicting = as<tConflictingAttributesStatusDescription>(description)) {
        return conflictingLines(*conflicting, body);
    }
    if (const auto* device = as<tDeviceGUIDStatusDescription>(description)) {
        return deviceLines(*device, body);
    }
    // An unknown class still gets a line, but no part is recorded for it.
    body.out += "  ";
    appendText(body.out, body.language, tText::kUnknownDescription);
    body.out += '\n';
    return kFormatStatusUnknownDescription;
}

// --- the status ------------------------------------------------------------------------------

std::string_view baseName(const char* path) noexcept {
    // A string_view must not be built from a null pointer, so null becomes empty. Both kinds of
    // slash count on every platform: "src\io/writer.cpp" gives "writer.cpp", and a path that ends
    // in a slash gives an empty name.
    const std::string_view text = path != nullptr ? path : "";
    const std::size_t slash = text.find_last_of("/\\");
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

// A status's narrow text as it goes into a line: as it is when it is printable ASCII, else
// made valid UTF-8 without line breaks in `storage`.
std::string_view oneLine(std::string_view text, std::string& storage) {
    for (const char c : text) {
        // Bytes from 0x80 up are caught whether char is signed or not: as negative numbers they
        // are below 0x20, as unsigned ones above 0x7E. The result views either `text` or
        // `storage`, so both must outlive it, and `storage` must come in empty because it is
        // returned whole.
        if (c < 0x20 || c > 0x7E) {
            check(appendUtf8Bytes(storage, text, true));
            return storage;
        }
    }
    return text;
}

std::int32_t statusLines(const nDRAVIK100::tStatus2& status, const tLanguage& language,
                         std::string& out) {
    const std::int32_t code = status.getCode();
    const bool located = status.hasImplementationObject();
    // A status's own template names its location; a bare code has none.
    std::string_view firstLine = located ? language.statusTemplate(code) : std::string_view();
    // Reached for a bare code and for a code without a template in the language; the text chosen
    // depends on whether there is a location to show.
    if (firstLine.empty()) {
        firstLine = textOf(language, located ? tText::kStatus : tText::kStatusNoLocation);
    }
    const nDRAVIK100::iStatus2Description* description =
        located ? status.getDescription() : nullptr;

    // A first line that names parts of the description needs their text first.
    std::string partsText;
    tPartRanges ranges;
    // Decides the order of work. With parts, the description is written to partsText before the
    // first line is expanded; without them, it is written directly to `out` afterwards, which
    // saves a copy.
    const bool parts = description != nullptr && usesParts(firstLine);
    std::int32_t result = 0;
    if (parts) {
        result = descriptionLines(*description, tBody{partsText, language, &ranges});
    }

    // Named locals, because `arguments` holds only views into them; the same goes for
    // componentText, fileText and partsText. All must stay alive and unchanged until
    // expandTemplate has run.
    const tShortText codeText = integerText(code);
    const tShortText lineText = integerText(located ? status.getLine() : 0u);
    tTemplateArguments arguments;
    const auto set = [&arguments](tPlaceholder placeholder, std::string_view value) {
        arguments.named[static_cast<std::size_t>(placeholder)] = value;
    };
    set(tPlaceholder::kCode, codeText.view());
    set(tPlaceholder::kSeverity, textOf(language, code < 0   ? tText::kError
                                                  : code > 0 ? tText::kWarning
                                                             : tText::kSuccess));
    std::string componentText;
    std::string fileText;
    // A bare code leaves the component, file and line placeholders unset.
    if (located) {
        const char* component = status.getComponent();
        set(tPlaceholder::kComponent,
            oneLine(component != nullptr ? component : "", componentText));
        set(tPlaceholder::kFile, oneLine(baseName(status.getFile()), fileText));
        set(tPlaceholder::kLine, lineText.view());
    }
    std::vector<std::string_view> partViews;
    if (parts) {
        // Safe to turn offsets into views only now that partsText has its final length.
        const auto view = [&partsText](tPartRanges::tRange range) {
            return std::string_view(partsText).substr(range.begin, range.end - range.begin);
        };
        partViews.reserve(ranges.parts.size());
        for (const tPartRanges::tRange range : ranges.parts) {
            partViews.push_back(view(range));
        }
        arguments.parts = partViews;
        // A description without an attribute or a value leaves that placeholder unset.
        if (ranges.hasAttribute) {
            set(tPlaceholder::kAttribute, view(ranges.attribute));
        }
        if (ranges.hasValue) {
            set(tPlaceholder::kValue, view(ranges.value));
        }
    }
    expandTemplate(firstLine, arguments, out);
    out += '\n';
    // The lines built earlier follow the first line, so the message has the same layout on both
    // paths.
    if (parts) {
        out += partsText;
    } else if (description != nullptr) {
        result = descriptionLines(*description, tBody{out, language, nullptr});
    }
    // Tells how well the description could be written, not how the status went: an error status
    // with a sound description, or with none, gives 0.
    return result;
}

} // namespace

std::int32_t formatStatus(const nDRAVIK100::tStatus2& status, const tLanguage& language,
                          std::string& out) noexcept {
    // Whatever `out` held before the call is kept, also on failure, as guarded cuts back only to
    // the length at entry. It is noexcept and catches only the memory and length exceptions, so
    // any other type thrown by a helper would end the program.
    return guarded(out, [&] { return statusLines(status, language, out); });
}

std::int32_t formatDescription(const tGenericStatusDescription& description,
                               const tLanguage& language, std::string& out) noexcept {
    return guarded(out, [&] { return genericLines(description, tBody{out, language, nullptr}); });
}

std::int32_t formatDescription(const tGenericStatusDescriptionWithF64& description,
                               const tLanguage& language, std::string& out) noexcept {
    // The cast selects the overload for the base class; without it this function would call itself
    // without end.
    return formatDescription(static_cast<const tGenericStatusDescription&>(description), language,
                             out);
}

std::int32_t formatDescription(const tConflictingAttributesStatusDescription& description,
                               const tLanguage& language, std::string& out) noexcept {
    return guarded(out, [&] {
        return conflictingLines(description, tBody{out, language, nullptr});
    });
}

std::int32_t formatDescription(const tDeviceGUIDStatusDescription& description,
                               const tLanguage& language, std::string& out) noexcept {
    return guarded(out, [&] { return deviceLines(description, tBody{out, language, nullptr}); });
}

std::int32_t formatDescription(const nDRAVIK100::iStatus2Description* description,
                               const tLanguage& language, std::string& out) noexcept {
    // Tested before the lambda dereferences the pointer; `out` is not touched.
    if (description == nullptr) {
        return kFormatStatusNullParameter;
    }
    return guarded(out, [&] {
        return descriptionLines(*description, tBody{out, language, nullptr});
    });
}

std::int32_t appendVariantValue(std::string& out, const iVariantData* value) noexcept {
    // Turns appendVariant's false, which means nothing was appended, into the warning code.
    return guarded(out, [&] { return appendVariant(out, value) ? 0 : kFormatStatusValueMissing; });
}

} // namespace nBRAXENFORMAT100
