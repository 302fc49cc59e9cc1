// Catalogues, their languages, and the messages of statuses in a language.
#include <cstring>
#include <string_view>

#include "_objects.h"
#include "braxen/format/formatter.h"

using namespace nBRAXENC;

// fetch_sub returns the count before the subtraction, so 1 means this was the last reference. With
// a handle and one language the count is 2: the first release sees 2 and leaves the catalogue
// alone, the second sees 1 and destroys it. The acquire-release order makes what other threads did
// before their release visible to the destruction.
void nBRAXENC::releaseCatalog(tCatalogObject* catalog) noexcept {
    if (catalog != nullptr && catalog->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        destroyObject(catalog);
    }
}

namespace {

// The text into the caller's buffer by the rule of braxen_format_status.
std::int32_t deliver(std::string_view text, char* buffer, std::size_t capacity,
                     std::size_t* size) noexcept {
    *size = text.size();
    // The size is already written here, so a caller whose buffer is too small learns how much to
    // provide. A null buffer gets this answer even for an empty text.
    if (buffer == nullptr || capacity < text.size()) {
        return BRAXEN_E_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, text.data(), text.size());
    // The NUL is added only when there is room for it: a text of 5 bytes fits a capacity of 5
    // without one, and a capacity of 6 puts it at buffer[5].
    if (capacity > text.size()) {
        buffer[text.size()] = '\0';
    }
    return 0;
}

// The language handle is checked first, then the status handle, then whether a status is held, and
// the size pointer last; the first failure is the answer.
template <class Format>
std::int32_t formatInto(braxen_language* handle, braxen_status* statusHandle, char* buffer,
                        std::size_t capacity, std::size_t* size, Format format) noexcept {
    tLanguageObject* language = nullptr;
    std::int32_t status = lookUp(handle, language);
    tStatusObject* object = nullptr;
    if (status == 0) {
        status = lookUp(statusHandle, object);
    }
    if (status != 0) {
        return status;
    }
    if (object->status == nullptr) {
        return BRAXEN_E_NO_STATUS;
    }
    if (size == nullptr) {
        return BRAXEN_E_NULL;
    }
    // The text is built in the language object, and each call replaces what the one before left
    // there.
    language->text.clear();
    const std::int32_t formatted = format(*object->status, language->language, language->text);
    // A failed format returns before deliver, so neither the size nor the buffer is written.
    if (formatted < 0) {
        return formatted;
    }
    const std::int32_t delivered = deliver(language->text, buffer, capacity, size);
    // A delivery error outranks the formatter's result; otherwise a positive result is passed on
    // to the caller.
    return delivered != 0 ? delivered : formatted;
}

template <class Load> std::int32_t loadCatalog(braxen_catalog* handle, Load load) noexcept {
    tCatalogObject* catalog = nullptr;
    const std::int32_t status = lookUp(handle, catalog);
    if (status != 0) {
        return status;
    }
    // A count of 1 is the handle's own reference. Any more means languages made from this
    // catalogue still live, and loading is refused until they are freed.
    if (catalog->references.load(std::memory_order_acquire) != 1) {
        return BRAXEN_E_BUSY;
    }
    // The message is collected apart and swapped in only on failure. A failure without a message
    // therefore empties the stored error, while a busy answer above leaves it as it was.
    std::string error;
    const std::int32_t loaded = load(catalog->catalog, error);
    if (loaded >= 0) {
        catalog->error.clear();
    } else {
        catalog->error.swap(error);
    }
    return loaded;
}

} // namespace

extern "C" {

int32_t braxen_catalog_new(braxen_catalog** catalog) {
    if (catalog == nullptr) {
        return BRAXEN_E_NULL;
    }
    tCatalogObject* made = makeObject<tCatalogObject>();
    if (made == nullptr) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    return publish(made, catalog);
}

int32_t braxen_catalog_load_file(braxen_catalog* handle, const char* path, size_t path_size) {
    return loadCatalog(handle, [&](nBRAXENFORMAT100::tCatalog& catalog, std::string& error) {
        // A null path is refused here even with size 0, which terminatedCopy would accept as an
        // empty text.
        if (path == nullptr) {
            return BRAXEN_E_NULL;
        }
        nSTL::string terminated;
        const std::int32_t status = terminatedCopy(path, path_size, terminated);
        return status != 0 ? status : catalog.loadFile(terminated.c_str(), error);
    });
}

int32_t braxen_catalog_load_text(braxen_catalog* handle, const char* json, size_t json_size,
                                 const char* name, size_t name_size) {
    return loadCatalog(handle, [&](nBRAXENFORMAT100::tCatalog& catalog, std::string& error) {
        if ((json == nullptr && json_size != 0) || (name == nullptr && name_size != 0)) {
            return BRAXEN_E_NULL;
        }
        // A null pointer gets this far only with size 0 and becomes an empty view.
        return catalog.loadText(std::string_view(json != nullptr ? json : "", json_size),
                                std::string_view(name != nullptr ? name : "", name_size), error);
    });
}

int32_t braxen_catalog_error(braxen_catalog* handle, char* buffer, size_t capacity, size_t* size) {
    tCatalogObject* catalog = nullptr;
    const std::int32_t status = lookUp(handle, catalog, size);
    if (status != 0) {
        return status;
    }
    return deliver(catalog->error, buffer, capacity, size);
}

int32_t braxen_catalog_free(braxen_catalog* handle) {
    // Drops only the handle's reference: languages made from the catalogue keep it alive after its
    // handle has ended.
    return freeObject<tCatalogObject>(handle, releaseCatalog);
}

int32_t braxen_language_new(braxen_catalog* catalogHandle, const char* tag, size_t tag_size,
                            braxen_language** language) {
    // Without a catalogue handle the language stays default-constructed and the tag goes unused,
    // though a null tag with a nonzero size is still refused.
    tCatalogObject* catalog = nullptr;
    if (catalogHandle != nullptr) {
        const std::int32_t status = lookUp(catalogHandle, catalog);
        if (status != 0) {
            return status;
        }
    }
    if (language == nullptr || (tag == nullptr && tag_size != 0)) {
        return BRAXEN_E_NULL;
    }
    tLanguageObject* made = makeObject<tLanguageObject>();
    if (made == nullptr) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    if (catalog != nullptr) {
        // The reference is counted before the pointer is stored, because the language's destructor
        // gives back one reference for a stored catalogue. If publish fails, it destroys the
        // language and the count returns from 2 to 1.
        catalog->references.fetch_add(1, std::memory_order_acq_rel);
        made->catalog = catalog;
        made->language =
            catalog->catalog.language(std::string_view(tag != nullptr ? tag : "", tag_size));
    }
    return publish(made, language);
}

int32_t braxen_language_free(braxen_language* handle) {
    // The language's destructor releases its catalogue, which destroys the catalogue when its
    // handle and its other languages are already gone.
    return freeObject<tLanguageObject>(handle);
}

int32_t braxen_format_status(braxen_language* language, braxen_status* status, char* buffer,
                             size_t capacity, size_t* size) {
    return formatInto(
        language, status, buffer, capacity, size,
        [](const nDRAVIK100::tStatus2& read, const nBRAXENFORMAT100::tLanguage& words,
           std::string& out) { return nBRAXENFORMAT100::formatStatus(read, words, out); });
}

int32_t braxen_format_description(braxen_language* language, braxen_status* status, char* buffer,
                                  size_t capacity, size_t* size) {
    return formatInto(language, status, buffer, capacity, size,
                      [](const nDRAVIK100::tStatus2& read, const nBRAXENFORMAT100::tLanguage& words,
                         std::string& out) {
                          // A status without a description is no error: the text stays empty and a
                          // size of 0 is delivered.
                          if (read.getDescription() == nullptr) {
                              return std::int32_t{0};
                          }
                          return nBRAXENFORMAT100::formatDescription(read.getDescription(), words,
                                                                     out);
                      });
}

} // extern "C"
