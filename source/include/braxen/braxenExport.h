// The library's export macros: what they mark is the library's interface; everything else is
// hidden.
//
// BRAXEN_API exports a function, or a class with all of its members.
//
// A class with internal members is marked BRAXEN_CLASS_API; each of its exported members is
// marked BRAXEN_MEMBER_API and each internal one BRAXEN_HIDDEN. On ELF the class attribute
// exports the class and the hidden members stay internal; an explicit instantiation takes it
// on the class too, since a member's own attribute would not lift the hidden visibility that
// a hidden argument type (the library's wide string) gives it. On PE every member of an
// exported class would be exported, so there the members are exported one by one and the
// class's own tables (virtual table, VTT, type information and the virtual thunks of its
// exported members) through the module-definition file package/windows/braxenu.def.
#pragma once

// The headers are C++20 throughout; an older mode would fail deep inside them.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "braxen needs C++20 or later: compile with -std=c++20 (MSVC: /std:c++20)"
#endif

#if defined(_WIN32)
#if defined(BRAXEN_BUILDING)
#define BRAXEN_API __declspec(dllexport)
#else
#define BRAXEN_API __declspec(dllimport)
#endif
#define BRAXEN_HIDDEN
#define BRAXEN_CLASS_API
#define BRAXEN_MEMBER_API BRAXEN_API
#else
#define BRAXEN_API __attribute__((visibility("default")))
#define BRAXEN_HIDDEN __attribute__((visibility("hidden")))
#define BRAXEN_CLASS_API BRAXEN_API
#define BRAXEN_MEMBER_API
#endif
