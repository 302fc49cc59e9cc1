// DRAVIK's status: the implementation object that records where a code was raised and owns a
// clone of its description, the status's copy and stream operations, and the description base
// with its class allocation functions.
#include "dravik/dravikStatus.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "braxen/stl/string.h"
#include "keel/keelMemory.h"
#include "keel/keelStatus.h"

namespace nDRAVIK100 {

// Where the code was raised, and the owned description (null when there is none).
struct tStatus2Implementation {
    nSTL::string component;
    nSTL::string file;
    std::uint32_t line = 0;
    // Owned by the record but not destroyed by its destructor: releaseImplementation must destroy
    // it first, or the description leaks.
    iStatus2Description* description = nullptr;
};

namespace {

const char* orEmpty(const char* text) noexcept {
    return text != nullptr ? text : "";
}

// Destroys an object that DRAVIK owns through its class, whatever state the caller is in.
void destroyByClass(nVELKAN100::tObject* object) noexcept {
    if (object != nullptr) {
        nVELKAN100::velkanDeleteByClass(object);
    }
}

// The record lives in KEEL memory and is constructed in place, so it must be released through
// releaseImplementation, not with a plain delete. Answers null when there is no memory.
tStatus2Implementation* newImplementation(std::int32_t& status) noexcept {
    void* memory = _memNewUsingCRT(sizeof(tStatus2Implementation), 0, &status);
    return memory != nullptr ? ::new (memory) tStatus2Implementation() : nullptr;
}

void releaseImplementation(tStatus2Implementation* implementation) noexcept {
    if (implementation == nullptr) {
        return;
    }
    destroyByClass(implementation->description);
    implementation->~tStatus2Implementation();
    _memDelete(implementation);
}

// An owned clone of a description, or null with a negative status: the clone's own failure,
// or kDravikStatusNotADescription when the clone is missing or is no description. A clone
// that cannot be kept is destroyed through its class.
iStatus2Description* cloneDescription(const iStatus2Description& source,
                                      std::int32_t& status) noexcept {
    // The clone's outcome is kept apart from the caller's status, so an error already held there,
    // say from a text that could not be stored, does not make a good clone look failed.
    std::int32_t cloneStatus = 0;
    nVELKAN100::iCloneable* copy = source.clone(cloneStatus);
    iStatus2Description* description = nullptr;
    if (copy != nullptr && cloneStatus >= 0) {
        // iCloneable is reached through a virtual base, so a static downcast is not possible; the
        // class's own cast finds the description part by its identity.
        description = static_cast<iStatus2Description*>(
            copy->___CPPKRLDynamicCast(&iStatus2Description::___classID));
    }
    // Reached for a missing clone, a failed one or one of another class. An error of the clone
    // stays, while 0 or a warning becomes kDravikStatusNotADescription.
    if (description == nullptr) {
        destroyByClass(copy);
        keelMergeStatus(cloneStatus, kDravikStatusNotADescription);
    }
    // Runs for a good clone too, so a warning raised while cloning reaches the caller.
    keelMergeStatus(status, cloneStatus);
    return description;
}

void assignText(nSTL::string& target, const char* text, std::int32_t& status) noexcept {
    text = orEmpty(text);
    if (!target.assign(text, std::strlen(text))) {
        keelMergeStatus(status, kKeelStatusOutOfMemory);
    }
}

} // namespace

// --- tStatus2 -------------------------------------------------------------------------------

tStatus2::tStatus2(const tStatus2& other) noexcept {
    // A constructor has no way to answer the status, so a lost text or description shows only as
    // missing. The members' initial values matter here: _assign releases whatever _implementation
    // holds.
    _assign(other);
}

tStatus2& tStatus2::operator=(const tStatus2& other) noexcept {
    _assign(other);
    return *this;
}

tStatus2::~tStatus2() {
    releaseImplementation(_implementation);
}

const char* tStatus2::getComponent() const noexcept {
    // The pointer belongs to the record and is valid until the record is replaced or released.
    return _implementation != nullptr ? _implementation->component.c_str() : "";
}

const char* tStatus2::getFile() const noexcept {
    return _implementation != nullptr ? _implementation->file.c_str() : "";
}

std::uint32_t tStatus2::getLine() const noexcept {
    return _implementation != nullptr ? _implementation->line : 0;
}

const iStatus2Description* tStatus2::getDescription() const noexcept {
    return _implementation != nullptr ? _implementation->description : nullptr;
}

void tStatus2::clear() noexcept {
    // The member is set to null before the record is destroyed, so the status holds no pointer to
    // a record that is going away.
    releaseImplementation(std::exchange(_implementation, nullptr));
    _code = 0;
}

std::int32_t
tStatus2::_allocateImplementationObject(std::int32_t code, const char* component, const char* file,
                                        std::uint32_t line,
                                        const iStatus2Description* description) noexcept {
    // Set before anything can fail, so the code survives even when no record can be made.
    _code = code;
    // The new record is complete before the old one goes, so the arguments may come from it.
    std::int32_t status = 0;
    tStatus2Implementation* implementation = newImplementation(status);
    if (implementation != nullptr) {
        // A failed step is merged into status and the next ones still run, so a lost component
        // text does not cost the file, line or description.
        assignText(implementation->component, component, status);
        assignText(implementation->file, file, status);
        implementation->line = line;
        if (description != nullptr) {
            implementation->description = cloneDescription(*description, status);
        }
    }
    // Runs with a null implementation as well: the old record goes even if no new one could be
    // made, so the new code is not paired with an old location.
    releaseImplementation(std::exchange(_implementation, implementation));
    return status;
}

std::int32_t tStatus2::_assign(const tStatus2& source) noexcept {
    // Without this test, self-assignment would rebuild the record and could lose a text or the
    // description when memory is short.
    if (&source == this) {
        return 0;
    }
    if (source._implementation == nullptr) {
        releaseImplementation(std::exchange(_implementation, nullptr));
        _code = source._code;
        return 0;
    }
    const tStatus2Implementation& from = *source._implementation;
    return _allocateImplementationObject(source._code, from.component.c_str(), from.file.c_str(),
                                         from.line, from.description);
}

void tStatus2::writeExternal(nVELKAN100::iObjectWriter& writer, std::int32_t& status) const {
    writer.writeI32(_code, status);
    writer.writeU32(_implementation != nullptr ? 1 : 0, status);
    if (_implementation != nullptr) {
        writer.writeString(_implementation->component, status);
        writer.writeString(_implementation->file, status);
        writer.writeU32(_implementation->line, status);
        writer.writeObject(_implementation->description, status);
    }
}

void tStatus2::readExternal(nVELKAN100::iObjectReader& reader, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    // Everything is read into locals, and the members change only after the last step that can
    // fail.
    const std::int32_t code = reader.readI32(status);
    const std::uint32_t hasLocation = reader.readU32(status);
    if (status < 0) {
        return;
    }
    // A flag of 2, for example, ends here with kDravikStatusBadStream, and the status keeps its
    // old code and record.
    if (hasLocation > 1) {
        keelMergeStatus(status, kDravikStatusBadStream);
        return;
    }
    if (hasLocation == 0) {
        releaseImplementation(std::exchange(_implementation, nullptr));
        _code = code;
        return;
    }

    // These reads must follow the order of writeExternal. Their errors gather in status, which is
    // tested once before the record is made.
    nSTL::string component = reader.readString(status);
    nSTL::string file = reader.readString(status);
    const std::uint32_t line = reader.readU32(status);
    nVELKAN100::iExternalizable* object = reader.readObject(status);
    iStatus2Description* description = nullptr;
    if (object != nullptr) {
        description = static_cast<iStatus2Description*>(
            object->___CPPKRLDynamicCast(&iStatus2Description::___classID));
        // The object is destroyed here because description stays null, so the cleanup further down
        // would not reach it.
        if (description == nullptr) {
            destroyByClass(object);
            keelMergeStatus(status, kDravikStatusNotADescription);
        }
    }
    if (component.failed() || file.failed()) {
        keelMergeStatus(status, kKeelStatusOutOfMemory);
    }
    // A warning does not stop the read; a negative status, or no memory for the record, does.
    tStatus2Implementation* implementation = status >= 0 ? newImplementation(status) : nullptr;
    if (implementation == nullptr) {
        // No record owns the description yet, so it must be destroyed here; the two strings
        // release themselves.
        destroyByClass(description);
        return;
    }
    implementation->component.swap(component);
    implementation->file.swap(file);
    implementation->line = line;
    implementation->description = description;
    releaseImplementation(std::exchange(_implementation, implementation));
    _code = code;
}

// --- iStatus2Description --------------------------------------------------------------------

void* iStatus2Description::___classID = &iStatus2Description::___classID;

void iStatus2Description::toString(char* buffer, std::uint32_t size) const {
    // A size of 0 must stop here, since size - 1 below would wrap to a huge length.
    if (buffer == nullptr || size == 0) {
        return;
    }
    std::int32_t status = 0;
    const nVELKAN100::tClass objectClass = getClass(status);
    const char* name = objectClass.isEmpty() ? "" : objectClass.getName(status);
    if (name == nullptr || *name == '\0') {
        name = "iStatus2Description";
    }
    // With size 8 and the 19-character fallback name, length is min(19, 7) = 7: the buffer gets
    // "iStatus" and the NUL at index 7.
    const std::size_t length = std::min<std::size_t>(std::strlen(name), size - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

void* iStatus2Description::operator new(std::size_t size, std::uint32_t flags,
                                        std::int32_t* status) noexcept {
    return _memNewUsingCRT(size, flags, status);
}

void* iStatus2Description::operator new(std::size_t size) noexcept {
    // With no status to fill, failure shows only as null; because the operator is noexcept, a new
    // expression then skips the constructor and yields null.
    return _memNewUsingCRT(size, 0, nullptr);
}

void* iStatus2Description::operator new[](std::size_t size) noexcept {
    return _memNewUsingCRT(size, 0, nullptr);
}

void iStatus2Description::operator delete(void* memory) noexcept {
    _memDelete(memory);
}

// The counterpart of the status-taking new, which the language calls if a constructor throws in
// such a new expression.
void iStatus2Description::operator delete(void* memory, std::uint32_t, std::int32_t*) noexcept {
    _memDelete(memory);
}

void iStatus2Description::operator delete[](void* memory) noexcept {
    _memDelete(memory);
}

const void* iStatus2Description::___CPPKRLCast(const iStatus2Description* object,
                                               nVELKAN100::tClassIdentity id) {
    if (id == &iStatus2Description::___classID) {
        return object;
    }
    return nVELKAN100::iCloneableExternalizable::___CPPKRLCast(
        static_cast<const nVELKAN100::iCloneableExternalizable*>(object), id);
}

void* iStatus2Description::___CPPKRLCast(iStatus2Description* object,
                                         nVELKAN100::tClassIdentity id) {
    // The cast to const selects the other overload; without it this function would call itself
    // endlessly. Dropping const again is sound because the object came in as non-const.
    return const_cast<void*>(___CPPKRLCast(static_cast<const iStatus2Description*>(object), id));
}

} // namespace nDRAVIK100
