// DRAVIK's status: a signed 32-bit code (0 success, negative error, positive warning) and an
// optional implementation object that records where the code was raised (component, source
// file, line) and may own a description of the status. iStatus2Description is the base of
// every description.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dravik/dravikExport.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nDRAVIK100 {

// DRAVIK's own status codes (all errors).
// A status stream whose location flag is neither 0 nor 1.
inline constexpr std::int32_t kDravikStatusBadStream = -62001;
// A description's clone, or an object read in a description's place, that is no description.
inline constexpr std::int32_t kDravikStatusNotADescription = -62002;

class iStatus2Description;
struct tStatus2Implementation;

// A status with its implementation object: the code, and for a raised status the component,
// file and line it was raised at and a description it owns.
class DRAVIK_API tStatus2 {
public:
    // Success, with no implementation object.
    tStatus2() noexcept = default;
    // Copies code, location and a clone of the description (see _assign).
    tStatus2(const tStatus2& other) noexcept;
    tStatus2& operator=(const tStatus2& other) noexcept;
    ~tStatus2();

    // The code: 0 success, negative an error, positive a warning.
    std::int32_t getCode() const noexcept { return _code; }
    // The code word itself, for operations that take a plain status on this status's behalf.
    std::int32_t& getCodeReference() noexcept { return _code; }
    bool isFatal() const noexcept { return _code < 0; }

    // Location and description of the last raise; "", "", 0 and null when there is none.
    const char* getComponent() const noexcept;
    const char* getFile() const noexcept;
    std::uint32_t getLine() const noexcept;
    const iStatus2Description* getDescription() const noexcept;
    bool hasImplementationObject() const noexcept { return _implementation != nullptr; }

    // Releases the implementation object; the code becomes 0.
    void clear() noexcept;

    // Sets the code and records the location and a clone of the description (if any) in a new
    // implementation object, replacing the previous one; the caller decides by its merge rule
    // whether to call. If the object, a text or the clone cannot be made, the code is still
    // set and the part that could not be made is missing. Answers 0, or a negative KEEL or
    // DRAVIK status for what was lost. The arguments may come from this status's own record.
    std::int32_t _allocateImplementationObject(std::int32_t code, const char* component,
                                               const char* file, std::uint32_t line,
                                               const iStatus2Description* description) noexcept;
    // This status becomes a copy of the source: code, location and a clone of its
    // description. Answers 0, or a negative status for a part that could not be copied.
    std::int32_t _assign(const tStatus2& source) noexcept;

    // The stream form, in writer operations:
    //   writeI32   code
    //   writeU32   1 when a location follows, else 0
    //   and with a location:
    //   writeString component, writeString file, writeU32 line,
    //   writeObject description (the null marker when there is none)
    // readExternal does nothing on a negative status. Only a complete, successful read
    // replaces the status's contents; otherwise the status stays as it was, anything read is
    // destroyed and the stream status is negative: the reader's own code, KEEL's out of
    // memory, kDravikStatusBadStream for a flag other than 0 or 1, or
    // kDravikStatusNotADescription for an object that is no description.
    void writeExternal(nVELKAN100::iObjectWriter& writer, std::int32_t& status) const;
    void readExternal(nVELKAN100::iObjectReader& reader, std::int32_t& status);

private:
    tStatus2Implementation* _implementation = nullptr;
    std::int32_t _code = 0;
};

// Base of every status description. Instances are allocated and released with the class
// allocation functions below (KEEL's allocator), whoever creates them.
class DRAVIK_API iStatus2Description : public virtual nVELKAN100::iCloneableExternalizable {
public:
    static void* ___classID;

    // Inline, so that destroying a description makes no call for this part; toString keeps
    // the class's table and type information in DRAVIK.
    ~iStatus2Description() override = default;

    // Writes a short text naming the description's class into buffer (at most size bytes,
    // NUL included).
    virtual void toString(char* buffer, std::uint32_t size) const;

    // Answer null on failure; the status-taking form merges KEEL's out-of-memory status.
    static void* operator new(std::size_t size, std::uint32_t flags, std::int32_t* status) noexcept;
    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, std::uint32_t flags, std::int32_t* status) noexcept;
    static void operator delete[](void* memory) noexcept;

protected:
    // Answers the description itself for its own identity and passes every other one on to
    // iCloneableExternalizable.
    static void* ___CPPKRLCast(iStatus2Description* object, nVELKAN100::tClassIdentity id);
    static const void* ___CPPKRLCast(const iStatus2Description* object,
                                     nVELKAN100::tClassIdentity id);
};

} // namespace nDRAVIK100
