// A host that links nothing of braxen loads it with dlopen, as a plug-in host does: the
// library and the platform libraries it brings (their thread-local storage included, which
// then comes from the loader's reserve) must load, and an exported function must be found
// and work. Exits 0 when all of it did.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// nBRAXEN100::itoa(char*, std::uint32_t, std::uint32_t)
constexpr const char* kItoa = "_ZN10nBRAXEN1004itoaEPcjj";
using tItoa = char* (*)(char*, std::uint32_t, std::uint32_t);

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dlopenProbe LIBRARY\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "dlopenProbe: %s\n", dlerror());
        return 1;
    }
    auto itoa = reinterpret_cast<tItoa>(dlsym(library, kItoa));
    if (itoa == nullptr) {
        std::fprintf(stderr, "dlopenProbe: %s\n", dlerror());
        return 1;
    }
    char text[16];
    itoa(text, 0xBEEFu, 16);
    if (std::strcmp(text, "BEEF") != 0) {
        std::fprintf(stderr, "dlopenProbe: itoa wrote \"%s\"\n", text);
        return 1;
    }
    std::printf("dlopenProbe: %s loaded, itoa found and right\n", argv[1]);
    return 0;
}
