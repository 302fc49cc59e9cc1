// The objects behind the C interface's handles, and what the entry points share: making and
// destroying objects in KEEL's memory, the kinds of descriptions, copies of text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "_handles.h"
#include "braxen/c/braxen.h"
#include "braxen/format/catalog.h"
#include "braxen/format/statusReader.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "dravik/dravikStatus.h"
#include "keel/keelMemory.h"
#include "velkan/velkanStream.h"

namespace nBRAXENC {

// A status: one of the caller's own, or the reader's view of the status it read last. The
// walk, the pairs and the text they hand out are made when first asked for and kept until the
// status changes.
struct tStatusObject {
    static constexpr tKind kKind = tKind::kStatus;

    nDRAVIK100::tStatus2 own;
    // &own, the reader's status, or null while the reader holds none.
    const nDRAVIK100::tStatus2* status = nullptr;
    bool borrowed = false;
    std::uint64_t offset = 0;

    bool walked = false;
    bool paired = false;
    nSTL::vector<braxen_element> elements;
    nSTL::vector<braxen_pair> pairs;
    nSTL::vector<braxen_guid> guids;
    nSTL::vector<braxen_text> texts;
    std::string textBytes;

    // Forgets what was made of the status.
    void reset() noexcept;
};

// The reader's view of its status has a handle of its own, which ends with the reader.
struct tReaderObject {
    static constexpr tKind kKind = tKind::kReader;

    tReaderObject() noexcept = default;
    tReaderObject(const tReaderObject&) = delete;
    tReaderObject& operator=(const tReaderObject&) = delete;
    ~tReaderObject() {
        if (viewHandle != nullptr) {
            releaseHandle(viewHandle);
        }
    }

    nBRAXENFORMAT100::tStatusReader reader;
    tStatusObject view;
    void* viewHandle = nullptr;
};

// A catalogue lives while its handle or a language of it does.
struct tCatalogObject {
    static constexpr tKind kKind = tKind::kCatalog;

    nBRAXENFORMAT100::tCatalog catalog;
    std::string error;
    std::atomic<std::uint32_t> references{1};
};

// Ends one reference to a catalogue (null: none); the last one destroys it.
void releaseCatalog(tCatalogObject* catalog) noexcept;

// A language holds a reference to its catalogue, if it has one.
struct tLanguageObject {
    static constexpr tKind kKind = tKind::kLanguage;

    tLanguageObject() noexcept = default;
    tLanguageObject(const tLanguageObject&) = delete;
    tLanguageObject& operator=(const tLanguageObject&) = delete;
    ~tLanguageObject() { releaseCatalog(catalog); }

    tCatalogObject* catalog = nullptr;
    nBRAXENFORMAT100::tLanguage language;
    std::string text;
};

// Destroys an object through its class.
void destroyByClass(nVELKAN100::tObject* object) noexcept;

// A description handle owns its description.
struct tDescriptionObject {
    static constexpr tKind kKind = tKind::kDescription;

    tDescriptionObject() noexcept = default;
    tDescriptionObject(const tDescriptionObject&) = delete;
    tDescriptionObject& operator=(const tDescriptionObject&) = delete;
    ~tDescriptionObject() {
        if (description != nullptr) {
            destroyByClass(description);
        }
    }

    std::int32_t kind = 0;
    nDRAVIK100::iStatus2Description* description = nullptr;
};

struct tWriterObject {
    static constexpr tKind kKind = tKind::kWriter;

    nVELKAN100::tMemoryObjectWriter writer;
    std::int32_t failure = 0;
};

// A new T in KEEL's memory, or null.
template <class T> T* makeObject() noexcept {
    void* memory = _memNewUsingCRT(sizeof(T), 0, nullptr);
    return memory != nullptr ? new (memory) T() : nullptr;
}

template <class T> void destroyObject(T* object) noexcept {
    if (object != nullptr) {
        object->~T();
        _memDelete(object);
    }
}

// Publishes a new object under a new handle; on failure the object is destroyed.
template <class T, class Handle> std::int32_t publish(T* object, Handle** out) noexcept {
    void* handle = nullptr;
    const std::int32_t status = publishHandle(T::kKind, object, handle);
    if (status != 0) {
        destroyObject(object);
        return status;
    }
    *out = static_cast<Handle*>(handle);
    return 0;
}

// 0 when every out parameter is given, BRAXEN_E_NULL when one is null.
template <class... Out> std::int32_t outParameters(const Out*... out) noexcept {
    return ((out == nullptr) || ...) ? BRAXEN_E_NULL : 0;
}

// The entry test of an entry point: a live handle of T's kind, then every out parameter given.
template <class T, class First, class... Out>
std::int32_t lookUp(const void* handle, T*& object, const First* first,
                    const Out*... out) noexcept {
    const std::int32_t status = lookUp(handle, object);
    return status != 0 ? status : outParameters(first, out...);
}

// The steps of every _free entry point: the handle must name a live T that `refusal` lets go
// (0), and it ends before `release` takes the object apart, so that no other call can find an
// object on its way out.
template <class T, class Refusal, class Release>
std::int32_t freeObject(const void* handle, Refusal&& refusal, Release&& release) noexcept {
    T* object = nullptr;
    std::int32_t status = lookUp(handle, object);
    if (status == 0) {
        status = refusal(*object);
    }
    if (status != 0) {
        return status;
    }
    releaseHandle(handle);
    release(object);
    return 0;
}

template <class T, class Release>
std::int32_t freeObject(const void* handle, Release&& release) noexcept {
    return freeObject<T>(
        handle, [](const T&) { return 0; }, std::forward<Release>(release));
}

template <class T> std::int32_t freeObject(const void* handle) noexcept {
    return freeObject<T>(handle, destroyObject<T>);
}

// The kind of a description (BRAXEN_DESCRIPTION_), and whether its internal status is sound.
std::int32_t descriptionKind(const nDRAVIK100::iStatus2Description* description) noexcept;
bool descriptionValid(const nDRAVIK100::iStatus2Description* description) noexcept;
// A code of the library or its platform as the C interface answers it: memory that ran out is
// BRAXEN_E_OUT_OF_MEMORY whichever layer ran out of it (VELKAN's streams have a code of their
// own); every other code as it is.
std::int32_t cCode(std::int32_t code) noexcept;
// The answer of a status made as a copy of `source`'s description: the copy's `status`, or
// BRAXEN_E_OUT_OF_MEMORY when a sound description's clone ran out of memory, which the clone
// records inside itself; the copy must be as sound as what it copies.
std::int32_t copyOutcome(std::int32_t status, const nDRAVIK100::iStatus2Description* source,
                         const nDRAVIK100::iStatus2Description* copy) noexcept;

// A NUL-terminated copy of text given by pointer and size (a text with a NUL in it is refused:
// BRAXEN_E_BAD_ARGUMENT).
std::int32_t terminatedCopy(const char* data, std::size_t size, nSTL::string& out) noexcept;

} // namespace nBRAXENC
