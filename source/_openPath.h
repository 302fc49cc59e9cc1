// Opening a file by a UTF-8 path, as every reader and writer of the library opens one. On
// Windows the C runtime reads a narrow name in the ANSI code page, so the path is widened and
// opened with _wfopen; elsewhere a path is the system's own bytes and goes to fopen as it is.
#pragma once

#include <cstdio>

#if defined(_WIN32)
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <memory>
#include <new>

#include <windows.h>
#endif

namespace nBRAXEN100::nDETAIL {

// Opens `path` with `mode` (ASCII: "rb", "wb"). Null with errno set when it cannot: EINVAL for
// a path that is not UTF-8, ENOMEM when there is no memory for its wide form.
inline std::FILE* openUtf8Path(const char* path, const char* mode) noexcept {
#if defined(_WIN32)
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (units <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    wchar_t wideMode[8] = {};
    for (std::size_t i = 0; mode[i] != '\0' && i + 1 < std::size(wideMode); ++i) {
        wideMode[i] = static_cast<wchar_t>(mode[i]);
    }
    // A path of the usual length is widened on the stack; a longer one on the heap.
    wchar_t onStack[MAX_PATH];
    std::unique_ptr<wchar_t[]> onHeap;
    wchar_t* wide = onStack;
    if (static_cast<std::size_t>(units) > std::size(onStack)) {
        onHeap.reset(new (std::nothrow) wchar_t[static_cast<std::size_t>(units)]);
        if (onHeap == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
        wide = onHeap.get();
    }
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, units);
    return _wfopen(wide, wideMode);
#else
    return std::fopen(path, mode);
#endif
}

} // namespace nBRAXEN100::nDETAIL
