// Writing: descriptions of each kind and their setters, statuses, and the writer of a stream.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "_objects.h"
#include "_openPath.h"
#include "braxen/descriptionCast.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/utf8.h"

using namespace nBRAXENC;
using nBRAXEN100::tConflictingAttributesStatusDescription;
using nBRAXEN100::tDeviceGUIDStatusDescription;
using nBRAXEN100::tGenericStatusDescription;
using nBRAXEN100::tGenericStatusDescriptionWithF64;
using nBRAXEN100::tUsageType;

namespace {

// A new description of class T through its class, as a stream reader makes one.
template <class T> nDRAVIK100::iStatus2Description* newByClass() noexcept {
    std::int32_t status = 0;
    nVELKAN100::tObject* object = T::staticGetClass(status).newInstance(status);
    T* description = status >= 0 ? nBRAXEN100::descriptionCast<T>(object) : nullptr;
    if (description == nullptr && object != nullptr) {
        destroyByClass(object);
    }
    return description;
}

template <class T> T* as(tDescriptionObject& object) noexcept {
    return nBRAXEN100::descriptionCast<T>(object.description);
}

template <class T> struct tIsVector : std::false_type {};
template <class T> struct tIsVector<nSTL::vector<T>> : std::true_type {};

// The element type of the values a setter is given (T or nSTL::vector<T>).
template <class T> struct tElementOf { using type = T; };
template <class T> struct tElementOf<nSTL::vector<T>> { using type = T; };
template <class Typed> using tElement = typename tElementOf<std::remove_cvref_t<Typed>>::type;

// Doubles go only into a description with doubles, GUIDs into no attribute's value.
template <class Description, class Typed>
constexpr bool kTakes = (!std::is_same_v<tElement<Typed>, double> ||
                         std::is_same_v<Description, tGenericStatusDescriptionWithF64>);

// The description's state after a setter.
template <class T> std::int32_t stateOf(const T& description) noexcept {
    return description.isValid() != 0 ? 0 : BRAXEN_E_DESCRIPTION_FAILED;
}

// The caller's values as the library's: T itself for numbers, tGUID for GUIDs, the wide
// string for text. False with `status` set when one cannot be converted.
template <class T> bool convert(const void* values, std::size_t i, T& out, std::int32_t& status) {
    if constexpr (std::is_same_v<T, nVELKAN100::tGUID>) {
        _GUID guid;
        std::memcpy(&guid, static_cast<const braxen_guid*>(values)[i].bytes, sizeof guid);
        out.setValue(guid);
    } else if constexpr (std::is_same_v<T, nSTL::wstring>) {
        // The library's one reading of UTF-8: each byte that begins no sequence is U+FFFD.
        const braxen_text& text = static_cast<const braxen_text*>(values)[i];
        if (text.data == nullptr && text.size != 0) {
            status = BRAXEN_E_NULL;
            return false;
        }
        out = nBRAXEN100::wideFromUtf8(
            std::string_view(text.data != nullptr ? text.data : "", text.size));
        if (out.failed()) {
            status = BRAXEN_E_OUT_OF_MEMORY;
            return false;
        }
    } else {
        std::memcpy(&out, static_cast<const T*>(values) + i, sizeof out);
    }
    return true;
}

// Calls `set` with the values as one value (count 1) or as a vector of them.
template <class T, class Set>
std::int32_t withValues(const void* values, std::size_t count, Set set) noexcept {
    if (values == nullptr && count != 0) {
        return BRAXEN_E_NULL;
    }
    std::int32_t status = 0;
    if (count == 1) {
        T value{};
        if (!convert(values, 0, value, status)) {
            return status;
        }
        set(value);
        return 0;
    }
    nSTL::vector<T> vector;
    if (!vector.reserve(count)) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    for (std::size_t i = 0; i < count; ++i) {
        T value{};
        if (!convert(values, i, value, status)) {
            return status;
        }
        if (!vector.push_back(std::move(value))) {
            return BRAXEN_E_OUT_OF_MEMORY;
        }
    }
    set(vector);
    return 0;
}

// Calls `steps` with the generic description (a tGenericStatusDescriptionWithF64 for `f64`),
// then answers its state.
template <class Steps>
std::int32_t onGeneric(braxen_description* handle, bool f64, Steps steps) noexcept {
    tDescriptionObject* object = nullptr;
    std::int32_t status = lookUp(handle, object);
    if (status != 0) {
        return status;
    }
    if (object->kind != BRAXEN_DESCRIPTION_GENERIC &&
        object->kind != BRAXEN_DESCRIPTION_GENERIC_F64) {
        return BRAXEN_E_WRONG_DESCRIPTION;
    }
    if (f64 && object->kind != BRAXEN_DESCRIPTION_GENERIC_F64) {
        return BRAXEN_E_BAD_ARGUMENT;
    }
    tGenericStatusDescription* generic = as<tGenericStatusDescription>(*object);
    status = f64 ? steps(*as<tGenericStatusDescriptionWithF64>(*object)) : steps(*generic);
    return status != 0 ? status : stateOf(*generic);
}

// The values of `value_type` for the setters of one value type each: `set(T or vector<T>)`.
template <class Set>
std::int32_t byValueType(std::int32_t valueType, const void* values, std::size_t count,
                         Set set) noexcept {
    switch (valueType) {
    case BRAXEN_TYPE_I32:
        return withValues<std::int32_t>(values, count, set);
    case BRAXEN_TYPE_U32:
        return withValues<std::uint32_t>(values, count, set);
    case BRAXEN_TYPE_U64:
        return withValues<std::uint64_t>(values, count, set);
    case BRAXEN_TYPE_F64:
        return withValues<double>(values, count, set);
    case BRAXEN_TYPE_TEXT:
        return withValues<nSTL::wstring>(values, count, set);
    case BRAXEN_TYPE_GUID:
        return withValues<nVELKAN100::tGUID>(values, count, set);
    default:
        return BRAXEN_E_BAD_ARGUMENT;
    }
}

} // namespace

extern "C" {

int32_t braxen_description_new(int32_t kind, braxen_description** description) {
    if (description == nullptr) {
        return BRAXEN_E_NULL;
    }
    tDescriptionObject* object = makeObject<tDescriptionObject>();
    if (object == nullptr) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    object->kind = kind;
    switch (kind) {
    case BRAXEN_DESCRIPTION_GENERIC:
        object->description = newByClass<tGenericStatusDescription>();
        break;
    case BRAXEN_DESCRIPTION_GENERIC_F64:
        object->description = newByClass<tGenericStatusDescriptionWithF64>();
        break;
    case BRAXEN_DESCRIPTION_CONFLICTING:
        object->description = newByClass<tConflictingAttributesStatusDescription>();
        break;
    case BRAXEN_DESCRIPTION_DEVICE_GUID:
        object->description = newByClass<tDeviceGUIDStatusDescription>();
        break;
    default:
        destroyObject(object);
        return BRAXEN_E_BAD_ARGUMENT;
    }
    if (object->description == nullptr) {
        destroyObject(object);
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    return publish(object, description);
}

int32_t braxen_description_free(braxen_description* handle) {
    return freeObject<tDescriptionObject>(handle);
}

int32_t braxen_description_set(braxen_description* handle, int32_t usage, int32_t value_type,
                               const void* values, size_t count) {
    const auto use = static_cast<tUsageType>(usage);
    return onGeneric(handle, value_type == BRAXEN_TYPE_F64, [&](auto& description) {
        if (value_type == BRAXEN_TYPE_NONE) {
            description.set(use);
            return std::int32_t{0};
        }
        return byValueType(value_type, values, count, [&](const auto& typed) {
            using tDescription = std::remove_cvref_t<decltype(description)>;
            if constexpr (kTakes<tDescription, decltype(typed)>) {
                description.set(use, typed);
            }
        });
    });
}

int32_t braxen_description_set_attribute_ids(braxen_description* handle, int32_t usage,
                                             const int32_t* ids, size_t count) {
    const auto use = static_cast<tUsageType>(usage);
    return onGeneric(handle, false, [&](tGenericStatusDescription& description) {
        return withValues<std::int32_t>(
            ids, count, [&](const auto& typed) { description.setWithAttributeID(use, typed); });
    });
}

int32_t braxen_description_set_enum_values(braxen_description* handle, int32_t usage,
                                           int32_t attribute, const int32_t* values, size_t count) {
    const auto use = static_cast<tUsageType>(usage);
    return onGeneric(handle, false, [&](tGenericStatusDescription& description) {
        return withValues<std::int32_t>(values, count, [&](const auto& typed) {
            description.setWithEnumAttrValue(use, attribute, typed);
        });
    });
}

int32_t braxen_description_set_attribute_value(braxen_description* handle, int32_t attribute,
                                               int32_t value_type, const void* values,
                                               size_t count) {
    if (value_type == BRAXEN_TYPE_GUID) {
        return BRAXEN_E_BAD_ARGUMENT;
    }
    return onGeneric(handle, value_type == BRAXEN_TYPE_F64, [&](auto& description) {
        return byValueType(value_type, values, count, [&](const auto& typed) {
            using tDescription = std::remove_cvref_t<decltype(description)>;
            if constexpr (kTakes<tDescription, decltype(typed)> &&
                          !std::is_same_v<tElement<decltype(typed)>, nVELKAN100::tGUID>) {
                description.setAttributeAndCorrespondingValue(attribute, typed);
            }
        });
    });
}

int32_t braxen_description_add_pair(braxen_description* handle, int32_t attribute,
                                    int32_t value_type, const void* value) {
    tDescriptionObject* object = nullptr;
    const std::int32_t status = lookUp(handle, object);
    if (status != 0) {
        return status;
    }
    if (object->kind != BRAXEN_DESCRIPTION_CONFLICTING) {
        return BRAXEN_E_WRONG_DESCRIPTION;
    }
    if (value == nullptr) {
        return BRAXEN_E_NULL;
    }
    if (value_type == BRAXEN_TYPE_GUID) {
        return BRAXEN_E_BAD_ARGUMENT;
    }
    auto& description = *as<tConflictingAttributesStatusDescription>(*object);
    const std::int32_t converted = byValueType(value_type, value, 1, [&](const auto& typed) {
        using tTyped = std::remove_cvref_t<decltype(typed)>;
        if constexpr (!tIsVector<tTyped>::value && !std::is_same_v<tTyped, nVELKAN100::tGUID>) {
            description.set(attribute, typed);
        }
    });
    return converted != 0 ? converted : stateOf(description);
}

int32_t braxen_description_set_device(braxen_description* handle, const braxen_guid* device) {
    tDescriptionObject* object = nullptr;
    const std::int32_t status = lookUp(handle, object);
    if (status != 0) {
        return status;
    }
    if (object->kind != BRAXEN_DESCRIPTION_DEVICE_GUID) {
        return BRAXEN_E_WRONG_DESCRIPTION;
    }
    if (device == nullptr) {
        return BRAXEN_E_NULL;
    }
    _GUID guid;
    std::memcpy(&guid, device->bytes, sizeof guid);
    as<tDeviceGUIDStatusDescription>(*object)->setGUID(nVELKAN100::tGUID(guid));
    return 0;
}

int32_t braxen_status_new(int32_t code, const char* component, size_t component_size,
                          const char* file, size_t file_size, uint32_t line,
                          braxen_description* descriptionHandle, braxen_status** out) {
    const nDRAVIK100::iStatus2Description* description = nullptr;
    if (descriptionHandle != nullptr) {
        tDescriptionObject* object = nullptr;
        const std::int32_t status = lookUp(descriptionHandle, object);
        if (status != 0) {
            return status;
        }
        description = object->description;
    }
    if (out == nullptr) {
        return BRAXEN_E_NULL;
    }
    if (component == nullptr && (description != nullptr || file != nullptr)) {
        return BRAXEN_E_BAD_ARGUMENT;
    }
    nSTL::string componentText;
    nSTL::string fileText;
    if (component != nullptr) {
        std::int32_t status = terminatedCopy(component, component_size, componentText);
        if (status == 0) {
            status = terminatedCopy(file, file != nullptr ? file_size : 0, fileText);
        }
        if (status != 0) {
            return status;
        }
    }
    tStatusObject* object = makeObject<tStatusObject>();
    if (object == nullptr) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    object->status = &object->own;
    if (component == nullptr) {
        object->own.getCodeReference() = code;
    } else {
        // The copy's description is asked for only once it is made.
        const std::int32_t made = object->own._allocateImplementationObject(
            code, componentText.c_str(), fileText.c_str(), line, description);
        const std::int32_t status = copyOutcome(made, description, object->own.getDescription());
        if (status != 0) {
            destroyObject(object);
            return status;
        }
    }
    return publish(object, out);
}

int32_t braxen_writer_new(braxen_writer** writer) {
    if (writer == nullptr) {
        return BRAXEN_E_NULL;
    }
    tWriterObject* object = makeObject<tWriterObject>();
    if (object == nullptr) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    return publish(object, writer);
}

int32_t braxen_writer_free(braxen_writer* handle) {
    return freeObject<tWriterObject>(handle);
}

int32_t braxen_writer_write(braxen_writer* handle, braxen_status* statusHandle) {
    tWriterObject* writer = nullptr;
    std::int32_t status = lookUp(handle, writer);
    tStatusObject* object = nullptr;
    if (status == 0) {
        status = lookUp(statusHandle, object);
    }
    if (status != 0) {
        return status;
    }
    if (writer->failure != 0) {
        return BRAXEN_E_WRITER_FAILED;
    }
    if (object->status == nullptr) {
        return BRAXEN_E_NO_STATUS;
    }
    object->status->writeExternal(writer->writer, status);
    if (status < 0) {
        writer->failure = cCode(status);
        return writer->failure;
    }
    return 0;
}

int32_t braxen_writer_data(braxen_writer* handle, const uint8_t** data, size_t* size) {
    tWriterObject* writer = nullptr;
    const std::int32_t status = lookUp(handle, writer, data, size);
    if (status != 0) {
        return status;
    }
    if (writer->failure != 0) {
        return BRAXEN_E_WRITER_FAILED;
    }
    *data = writer->writer.data();
    *size = writer->writer.size();
    return 0;
}

int32_t braxen_writer_save(braxen_writer* handle, const char* path, size_t path_size) {
    tWriterObject* writer = nullptr;
    std::int32_t status = lookUp(handle, writer, path);
    if (status != 0) {
        return status;
    }
    if (writer->failure != 0) {
        return BRAXEN_E_WRITER_FAILED;
    }
    nSTL::string terminated;
    status = terminatedCopy(path, path_size, terminated);
    if (status != 0) {
        return status;
    }
    FILE* file = nBRAXEN100::nDETAIL::openUtf8Path(terminated.c_str(), "wb");
    if (file == nullptr) {
        return BRAXEN_E_WRITE_FAILED;
    }
    const std::size_t size = writer->writer.size();
    const bool written = size == 0 || std::fwrite(writer->writer.data(), 1, size, file) == size;
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 0 : BRAXEN_E_WRITE_FAILED;
}

} // extern "C"
