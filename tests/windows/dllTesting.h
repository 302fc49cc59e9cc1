// Helpers of the Windows tests: a DLL loaded with LoadLibrary for a scope, the folder of the
// running program, and one thread started and joined.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

namespace nWINDOWSTESTING {

// LoadLibraryA(name) now, FreeLibrary at free() or at the end of the scope.
class tLoadedDll {
public:
    explicit tLoadedDll(const char* name) : _module(LoadLibraryA(name)), _error(GetLastError()) {}
    tLoadedDll(const tLoadedDll&) = delete;
    tLoadedDll& operator=(const tLoadedDll&) = delete;
    ~tLoadedDll() { free(); }

    HMODULE get() const { return _module; }
    // GetLastError() right after LoadLibraryA.
    DWORD loadError() const { return _error; }
    // Answers FreeLibrary's result, true when nothing is loaded.
    bool free() {
        const bool freed = _module == nullptr || FreeLibrary(_module) != 0;
        _module = nullptr;
        return freed;
    }

private:
    HMODULE _module;
    DWORD _error;
};

// The full path that the loader gives a DLL of the program's own folder.
inline std::string pathBesideProgram(const char* fileName) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string result(path, length);
    return result.substr(0, result.find_last_of('\\') + 1) + fileName;
}

// Starts one thread and joins it: every loaded DLL gets DLL_THREAD_ATTACH and
// DLL_THREAD_DETACH before join returns.
inline void runOneThread() {
    std::thread([] {}).join();
}

} // namespace nWINDOWSTESTING
