"""The C interface's functions and structures, through ctypes."""
from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path
from typing import Optional

ERROR_OUT_OF_MEMORY = -50352
ERROR_CANNOT_OPEN = -51322
ERROR_BUFFER_TOO_SMALL = -51332


class Text(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("size", ctypes.c_size_t)]


class InText(ctypes.Structure):
    """A braxen_text given to the library; it keeps its bytes alive."""

    _fields_ = [("data", ctypes.c_char_p), ("size", ctypes.c_size_t)]


class GUID(ctypes.Structure):
    _fields_ = [("bytes", ctypes.c_uint8 * 16)]


class StatusInfo(ctypes.Structure):
    _fields_ = [
        ("code", ctypes.c_int32),
        ("has_location", ctypes.c_int32),
        ("line", ctypes.c_uint32),
        ("description", ctypes.c_int32),
        ("description_valid", ctypes.c_int32),
        ("reserved", ctypes.c_int32),
        ("offset", ctypes.c_uint64),
        ("component", Text),
        ("file", Text),
    ]


class Element(ctypes.Structure):
    _fields_ = [
        ("visit", ctypes.c_int32),
        ("usage", ctypes.c_int32),
        ("data_type", ctypes.c_int32),
        ("count", ctypes.c_uint32),
        ("has_attribute", ctypes.c_int32),
        ("attribute", ctypes.c_int32),
        ("value_type", ctypes.c_int32),
        ("reserved", ctypes.c_int32),
        ("value_count", ctypes.c_size_t),
        ("values", ctypes.c_void_p),
    ]


class Pair(ctypes.Structure):
    _fields_ = [
        ("attribute", ctypes.c_int32),
        ("value_type", ctypes.c_int32),
        ("i", ctypes.c_int64),
        ("u", ctypes.c_uint64),
        ("f", ctypes.c_double),
        ("text", Text),
    ]


def _library_names() -> list[str]:
    if sys.platform == "win32":
        return ["braxenc.dll"]
    if sys.platform == "darwin":
        return ["libbraxenc.dylib"]
    return ["libbraxenc.so.1", "libbraxenc.so"]


def _candidates() -> list[str]:
    chosen = os.environ.get("BRAXEN_LIBRARY")
    if chosen:
        return [chosen]
    here = Path(__file__).resolve().parent
    found: list[str] = []
    # Installed by CMake: <prefix>/lib/python3/site-packages/braxen, the library in <prefix>/lib
    # (<prefix>/bin for the DLL).
    folders = [here]
    if len(here.parents) > 3:
        folders += [here.parents[2], here.parents[3] / "bin"]
    for folder in folders:
        for name in _library_names():
            if (folder / name).exists():
                found.append(str(folder / name))
    return found + _library_names()


def _load() -> ctypes.CDLL:
    errors = []
    for candidate in _candidates():
        try:
            if sys.platform == "win32" and os.path.isabs(candidate):
                os.add_dll_directory(os.path.dirname(candidate))
            return ctypes.CDLL(candidate)
        except OSError as error:
            errors.append(f"{candidate}: {error}")
    raise ImportError("braxen: cannot load the C library (set BRAXEN_LIBRARY to its path): " +
                      "; ".join(errors))


lib = _load()

_P = ctypes.c_void_p
_PP = ctypes.POINTER(ctypes.c_void_p)
_I32 = ctypes.c_int32
_SIZE = ctypes.c_size_t
_PSIZE = ctypes.POINTER(ctypes.c_size_t)
_STR = ctypes.c_char_p

_SIGNATURES = {
    "braxen_reader_open_memory": [_P, _SIZE, _PP],
    "braxen_reader_open_path": [_STR, _SIZE, _PP],
    "braxen_reader_open_descriptor": [ctypes.c_int, _PP],
    "braxen_reader_free": [_P],
    "braxen_reader_next": [_P, ctypes.POINTER(_I32)],
    "braxen_reader_position": [_P, ctypes.POINTER(ctypes.c_uint64), ctypes.POINTER(ctypes.c_uint64)],
    "braxen_reader_status": [_P, _PP],
    "braxen_status_get_info": [_P, ctypes.POINTER(StatusInfo)],
    "braxen_status_copy": [_P, _PP],
    "braxen_status_free": [_P],
    "braxen_status_elements": [_P, ctypes.POINTER(ctypes.POINTER(Element)), _PSIZE],
    "braxen_status_pairs": [_P, ctypes.POINTER(ctypes.POINTER(Pair)), _PSIZE],
    "braxen_status_device": [_P, ctypes.POINTER(GUID)],
    "braxen_catalog_new": [_PP],
    "braxen_catalog_load_file": [_P, _STR, _SIZE],
    "braxen_catalog_load_text": [_P, _STR, _SIZE, _STR, _SIZE],
    "braxen_catalog_error": [_P, ctypes.c_char_p, _SIZE, _PSIZE],
    "braxen_catalog_free": [_P],
    "braxen_language_new": [_P, _STR, _SIZE, _PP],
    "braxen_language_free": [_P],
    "braxen_format_status": [_P, _P, ctypes.c_void_p, _SIZE, _PSIZE],
    "braxen_format_description": [_P, _P, ctypes.c_void_p, _SIZE, _PSIZE],
    "braxen_description_new": [_I32, _PP],
    "braxen_description_free": [_P],
    "braxen_description_set": [_P, _I32, _I32, _P, _SIZE],
    "braxen_description_set_attribute_ids": [_P, _I32, _P, _SIZE],
    "braxen_description_set_enum_values": [_P, _I32, _I32, _P, _SIZE],
    "braxen_description_set_attribute_value": [_P, _I32, _I32, _P, _SIZE],
    "braxen_description_add_pair": [_P, _I32, _I32, _P],
    "braxen_description_set_device": [_P, ctypes.POINTER(GUID)],
    "braxen_status_new": [_I32, _STR, _SIZE, _STR, _SIZE, ctypes.c_uint32, _P, _PP],
    "braxen_writer_new": [_PP],
    "braxen_writer_free": [_P],
    "braxen_writer_write": [_P, _P],
    "braxen_writer_data": [_P, ctypes.POINTER(ctypes.POINTER(ctypes.c_uint8)), _PSIZE],
    "braxen_writer_save": [_P, _STR, _SIZE],
}

for _name, _arguments in _SIGNATURES.items():
    _function = getattr(lib, _name)
    _function.argtypes = _arguments
    _function.restype = _I32


# The same functions without argument conversion, for the calls that writing makes for every
# value: the callers pass ctypes objects of the exact types (c_size_t for sizes, c_void_p
# handles, arrays), and plain ints only for int32_t parameters.
fast = ctypes.CDLL(lib._name)
for _name in _SIGNATURES:
    getattr(fast, _name).restype = _I32


def text_of(text: Text) -> str:
    if not text.size:
        return ""
    return ctypes.string_at(text.data, text.size).decode("utf-8", errors="replace")


def library_path() -> Optional[str]:
    return getattr(lib, "_name", None)
