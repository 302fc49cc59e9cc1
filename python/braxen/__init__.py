"""braxen's statuses in Python: read them from a stream, walk their descriptions, format their
messages with a catalogue, and build and write them, all through braxen's C interface.

    import braxen
    for status in braxen.read("statuses.bin"):
        print(status)
"""
from __future__ import annotations

import ctypes
import os
import uuid
import weakref
from dataclasses import dataclass, field
from typing import BinaryIO, Iterable, Iterator, List, Optional, Sequence, Tuple, Union

from . import _native
from ._native import fast, lib

__all__ = [
    "BraxenError", "StreamError", "CatalogError", "Status", "Element", "Pair",
    "GenericDescription", "ConflictingDescription", "DeviceDescription", "Catalog", "read",
    "write", "TYPE_I32", "TYPE_U32", "TYPE_U64", "TYPE_F64", "TYPE_GUID", "TYPE_TEXT",
]

TYPE_NONE = -1
TYPE_I32 = 0
TYPE_U32 = 1
TYPE_F64 = 2
TYPE_GUID = 3
TYPE_TEXT = 4
TYPE_U64 = 6
TYPE_ATTRIBUTE_ID = 7
TYPE_ATTRIBUTE = 8
TYPE_ENUM_VALUE = 9

_READ_ITEM, _READ_END, _READ_INCOMPLETE = 0, 1, 2
_READ_NAMES = {3: "unreadable", 4: "malformed", 5: "too large", 6: "failed"}

Value = Union[int, float, str, uuid.UUID]
Source = Union[str, os.PathLike, bytes, bytearray, memoryview, BinaryIO]


class BraxenError(Exception):
    """A call of the C interface answered an error."""

    def __init__(self, code: int, message: str) -> None:
        super().__init__(f"{message} (status {code})")
        self.code = code


class StreamError(BraxenError):
    """The stream holds something that is no status, at `offset`."""

    def __init__(self, code: int, message: str, offset: int) -> None:
        super().__init__(code, f"{message} at offset {offset}")
        self.offset = offset


class CatalogError(BraxenError):
    """A catalogue did not load; `line` is its "file:line:column: what" text."""

    def __init__(self, code: int, line: str) -> None:
        super().__init__(code, line or "the catalogue did not load")
        self.line = line


def _check(code: int, what: str) -> int:
    if code < 0:
        raise MemoryError(what) if code == _native.ERROR_OUT_OF_MEMORY else BraxenError(code, what)
    return code


def _handle() -> ctypes.c_void_p:
    return ctypes.c_void_p()


# --- descriptions ------------------------------------------------------------------------------


@dataclass
class Element:
    """One control element of a generic description, or values no element took (usage None)."""

    usage: Optional[int]
    data_type: int
    values: List[Value] = field(default_factory=list)
    attribute: Optional[int] = None
    complete: bool = True


@dataclass
class Pair:
    """An attribute of a conflicting-attributes description and its value (None if missing)."""

    attribute: int
    value: Optional[Value]
    value_type: int = TYPE_NONE


class GenericDescription:
    """A generic status description: control elements and their values, written in order. With
    `f64`, the description also holds doubles. Each setter converts its values for the C layer
    at once and returns the description."""

    def __init__(self, f64: bool = False) -> None:
        self.f64 = f64
        # The C layer's calls that build it: (function, its arguments after the handle, which
        # hold the converted values).
        self.steps: List[Tuple] = []
        self.elements: List[Element] = []

    def set(self, usage: int, value_type: int = TYPE_NONE,
            values: Sequence[Value] = ()) -> "GenericDescription":
        array = _values_array(value_type, values)
        self.steps.append((fast.braxen_description_set,
                           (usage, value_type, array, ctypes.c_size_t(len(values)))))
        return self

    def set_attribute_ids(self, usage: int, ids: Sequence[int]) -> "GenericDescription":
        self.steps.append((fast.braxen_description_set_attribute_ids,
                           (usage, _values_array(TYPE_I32, ids), ctypes.c_size_t(len(ids)))))
        return self

    def set_enum_values(self, usage: int, attribute: int,
                        values: Sequence[int]) -> "GenericDescription":
        self.steps.append((fast.braxen_description_set_enum_values,
                           (usage, attribute, _values_array(TYPE_I32, values),
                            ctypes.c_size_t(len(values)))))
        return self

    def set_attribute_value(self, attribute: int, value_type: int,
                            values: Sequence[Value]) -> "GenericDescription":
        self.steps.append((fast.braxen_description_set_attribute_value,
                           (attribute, value_type, _values_array(value_type, values),
                            ctypes.c_size_t(len(values)))))
        return self

    def __repr__(self) -> str:
        return f"GenericDescription(elements={self.elements!r})"


class ConflictingDescription:
    """Attributes whose values conflict, as (attribute, value) pairs."""

    def __init__(self, pairs: Iterable[Tuple[int, int, Value]] = ()) -> None:
        self.pairs: List[Pair] = [Pair(a, v, t) for a, t, v in pairs]

    def add(self, attribute: int, value_type: int, value: Value) -> "ConflictingDescription":
        self.pairs.append(Pair(attribute, value, value_type))
        return self

    def __repr__(self) -> str:
        return f"ConflictingDescription(pairs={self.pairs!r})"


class DeviceDescription:
    """The GUID of the device a status is about."""

    def __init__(self, device: uuid.UUID) -> None:
        self.device = device

    def __repr__(self) -> str:
        return f"DeviceDescription({self.device!r})"


Description = Union[GenericDescription, ConflictingDescription, DeviceDescription]

_CTYPES = {TYPE_I32: ctypes.c_int32, TYPE_U32: ctypes.c_uint32, TYPE_U64: ctypes.c_uint64,
           TYPE_F64: ctypes.c_double}


def _values_array(value_type: int, values: Sequence[Value]):
    """The values as a C array of `value_type` (which keeps what it points to alive)."""
    count = len(values)
    kind = _CTYPES.get(value_type)
    if kind is not None:
        return (kind * count)(*values)
    if value_type == TYPE_TEXT:
        encoded = [str(v).encode("utf-8") for v in values]
        return (_native.InText * count)(*[(data, len(data)) for data in encoded])
    if value_type == TYPE_GUID:
        return (_native.GUID * count)(*[(tuple(v.bytes_le),) for v in values])  # type: ignore
    if value_type == TYPE_NONE:
        return None
    raise ValueError(f"braxen: unknown value type {value_type}")


def _make_description(description: Description) -> ctypes.c_void_p:
    """A new description handle holding `description`; on any failure it is freed again."""
    if isinstance(description, GenericDescription):
        kind, steps = (2 if description.f64 else 1), list(description.steps)
    elif isinstance(description, ConflictingDescription):
        kind = 3
        steps = [(lib.braxen_description_add_pair,
                  (pair.attribute, pair.value_type, _values_array(pair.value_type, [pair.value])))
                 for pair in description.pairs]
    elif isinstance(description, DeviceDescription):
        guid = _native.GUID(tuple(description.device.bytes_le))
        kind, steps = 4, [(lib.braxen_description_set_device, (ctypes.byref(guid),))]
    else:
        raise TypeError(f"braxen: not a description: {description!r}")
    handle = _handle()
    _check(fast.braxen_description_new(kind, ctypes.byref(handle)), "a new description")
    try:
        for function, arguments in steps:
            _check(function(handle, *arguments), "a setter of the description")
    except BaseException:
        fast.braxen_description_free(handle)
        raise
    return handle


# --- statuses ----------------------------------------------------------------------------------


def _element_values(element: _native.Element) -> List[Value]:
    count = element.value_count
    if count == 0 or not element.values:
        return []
    kind = element.value_type
    if kind in _CTYPES:
        return list((_CTYPES[kind] * count).from_address(element.values))
    if kind == TYPE_GUID:
        guids = (_native.GUID * count).from_address(element.values)
        return [uuid.UUID(bytes_le=bytes(g.bytes)) for g in guids]
    if kind == TYPE_TEXT:
        texts = (_native.Text * count).from_address(element.values)
        return [_native.text_of(t) for t in texts]
    return []


def _pair_value(pair: _native.Pair) -> Optional[Value]:
    kind = pair.value_type
    if kind == TYPE_I32:
        return int(pair.i)
    if kind in (TYPE_U32, TYPE_U64):
        return int(pair.u)
    if kind == TYPE_F64:
        return float(pair.f)
    if kind == TYPE_TEXT:
        return _native.text_of(pair.text)
    return None


class Status:
    """A status: its code, where it was raised, and its description. One read from a stream
    also has its byte offset there."""

    __slots__ = ("code", "component", "file", "line", "offset", "_description", "_handle",
                 "_has_location")

    def __init__(self, code: int, component: str = "", file: str = "", line: int = 0,
                 description: Optional[Description] = None) -> None:
        self.code = code
        self.component = component
        self.file = file
        self.line = line
        self.offset: Optional[int] = None
        self._description = description
        self._handle: Optional[ctypes.c_void_p] = None
        self._has_location = bool(component or file or line or description is not None)

    @classmethod
    def _from_handle(cls, handle: ctypes.c_void_p) -> "Status":
        info = _native.StatusInfo()
        _check(lib.braxen_status_get_info(handle, ctypes.byref(info)), "a status's information")
        status = cls.__new__(cls)
        status.code = info.code
        status.component = _native.text_of(info.component)
        status.file = _native.text_of(info.file)
        status.line = info.line
        status.offset = info.offset
        status._has_location = bool(info.has_location)
        status._description = None
        status._handle = handle
        return status

    def __del__(self) -> None:
        handle = getattr(self, "_handle", None)
        if handle is not None and fast is not None:
            fast.braxen_status_free(handle)

    @property
    def is_error(self) -> bool:
        return self.code < 0

    @property
    def is_warning(self) -> bool:
        return self.code > 0

    @property
    def description(self) -> Optional[Description]:
        if self._description is None and self._handle is not None:
            self._description = self._read_description()
        return self._description

    def _read_description(self) -> Optional[Description]:
        info = _native.StatusInfo()
        _check(lib.braxen_status_get_info(self._handle, ctypes.byref(info)), "a status")
        kind = info.description
        if kind in (1, 2):
            elements = ctypes.POINTER(_native.Element)()
            count = ctypes.c_size_t()
            _check(lib.braxen_status_elements(self._handle, ctypes.byref(elements),
                                              ctypes.byref(count)), "the walk")
            generic = GenericDescription(f64=kind == 2)
            for i in range(count.value):
                e = elements[i]
                leftover = e.visit == 3
                generic.elements.append(Element(
                    usage=None if leftover else e.usage, data_type=e.data_type,
                    values=_element_values(e),
                    attribute=e.attribute if e.has_attribute else None,
                    complete=e.visit == 0))
            return generic
        if kind == 3:
            pairs = ctypes.POINTER(_native.Pair)()
            count = ctypes.c_size_t()
            _check(lib.braxen_status_pairs(self._handle, ctypes.byref(pairs),
                                           ctypes.byref(count)), "the pairs")
            conflicting = ConflictingDescription()
            for i in range(count.value):
                p = pairs[i]
                conflicting.pairs.append(Pair(p.attribute, _pair_value(p), p.value_type))
            return conflicting
        if kind == 4:
            guid = _native.GUID()
            _check(lib.braxen_status_device(self._handle, ctypes.byref(guid)), "the device")
            return DeviceDescription(uuid.UUID(bytes_le=bytes(guid.bytes)))
        return None

    def _c_status(self) -> ctypes.c_void_p:
        """The C interface's status for this one, made once."""
        if self._handle is not None:
            return self._handle
        description = None
        if self._description is not None:
            description = _make_description(self._description)
        handle = _handle()
        try:
            if self._has_location:
                component = self.component.encode("utf-8")
                file = self.file.encode("utf-8")
                code = fast.braxen_status_new(self.code, component,
                                              ctypes.c_size_t(len(component)), file,
                                              ctypes.c_size_t(len(file)),
                                              ctypes.c_uint32(self.line), description,
                                              ctypes.byref(handle))
            else:
                code = lib.braxen_status_new(self.code, None, 0, None, 0, 0, None,
                                             ctypes.byref(handle))
            _check(code, "a new status")
        finally:
            if description is not None:
                fast.braxen_description_free(description)
        self._handle = handle
        return handle

    def __str__(self) -> str:
        return _english().format(self)

    def __repr__(self) -> str:
        return (f"Status(code={self.code}, component={self.component!r}, file={self.file!r}, "
                f"line={self.line}, description={self.description!r})")

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Status):
            return NotImplemented
        return (self.code, self.component, self.file, self.line, _comparable(self.description)) == \
            (other.code, other.component, other.file, other.line, _comparable(other.description))

    __hash__ = None  # type: ignore[assignment]


def _comparable(description: Optional[Description]):
    if isinstance(description, GenericDescription):
        if not description.elements and description.steps:
            description = Status(0, "c", "f", 0, description)._read_back()
        return ("generic", description.f64, description.elements)  # type: ignore[union-attr]
    if isinstance(description, ConflictingDescription):
        return ("conflicting", [(p.attribute, p.value) for p in description.pairs])
    if isinstance(description, DeviceDescription):
        return ("device", description.device)
    return None


def _status_read_back(self: Status) -> Optional[Description]:
    handle = self._c_status()
    copy = Status._from_handle(_copy(handle))
    return copy.description


Status._read_back = _status_read_back  # type: ignore[attr-defined]


def _copy(handle: ctypes.c_void_p) -> ctypes.c_void_p:
    copy = _handle()
    _check(lib.braxen_status_copy(handle, ctypes.byref(copy)), "a copy of a status")
    return copy


# --- reading -----------------------------------------------------------------------------------


def read(source: Source) -> Iterator[Status]:
    """The statuses of a stream: a path, bytes, or a binary file object. Raises StreamError at
    the first thing that is no status (with its offset), and at a stream cut inside one."""
    reader = _handle()
    keep: object = None
    if isinstance(source, (bytes, bytearray, memoryview)):
        keep = bytes(source)
        buffer = ctypes.c_char_p(keep)  # type: ignore[arg-type]
        _check(lib.braxen_reader_open_memory(ctypes.cast(buffer, ctypes.c_void_p), len(keep),
                                             ctypes.byref(reader)), "a reader")
        keep = (keep, buffer)
    elif isinstance(source, (str, os.PathLike)):
        path = os.fsencode(source)
        code = lib.braxen_reader_open_path(path, len(path), ctypes.byref(reader))
        if code == _native.ERROR_CANNOT_OPEN:
            raise FileNotFoundError(f"braxen: cannot open {os.fsdecode(path)} (status {code})")
        _check(code, "a reader")
    elif hasattr(source, "read"):
        keep = source.read()
        return read(keep)  # type: ignore[arg-type]
    else:
        raise TypeError(f"braxen.read: not a path, bytes or file: {source!r}")
    return _statuses(_Reader(reader), keep)


class _Reader:
    """A reader handle, freed once: when the statuses end, or when they are dropped unread."""

    def __init__(self, handle: ctypes.c_void_p) -> None:
        self.handle = handle
        self.close = weakref.finalize(self, lib.braxen_reader_free, handle)


def _statuses(owner: _Reader, keep: object) -> Iterator[Status]:
    reader = owner.handle
    try:
        view = _handle()
        _check(lib.braxen_reader_status(reader, ctypes.byref(view)), "the reader's status")
        result = ctypes.c_int32()
        next_ = lib.braxen_reader_next
        copy = lib.braxen_status_copy
        while True:
            code = next_(reader, ctypes.byref(result))
            if result.value == _READ_ITEM:
                mine = _handle()
                _check(copy(view, ctypes.byref(mine)), "a copy of a status")
                yield Status._from_handle(mine)
                continue
            if result.value == _READ_END:
                return
            offset = ctypes.c_uint64()
            lib.braxen_reader_position(reader, ctypes.byref(offset), None)
            if result.value == _READ_INCOMPLETE:
                raise StreamError(0, "the stream ends inside a status", offset.value)
            raise StreamError(code, f"a status {_READ_NAMES.get(result.value, '?')}",
                              offset.value)
    finally:
        owner.close()
        del keep


# --- catalogues --------------------------------------------------------------------------------


class Catalog:
    """A message catalogue (docs/formatting.md gives its JSON form); an empty one gives the
    built-in English words."""

    def __init__(self) -> None:
        self._handle = _handle()
        _check(lib.braxen_catalog_new(ctypes.byref(self._handle)), "a catalogue")
        self._languages: dict = {}

    @classmethod
    def load(cls, path: Union[str, os.PathLike]) -> "Catalog":
        catalog = cls()
        encoded = os.fsencode(path)
        catalog._failed(lib.braxen_catalog_load_file(catalog._handle, encoded, len(encoded)))
        return catalog

    @classmethod
    def from_text(cls, text: str, name: str = "catalog.json") -> "Catalog":
        catalog = cls()
        data = text.encode("utf-8")
        label = name.encode("utf-8")
        catalog._failed(lib.braxen_catalog_load_text(catalog._handle, data, len(data), label,
                                                     len(label)))
        return catalog

    def _failed(self, code: int) -> None:
        if code >= 0:
            return
        size = ctypes.c_size_t()
        lib.braxen_catalog_error(self._handle, None, 0, ctypes.byref(size))
        line = ctypes.create_string_buffer(size.value + 1)
        lib.braxen_catalog_error(self._handle, line, size.value + 1, ctypes.byref(size))
        raise CatalogError(code, line.value.decode("utf-8", errors="replace"))

    def _language(self, lang: str) -> "_Language":
        language = self._languages.get(lang)
        if language is None:
            language = self._languages[lang] = _Language(self._handle, lang)
        return language

    def format(self, status: Status, lang: str = "en") -> str:
        """The message of a status in a language ("de-AT" falls back to "de", then "en")."""
        return self._language(lang).format(status)

    def format_description(self, status: Status, lang: str = "en") -> str:
        return self._language(lang).format(status, description_only=True)

    def __del__(self) -> None:
        self._languages = {}
        handle = getattr(self, "_handle", None)
        if handle is not None and lib is not None:
            lib.braxen_catalog_free(handle)


class _Language:
    def __init__(self, catalog: Optional[ctypes.c_void_p], lang: str) -> None:
        tag = lang.encode("utf-8")
        self._handle = _handle()
        _check(lib.braxen_language_new(catalog, tag, len(tag), ctypes.byref(self._handle)),
               "a language")
        self._buffer = ctypes.create_string_buffer(4096)
        self._size = ctypes.c_size_t()

    def format(self, status: Status, description_only: bool = False) -> str:
        function = lib.braxen_format_description if description_only else lib.braxen_format_status
        handle = status._c_status()
        size = self._size
        code = function(self._handle, handle, self._buffer, len(self._buffer), ctypes.byref(size))
        if code == _native.ERROR_BUFFER_TOO_SMALL:
            self._buffer = ctypes.create_string_buffer(size.value + 1)
            code = function(self._handle, handle, self._buffer, len(self._buffer),
                            ctypes.byref(size))
        _check(code, "formatting a status")
        return ctypes.string_at(self._buffer, size.value).decode("utf-8", errors="replace")

    def __del__(self) -> None:
        handle = getattr(self, "_handle", None)
        if handle is not None and lib is not None:
            lib.braxen_language_free(handle)


_english_language: Optional[_Language] = None


def _english() -> _Language:
    global _english_language
    if _english_language is None:
        _english_language = _Language(None, "en")
    return _english_language


# --- writing -----------------------------------------------------------------------------------


def write(statuses: Iterable[Status], file: Union[None, str, os.PathLike, BinaryIO] = None
          ) -> Optional[bytes]:
    """Writes statuses one after the other as a stream: returns its bytes, or writes them to a
    file (a path or a binary file object) and returns None."""
    writer = _handle()
    _check(lib.braxen_writer_new(ctypes.byref(writer)), "a writer")
    try:
        for status in statuses:
            _check(fast.braxen_writer_write(writer, status._c_status()), "writing a status")
        if isinstance(file, (str, os.PathLike)):
            path = os.fsencode(file)
            _check(lib.braxen_writer_save(writer, path, len(path)), "writing the file")
            return None
        data = ctypes.POINTER(ctypes.c_uint8)()
        size = ctypes.c_size_t()
        _check(lib.braxen_writer_data(writer, ctypes.byref(data), ctypes.byref(size)),
               "the stream")
        stream = ctypes.string_at(data, size.value) if size.value else b""
        if file is not None:
            file.write(stream)
            return None
        return stream
    finally:
        lib.braxen_writer_free(writer)
