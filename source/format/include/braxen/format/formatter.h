// The message of a status: a first line from the status's template (or the language's
// "status" text), then one line per part of its description, in the words of a tLanguage.
//
//   Error -71010 from exampleDriver (writer.cpp:31)
//     Attribute: Sampling Rate
//     Requested value: 2500000
//     Channel: "devA/ch0 devA/ch1"
//
// A generic description (with doubles or without) gives a line per control element, "  "
// <usage label> ":" and its values, ", " between them; a conflicting-attributes description
// gives "  Conflicting attributes:" and a line per pair, "    <attribute> = <value>"; a device
// GUID description gives "  Device: {GUID}". docs/formatting.md has the templates and their
// placeholders.
//
// The text is appended to a caller's std::string: the text leaves braxen's world there, and a
// caller that formats many statuses reuses one string's storage. Nothing throws. Each entry
// point answers 0; a warning (kFormatStatusDescriptionMismatch, ...Invalid,
// ...UnknownDescription, ...ValueMissing) when it made the text but the input was not sound,
// the text saying so in a note; or an error (kFormatStatusOutOfMemory,
// kFormatStatusNullParameter) with `out` as it was.
#pragma once

#include <cstdint>
#include <string>

#include "braxen/format/catalog.h"
#include "braxen/format/formatExport.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "dravik/dravikStatus.h"

namespace nBRAXENFORMAT100 {

// The whole message of a status, with any of the four descriptions or none; every line ends
// with "\n".
BRAXEN_FORMAT_API std::int32_t formatStatus(const nDRAVIK100::tStatus2& status,
                                            const tLanguage& language, std::string& out) noexcept;

// The lines of one description, as formatStatus writes them after the first line. A generic
// description that is a tGenericStatusDescriptionWithF64 has its doubles formatted too.
BRAXEN_FORMAT_API std::int32_t
formatDescription(const nBRAXEN100::tGenericStatusDescription& description,
                  const tLanguage& language, std::string& out) noexcept;
BRAXEN_FORMAT_API std::int32_t
formatDescription(const nBRAXEN100::tGenericStatusDescriptionWithF64& description,
                  const tLanguage& language, std::string& out) noexcept;
BRAXEN_FORMAT_API std::int32_t
formatDescription(const nBRAXEN100::tConflictingAttributesStatusDescription& description,
                  const tLanguage& language, std::string& out) noexcept;
BRAXEN_FORMAT_API std::int32_t
formatDescription(const nBRAXEN100::tDeviceGUIDStatusDescription& description,
                  const tLanguage& language, std::string& out) noexcept;
// Any description, by its class; a null one gives kFormatStatusNullParameter, one of another
// class the line "  (a description this formatter does not know)" and
// kFormatStatusUnknownDescription.
BRAXEN_FORMAT_API std::int32_t formatDescription(const nDRAVIK100::iStatus2Description* description,
                                                 const tLanguage& language,
                                                 std::string& out) noexcept;

// The text of one conflicting-attributes value as the pair line shows it: a number, or a
// quoted wide string. kFormatStatusValueMissing (nothing appended) for a null value or one of
// no variant class; kFormatStatusOutOfMemory when the wide string cannot be copied out.
BRAXEN_FORMAT_API std::int32_t appendVariantValue(std::string& out,
                                                  const nBRAXEN100::iVariantData* value) noexcept;

} // namespace nBRAXENFORMAT100
