// The shapes every setter of tGenericStatusDescription and tGenericStatusDescriptionWithF64 is
// built of. They raise through the library's internal status rules, so they are defined here,
// in the library, and the two classes' sources alone instantiate them; the public header only
// names their holder as a friend.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "_compiler.h"
#include "_statusRules.h"
#include "braxen/tGenericStatusDescription.h"

namespace nBRAXEN100::nDETAIL {

struct tGenericSetters {
    using tDescription = tGenericStatusDescription;

    // Number of values a setter's argument describes: 1 for a single value or text, the
    // element count for a vector.
    template <class Argument> static std::uint32_t countOf(const Argument& argument) noexcept {
        if constexpr (
            requires { argument.size(); } && !requires { argument.c_str(); }) {
            return static_cast<std::uint32_t>(argument.size());
        } else {
            return 1;
        }
    }

    // The entry checks of every setter: an argument container whose failure record is set
    // raises kStatusOutOfMemory, then the steps run only while the status is not an error.
    template <class Argument, class Steps>
    static void whenAccepted(tDescription& self, const Argument& argument, Steps&& steps) noexcept {
        if constexpr (nSTL::tHasFailureRecord<Argument>) {
            BRAXEN_CHECK_CONTAINER(self._internalStatus, argument);
        }
        if (self._internalStatus.getCode() >= 0) {
            steps();
        }
    }

    // Appends each part (a value, or a vector of values) to `target`, stopping at the first
    // append that fails, then raises kStatusOutOfMemory if target's failure record is set.
    template <class Value, class... Parts>
    static void appendValues(tDescription& self, nSTL::vector<Value>& target,
                             Parts&&... parts) noexcept {
        (... && appendPart(target, std::forward<Parts>(parts)));
        BRAXEN_CHECK_CONTAINER(self._internalStatus, target);
    }

    // The plain setter: entry checks, {usage, dataType, count}, the values.
    //
    // A single scalar that both vectors have room for, with neither failure record set, needs
    // no memory and raises nothing, so it is stored right here; every other case takes the
    // general steps, kept out of line so that this path needs no stack frame.
    template <class Value, class Argument>
    static void setValues(tDescription& self, tUsageType usage, std::int32_t dataType,
                          nSTL::vector<Value>& target, const Argument& values) noexcept {
        if constexpr (std::is_same_v<Argument, Value> && std::is_trivially_copyable_v<Value>) {
            auto& controls = self._usageAndDataTypeVector;
            if (self._internalStatus.getCode() >= 0 && controls.hasRoomFor(1) &&
                target.hasRoomFor(1) && !controls.failed() && !target.failed()) {
                controls.appendInRoom(_tUsageAndDataType{usage, dataType, 1});
                target.appendInRoom(values);
                return;
            }
        }
        setValuesInGeneral<Value, Argument>(self, usage, dataType, target, values);
    }

    // A scalar travels in a register, not through memory.
    template <class Argument>
    using tPassed = std::conditional_t<std::is_scalar_v<Argument>, Argument, const Argument&>;

    template <class Value, class Argument>
    BRAXEN_COLD static void setValuesInGeneral(tDescription& self, tUsageType usage,
                                               std::int32_t dataType, nSTL::vector<Value>& target,
                                               tPassed<Argument> values) noexcept {
        whenAccepted(self, values, [&] {
            self._addUsageAndDataTypeControlElement(usage, dataType, countOf(values));
            appendValues(self, target, values);
        });
    }

    // The attribute-and-value setter: entry checks, {43, 8, 1} with the ID, then
    // {83, dataType, count} with the values.
    template <class Value, class Argument>
    static void setAttributeAndValues(tDescription& self, std::int32_t attributeID,
                                      std::int32_t dataType, nSTL::vector<Value>& target,
                                      const Argument& values) noexcept {
        whenAccepted(self, values, [&] {
            self._addAttributeNameBeforeCorrespondingValue(attributeID);
            self._addUsageAndDataTypeControlElement(kUsageTypeCorrespondingValue, dataType,
                                                    countOf(values));
            appendValues(self, target, values);
        });
    }

    // The text setters' working copy (a wide string or a vector of them): the wide forms pass
    // a copy of the caller's text, the narrow forms move their converted text in, so that it
    // is not copied again. Stop if the copy or conversion failed, bring the copy to the stored
    // form, run `beforeAppend` (the control element, for the forms that append it after the
    // copy), append the copy.
    template <class Text, class BeforeAppend>
    static void appendWorkingCopy(tDescription& self, Text copy,
                                  BeforeAppend&& beforeAppend) noexcept {
        BRAXEN_CHECK_CONTAINER(self._internalStatus, copy);
        if (self._internalStatus.getCode() < 0) {
            return;
        }
        tDescription::_toStoredForm(copy);
        beforeAppend();
        appendValues(self, self._wideStringVector, std::move(copy));
    }

    template <class Value>
    static bool appendPart(nSTL::vector<Value>& target, const Value& value) noexcept {
        return target.push_back(value);
    }
    template <class Value>
    static bool appendPart(nSTL::vector<Value>& target, Value&& value) noexcept {
        return target.push_back(std::move(value));
    }
    template <class Value>
    static bool appendPart(nSTL::vector<Value>& target,
                           const nSTL::vector<Value>& values) noexcept {
        return target.append(values);
    }
};

} // namespace nBRAXEN100::nDETAIL
