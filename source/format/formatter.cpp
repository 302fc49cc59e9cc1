#include "braxen/format/formatter.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "_catalogData.h"
#include "_guarded.h"
#include "_messageTemplate.h"
#include "_textOut.h"
#include "_walkerNext.h"
#include "braxen/descriptionCast.h"
#include "braxen/format/formatCodes.h"
#include "braxen/format/text.h"
#include "braxen/format/walker.h"
#include "braxen/tVariantAttributeData.h"

namespace nBRAXENFORMAT100 {

using namespace nBRAXEN100;
using namespace nDETAIL;

namespace {

// Where, in the text, lies what a first line may name: {attribute}, {value} and the parts up to
// the largest number a template can name. Offsets, not views: the text grows while the first
// line is made from it. Held in place, so that naming parts allocates nothing.
struct tPartRanges {
    struct tRange {
        std::size_t begin;
        std::size_t end;
    };
    tRange parts[kMaxPart]; // left unset: only the first `count` are read
    std::size_t count = 0;  // parts the description has, of which kMaxPart at most are kept
    tRange attribute{};
    tRange value{};
    bool hasAttribute = false;
    bool hasValue = false;

    // The range of part n (from 1), or null when the description has fewer.
    const tRange* part(std::size_t n) const noexcept {
        return n >= 1 && n <= std::min(count, kMaxPart) ? &parts[n - 1] : nullptr;
    }
};

// The lines of a description go into `out`; with `ranges`, where each part's text lies.
struct tBody {
    tTextOut& out;
    const tLanguage& language;
    // Null when nobody needs the positions; beginPart and endPart then do nothing.
    tPartRanges* ranges;

    // Records where the next part's text lies, when ranges are kept.
    void addPart(tPartRanges::tRange part) const noexcept {
        if (ranges != nullptr) {
            if (ranges->count < kMaxPart) {
                ranges->parts[ranges->count] = part;
            }
            ++ranges->count;
        }
    }
};

[[gnu::always_inline]] inline void appendText(tCursor& out, const tLanguage& language, tText text) {
    out.put(textOf(language, text));
}

// Appends a word of the catalogue as it is; only a word that no table has goes through
// `fallback(string)`, the language's append of the fallback text with its number, whose answer
// (0, or kFormatStatusOutOfMemory) it passes on.
template <class Fallback>
[[gnu::always_inline]] inline std::int32_t appendWord(tCursor& out, std::string_view word,
                                                      Fallback&& fallback) {
    if (word.empty()) {
        return out.through([&](tTextOut& text) { return fallback(text.flushed()); });
    }
    out.put(word);
    return 0;
}

// Appends a text whose one placeholder stands for a number.
[[gnu::always_inline]] inline void appendNumber(tCursor& out, const tLanguage& language, tText text,
                                                tPlaceholder placeholder, tShortText digits) {
    out.through([&](tTextOut& whole) {
        appendNumberText(whole.flushed(), language, text, placeholder, digits.view());
    });
}

// --- the generic descriptions ----------------------------------------------------------------

// The values of one visit, " v1, v2", as the element's data type shows them; answers 0, or
// kFormatStatusOutOfMemory from a word's fallback.
[[gnu::always_inline]] inline std::int32_t appendValues(tCursor& out, const tLanguageWords& words,
                                                        const tVisit& visit) {
    const tLanguage& language = words.language;
    // The first value after a space, each later one after ", ": each separator a constant.
    bool first = true;
    const auto next = [&] {
        if (first) {
            out.put(' ');
            first = false;
        } else {
            out.put(", ");
        }
    };
    switch (visit.vector) {
    case tVectorId::kNone:
        break;
    case tVectorId::kI32:
        if (visit.kind != tVisitKind::kLeftover &&
            (visit.element.dataType == kDataTypeAttributeID ||
             visit.element.dataType == kDataTypeAttributeName)) {
            for (const std::int32_t id : visit.i32()) {
                next();
                const std::int32_t status =
                    appendWord(out, words.attributeName(id), [&](std::string& text) {
                        return language.appendAttributeName(text, id);
                    });
                if (status != 0) {
                    return status;
                }
            }
        } else if (visit.kind != tVisitKind::kLeftover &&
                   visit.element.dataType == kDataTypeEnumAttrValue) {
            for (const std::int32_t value : visit.enumValues()) {
                next();
                const std::int32_t status = appendWord(
                    out, words.valueName(visit.attributeID(), value), [&](std::string& text) {
                        return language.appendValueName(text, visit.attributeID(), value);
                    });
                if (status != 0) {
                    return status;
                }
            }
        } else {
            for (const std::int32_t value : visit.i32()) {
                next();
                out.putDecimal(value);
            }
        }
        break;
    case tVectorId::kU32:
        for (const std::uint32_t value : visit.u32()) {
            next();
            out.putDecimal(value);
        }
        break;
    case tVectorId::kU64:
        for (const std::uint64_t value : visit.u64()) {
            next();
            out.putDecimal(value);
        }
        break;
    case tVectorId::kF64:
        for (const double value : visit.f64()) {
            next();
            out.put(doubleText(value).view());
        }
        break;
    case tVectorId::kGUID:
        for (const nVELKAN100::tGUID& value : visit.guids()) {
            next();
            out.put(guidText(value.getValue()).view());
        }
        break;
    case tVectorId::kWideString:
        for (const nSTL::wstring& value : visit.wideStrings()) {
            next();
            out.through([&](tTextOut& text) { putQuoted(text, value.view(), tQuoting::kMessage); });
        }
        break;
    }
    return 0;
}

std::int32_t genericLines(const tGenericStatusDescription& description, const tBody& body) {
    tCursor out(body.out);
    if (description.isValid() == 0) {
        out.put("  ");
        appendText(out, body.language, tText::kInvalidDescription);
        out.put('\n');
        return kFormatStatusDescriptionInvalid;
    }
    const tLanguageWords words(body.language);
    tWalker walker(description);
    tVisit visit;
    bool attributeNamed = false;
    while (tWalkerAccess::next(walker, visit)) {
        out.put("  ");
        if (visit.kind == tVisitKind::kLeftover) {
            appendNumber(out, body.language, tText::kLeftover, tPlaceholder::kCount,
                         integerText(visit.taken));
            out.put('\n');
            continue;
        }
        const std::int32_t usage = visit.element.usageType;
        const std::int32_t labelled =
            appendWord(out, words.usageLabel(usage), [&](std::string& text) {
                return body.language.appendUsageLabel(text, usage);
            });
        if (labelled != 0) {
            return labelled;
        }
        out.put(':');
        const std::size_t valuesBegin = out.size();
        if (visit.kind == tVisitKind::kUnknownDataType) {
            out.put(' ');
            appendNumber(out, body.language, tText::kUnknownDataType, tPlaceholder::kId,
                         integerText(visit.element.dataType));
        } else if (const std::int32_t valued = appendValues(out, words, visit); valued != 0) {
            return valued;
        }
        if (visit.kind == tVisitKind::kShortElement) {
            out.put(' ');
            appendNumber(out, body.language, tText::kMissing, tPlaceholder::kCount,
                         integerText(visit.wanted - visit.taken));
        }
        if (tPartRanges* ranges = body.ranges) {
            // A part's text without the space that leads it.
            const tPartRanges::tRange part{std::min(valuesBegin + 1, out.size()), out.size()};
            body.addPart(part);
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
        out.put('\n');
    }
    return walker.matched() ? 0 : kFormatStatusDescriptionMismatch;
}

// --- the other descriptions ------------------------------------------------------------------

template <class T> const T* as(const nVELKAN100::tObject& object) noexcept {
    // The cast goes by class ID; callers take a null result to mean that the object is not a T.
    return static_cast<const T*>(object.___CPPKRLDynamicCast(&T::___classID));
}

// Appends the value if it is a tVariantAttributeData<T>: answers 0, kFormatStatusValueMissing
// (nothing appended) when it is not one, or kFormatStatusOutOfMemory.
template <class T> std::int32_t appendIfVariant(tTextOut& out, const iVariantData& value) {
    const auto* typed = as<tVariantAttributeData<T>>(value);
    if (typed == nullptr) {
        return kFormatStatusValueMissing;
    }
    if constexpr (std::is_same_v<T, nSTL::wstring>) {
        const nSTL::wstring text = typed->getValue();
        if (text.failed()) {
            return kFormatStatusOutOfMemory;
        }
        putQuoted(out, text.view(), tQuoting::kMessage);
    } else if constexpr (std::is_same_v<T, double>) {
        out.put(doubleText(typed->getValue()).view());
    } else {
        out.putDecimal(typed->getValue());
    }
    return 0;
}

// Tries the value as each class in turn until one is it (or memory runs out).
template <class T, class... Others>
std::int32_t appendAsAnyOf(tTextOut& out, const iVariantData& value) {
    const std::int32_t status = appendIfVariant<T>(out, value);
    if constexpr (sizeof...(Others) != 0) {
        if (status == kFormatStatusValueMissing) {
            return appendAsAnyOf<Others...>(out, value);
        }
    }
    return status;
}

// Appends the value's text: answers 0, kFormatStatusValueMissing (nothing appended) for a null
// value or one of no variant class, or kFormatStatusOutOfMemory. The value's data-type tag
// names the one class to try first; the cast still decides, and a value whose tag names
// another class is tried as each class in turn.
std::int32_t appendVariant(tTextOut& out, const iVariantData* value) {
    if (value == nullptr) {
        return kFormatStatusValueMissing;
    }
    std::int32_t status = kFormatStatusValueMissing;
    switch (value->getDataType()) {
    case 0:
        status = appendIfVariant<std::int32_t>(out, *value);
        break;
    case 1:
        status = appendIfVariant<std::uint32_t>(out, *value);
        break;
    case 2:
        status = appendIfVariant<std::uint64_t>(out, *value);
        break;
    case 3:
        status = appendIfVariant<double>(out, *value);
        break;
    case 4:
        status = appendIfVariant<nSTL::wstring>(out, *value);
        break;
    default:
        break;
    }
    if (status != kFormatStatusValueMissing) {
        return status;
    }
    return appendAsAnyOf<std::int32_t, std::uint32_t, std::uint64_t, double, nSTL::wstring>(out,
                                                                                            *value);
}

std::int32_t conflictingLines(const tConflictingAttributesStatusDescription& description,
                              const tBody& body) {
    tCursor out(body.out);
    const tLanguageWords words(body.language);
    std::int32_t status = 0;
    out.put("  ");
    appendText(out, body.language, tText::kConflicting);
    out.put('\n');
    for (const auto& pair : description.getAttributeData()) {
        const std::int32_t id = pair.first;
        const iVariantData* const value = pair.second;
        out.put("    ");
        const std::size_t nameBegin = out.size();
        const std::int32_t named = appendWord(out, words.attributeName(id), [&](std::string& text) {
            return body.language.appendAttributeName(text, id);
        });
        if (named != 0) {
            return named;
        }
        const std::size_t nameEnd = out.size();
        out.put(" = ");
        const std::size_t valueBegin = out.size();
        const std::int32_t valued =
            out.through([&](tTextOut& text) { return appendVariant(text, value); });
        if (valued == kFormatStatusOutOfMemory) {
            return valued;
        }
        if (valued != 0) {
            appendText(out, body.language, tText::kNoValue);
            status = kFormatStatusValueMissing;
        }
        body.addPart({nameBegin, out.size()});
        if (body.ranges != nullptr && !body.ranges->hasAttribute) {
            body.ranges->attribute = {nameBegin, nameEnd};
            body.ranges->value = {valueBegin, out.size()};
            body.ranges->hasAttribute = body.ranges->hasValue = true;
        }
        out.put('\n');
    }
    if (description.isValid() == 0) {
        out.put("  ");
        appendText(out, body.language, tText::kInvalidDescription);
        out.put('\n');
        status = kFormatStatusDescriptionInvalid;
    }
    return status;
}

std::int32_t deviceLines(const tDeviceGUIDStatusDescription& description, const tBody& body) {
    tCursor out(body.out);
    out.put("  ");
    appendText(out, body.language, tText::kDevice);
    out.put(": ");
    const std::size_t guidBegin = out.size();
    out.put(guidText(description.getGUID().getValue()).view());
    body.addPart({guidBegin, out.size()});
    out.put('\n');
    return 0;
}

std::int32_t descriptionLines(const nDRAVIK100::iStatus2Description& description,
                              const tBody& body) {
    if (const auto* generic = descriptionCast<tGenericStatusDescription>(&description)) {
        return genericLines(*generic, body);
    }
    if (const auto* conflicting =
            descriptionCast<tConflictingAttributesStatusDescription>(&description)) {
        return conflictingLines(*conflicting, body);
    }
    if (const auto* device = descriptionCast<tDeviceGUIDStatusDescription>(&description)) {
        return deviceLines(*device, body);
    }
    tCursor out(body.out);
    out.put("  ");
    appendText(out, body.language, tText::kUnknownDescription);
    out.put('\n');
    return kFormatStatusUnknownDescription;
}

// --- the status ------------------------------------------------------------------------------

std::string_view baseName(const char* path) noexcept {
    const std::string_view text = path != nullptr ? path : "";
    std::size_t begin = text.size();
    while (begin != 0 && text[begin - 1] != '/' && text[begin - 1] != '\\') {
        --begin;
    }
    return text.substr(begin);
}

// Appends a status's narrow text as it goes into a line: as it is when it is printable ASCII,
// else as valid UTF-8 without line breaks.
[[gnu::always_inline]] inline void appendOneLine(tCursor& out, std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) {
            out.through([&](tTextOut& whole) { putUtf8Bytes(whole, text, true); });
            return;
        }
    }
    out.put(text);
}

// Appends the text at `range`, which was put before, once more.
void appendOwn(tTextOut& out, tPartRanges::tRange range) {
    std::string& text = out.flushed();
    text.append(text, range.begin, range.end - range.begin);
}

// What a status's first line names, and where the parts of its description lie.
struct tFirstLine {
    const nDRAVIK100::tStatus2& status;
    const tLanguage& language;
    std::int32_t code;
    bool located;
    const tPartRanges& ranges;
};

// Appends what a placeholder of a status's first line stands for.
[[gnu::always_inline]] inline void appendNamed(tCursor& line, const tFirstLine& of,
                                               tPlaceholder placeholder) {
    switch (placeholder) {
    case tPlaceholder::kCode:
        line.putDecimal(of.code);
        break;
    case tPlaceholder::kSeverity:
        line.put(textOf(of.language, of.code < 0   ? tText::kError
                                     : of.code > 0 ? tText::kWarning
                                                   : tText::kSuccess));
        break;
    case tPlaceholder::kComponent:
        if (of.located) {
            const char* component = of.status.getComponent();
            appendOneLine(line, component != nullptr ? component : "");
        }
        break;
    case tPlaceholder::kFile:
        if (of.located) {
            appendOneLine(line, baseName(of.status.getFile()));
        }
        break;
    case tPlaceholder::kLine:
        if (of.located) {
            line.putDecimal(of.status.getLine());
        }
        break;
    case tPlaceholder::kAttribute:
        if (of.ranges.hasAttribute) {
            line.through([&](tTextOut& whole) { appendOwn(whole, of.ranges.attribute); });
        }
        break;
    case tPlaceholder::kValue:
        if (of.ranges.hasValue) {
            line.through([&](tTextOut& whole) { appendOwn(whole, of.ranges.value); });
        }
        break;
    case tPlaceholder::kId:
    case tPlaceholder::kCount:
    case tPlaceholder::kPart:
        break; // a status's first line cannot name these
    }
}

std::int32_t statusLines(const nDRAVIK100::tStatus2& status, const tLanguage& language,
                         tTextOut& out) {
    const std::int32_t code = status.getCode();
    const bool located = status.hasImplementationObject();
    // A status's own template names its location; a bare code has none.
    std::string_view firstLine = located ? language.statusTemplate(code) : std::string_view();
    if (firstLine.empty()) {
        firstLine = textOf(language, located ? tText::kStatus : tText::kStatusNoLocation);
    }
    const nDRAVIK100::iStatus2Description* description =
        located ? status.getDescription() : nullptr;

    tPartRanges ranges;
    const tFirstLine of{status, language, code, located, ranges};
    // The built-in first line names no part of the description: it is written straight, a
    // placeholder at a time, and the description's lines after it.
    const std::string_view builtIn = builtInText(tText::kStatus);
    if (firstLine.data() == builtIn.data() && firstLine.size() == builtIn.size()) {
        {
            tCursor line(out);
            appendNamed(line, of, tPlaceholder::kSeverity);
            line.put(' ');
            appendNamed(line, of, tPlaceholder::kCode);
            line.put(" from ");
            appendNamed(line, of, tPlaceholder::kComponent);
            line.put(" (");
            appendNamed(line, of, tPlaceholder::kFile);
            line.put(':');
            appendNamed(line, of, tPlaceholder::kLine);
            line.put(")\n");
        }
        return description != nullptr
                   ? descriptionLines(*description, tBody{out, language, nullptr})
                   : 0;
    }

    // Any other first line may name parts of the description, so it is made after the
    // description's lines, from their text, and then moved to stand before them: all in the
    // caller's string itself, which allocates nothing once it has grown.
    const std::size_t start = out.size();
    std::int32_t result = 0;
    if (description != nullptr) {
        result = descriptionLines(*description, tBody{out, language, &ranges});
    }
    const std::size_t linesEnd = out.size();

    {
        tCursor line(out);
        const auto literal = [&](std::string_view text) { line.put(text); };
        const auto part = [&](std::size_t n) {
            if (const tPartRanges::tRange* range = ranges.part(n)) {
                line.through([&](tTextOut& whole) { appendOwn(whole, *range); });
            }
        };
        expandTemplate(
            firstLine, literal,
            [&](tPlaceholder placeholder) { appendNamed(line, of, placeholder); }, part);
        line.put('\n');
    }
    if (linesEnd != start) {
        // [lines][first] becomes [first][lines][first], then the copy at the end goes.
        std::string& text = out.flushed();
        const std::size_t firstLength = text.size() - linesEnd;
        text.insert(start, text, linesEnd, firstLength);
        text.resize(linesEnd + firstLength);
    }
    return result;
}

// Runs `lines` (answering a status) over a tTextOut on `out` and appends what they put; out of
// memory, thrown or answered, `out` stays as it was.
template <class Lines> std::int32_t written(std::string& out, Lines&& lines) noexcept {
    return guarded(out, [&] {
        tTextOut text(out);
        const std::int32_t status = lines(text);
        text.flush();
        return status;
    });
}

} // namespace

std::int32_t formatStatus(const nDRAVIK100::tStatus2& status, const tLanguage& language,
                          std::string& out) noexcept {
    return written(out, [&](tTextOut& text) { return statusLines(status, language, text); });
}

std::int32_t formatDescription(const tGenericStatusDescription& description,
                               const tLanguage& language, std::string& out) noexcept {
    return written(out, [&](tTextOut& text) {
        return genericLines(description, tBody{text, language, nullptr});
    });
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
    return written(out, [&](tTextOut& text) {
        return conflictingLines(description, tBody{text, language, nullptr});
    });
}

std::int32_t formatDescription(const tDeviceGUIDStatusDescription& description,
                               const tLanguage& language, std::string& out) noexcept {
    return written(out, [&](tTextOut& text) {
        return deviceLines(description, tBody{text, language, nullptr});
    });
}

std::int32_t formatDescription(const nDRAVIK100::iStatus2Description* description,
                               const tLanguage& language, std::string& out) noexcept {
    if (description == nullptr) {
        return kFormatStatusNullParameter;
    }
    return written(out, [&](tTextOut& text) {
        return descriptionLines(*description, tBody{text, language, nullptr});
    });
}

std::int32_t appendVariantValue(std::string& out, const iVariantData* value) noexcept {
    return written(out, [&](tTextOut& text) { return appendVariant(text, value); });
}

} // namespace nBRAXENFORMAT100
