"""The Python package over the C library: it reads what the C++ writer wrote, writes what the
C++ writer writes byte for byte, formats in the catalogue's languages, and raises, never
crashes, on damaged streams and catalogues."""
import io
import subprocess
import uuid

import pytest

import braxen

DEVICE = uuid.UUID("6B29FC40-CA47-1067-B31D-00DD010662DA")
FILE = "examples/roundtrip/writer.cpp"


def example_statuses(lines=(37, 41, 45, 49)):
    """The example's four statuses, built as its C++ writer builds them, raised at `lines`."""
    generic = (braxen.GenericDescription()
               .set_attribute_value(501, braxen.TYPE_U32, [2500000])
               .set(1002, braxen.TYPE_U32, [100])
               .set(1003, braxen.TYPE_U32, [2000000])
               .set(1001, braxen.TYPE_TEXT, ["devA/ch0\tdevA/ch1"])
               .set(1004, braxen.TYPE_TEXT, ["devA"])
               .set_attribute_value(502, braxen.TYPE_I32, [601])
               .set_enum_values(1006, 502, [602, 601])
               .set(1005, braxen.TYPE_TEXT, ["Lower the sample rate,\nor read fewer channels."]))
    voltage = (braxen.GenericDescription(f64=True)
               .set_attribute_value(503, braxen.TYPE_F64, [12.5])
               .set(1003, braxen.TYPE_F64, [10.0])
               .set(1007, braxen.TYPE_F64, [-10.0, 10.0])
               .set(1001, braxen.TYPE_TEXT, ["devA/ch3"]))
    conflict = (braxen.ConflictingDescription()
                .add(504, braxen.TYPE_F64, 5.0)
                .add(503, braxen.TYPE_F64, -5.0)
                .add(505, braxen.TYPE_TEXT, "devA/ch2"))
    return [
        braxen.Status(-71010, "exampleDriver", FILE, lines[0], generic),
        braxen.Status(71020, "exampleDriver", FILE, lines[1], voltage),
        braxen.Status(-71030, "exampleDriver", FILE, lines[2], conflict),
        braxen.Status(-71040, "exampleDriver", FILE, lines[3], braxen.DeviceDescription(DEVICE)),
    ]


def lines_of(stream):
    return [s.line for s in braxen.read(stream)]


def test_reads_what_the_cpp_writer_wrote(cpp_stream):
    statuses = list(braxen.read(cpp_stream))
    assert [s.code for s in statuses] == [-71010, 71020, -71030, -71040]
    assert [s.is_error for s in statuses] == [True, False, True, True]
    assert statuses[1].is_warning
    first = statuses[0]
    assert (first.component, first.file, first.offset) == ("exampleDriver", FILE, 0)
    assert first.line > 0
    assert statuses[1].offset > 0
    elements = first.description.elements
    assert (elements[0].usage, elements[0].attribute) == (43, 501)
    assert (elements[1].usage, elements[1].values) == (83, [2500000])
    assert elements[4].values == ["devA/ch0 devA/ch1"]
    assert (elements[8].attribute, elements[8].values) == (502, [602, 601])
    assert statuses[1].description.elements[3].values == [-10.0, 10.0]
    pairs = statuses[2].description.pairs
    assert [(p.attribute, p.value) for p in pairs] == [(504, 5.0), (503, -5.0), (505, "devA/ch2")]
    assert statuses[3].description.device == DEVICE


@pytest.mark.parametrize("kind", ["bytes", "path", "file"])
def test_reads_every_kind_of_source(cpp_stream, tmp_path, kind):
    path = tmp_path / "s.bin"
    path.write_bytes(cpp_stream)
    source = {"bytes": cpp_stream, "path": str(path), "file": io.BytesIO(cpp_stream)}[kind]
    assert len(list(braxen.read(source))) == 4


def test_writes_what_the_cpp_writer_writes(cpp_stream, tmp_path, example_bin):
    lines = lines_of(cpp_stream)
    written = braxen.write(example_statuses(lines))
    assert written == cpp_stream
    # The C++ reader reads it back and finds it equal to what it builds itself.
    path = tmp_path / "python.bin"
    assert braxen.write(example_statuses(lines), path) is None
    assert path.read_bytes() == cpp_stream
    subprocess.run([str(example_bin / "roundtrip_reader"), str(path)], check=True,
                   capture_output=True)


def test_what_python_writes_reads_back_equal():
    statuses = example_statuses()
    assert list(braxen.read(braxen.write(statuses))) == statuses
    other = example_statuses()
    other[3] = braxen.Status(-71040, "exampleDriver", FILE, 49,
                             braxen.DeviceDescription(uuid.UUID(int=1)))
    assert list(braxen.read(braxen.write(other))) != statuses


def test_every_value_type_round_trips():
    description = (braxen.GenericDescription(f64=True)
                   .set(2001)
                   .set(2002, braxen.TYPE_I32, [-1, 2])
                   .set(2003, braxen.TYPE_U64, [2 ** 64 - 1])
                   .set(2004, braxen.TYPE_GUID, [DEVICE, uuid.UUID(int=5)])
                   .set(2005, braxen.TYPE_TEXT, ["Gr\u00fc\u00dfe \U0001F600"])
                   .set(2006, braxen.TYPE_F64, [0.1])
                   .set_attribute_ids(2007, [501, 502])
                   .set_attribute_value(505, braxen.TYPE_TEXT, ["ch"]))
    conflict = (braxen.ConflictingDescription()
                .add(1, braxen.TYPE_I32, -3).add(2, braxen.TYPE_U32, 3)
                .add(3, braxen.TYPE_U64, 2 ** 40).add(4, braxen.TYPE_TEXT, "\u00e9"))
    statuses = [braxen.Status(5, "c", "f.cpp", 1, description),
                braxen.Status(-6, "c", "f.cpp", 2, conflict), braxen.Status(-7)]
    read = list(braxen.read(braxen.write(statuses)))
    assert read == statuses
    elements = read[0].description.elements
    assert elements[0].values == [] and elements[0].data_type == -1
    assert elements[3].values == [DEVICE, uuid.UUID(int=5)]
    assert elements[4].values == ["Gr\u00fc\u00dfe \U0001F600"]
    assert elements[6].values == [501, 502]
    assert read[2].description is None and read[2].component == ""


def test_messages_in_english_and_german(cpp_stream, example_dir):
    catalog = braxen.Catalog.load(example_dir / "catalog.json")
    statuses = list(braxen.read(cpp_stream))
    for lang, expected in (("en", "messages.en.txt"), ("de", "messages.de.txt"),
                           ("de-AT", "messages.de.txt")):
        text = "".join(catalog.format(s, lang=lang) for s in statuses)
        assert text == (example_dir / "expected" / expected).read_text(encoding="utf-8")
    assert str(statuses[3]) == \
        f"Error -71040 from exampleDriver (writer.cpp:{statuses[3].line})\n" \
        "  Device: {6B29FC40-CA47-1067-B31D-00DD010662DA}\n"
    # A status made in Python formats as one read.
    assert str(example_statuses(lines_of(cpp_stream))[3]) == str(statuses[3])


@pytest.mark.parametrize("cut", [1, 7, 100, 600])
def test_a_truncated_stream_raises_with_its_offset(cpp_stream, cut):
    kept = len(cpp_stream) - cut
    # The status that is cut short is the last one that begins before the cut.
    offsets = [status.offset for status in braxen.read(cpp_stream)]
    with pytest.raises(braxen.StreamError) as raised:
        list(braxen.read(cpp_stream[:kept]))
    assert raised.value.offset == max(offset for offset in offsets if offset < kept)


def test_a_reader_dropped_unread_closes_its_file(tmp_path, cpp_stream):
    import os
    path = tmp_path / "log.bin"
    path.write_bytes(cpp_stream)
    descriptors = len(os.listdir("/proc/self/fd"))
    for _ in range(20):
        braxen.read(path)
    assert len(os.listdir("/proc/self/fd")) == descriptors


def test_a_damaged_stream_raises_with_its_offset(cpp_stream):
    first = next(iter(braxen.read(cpp_stream)))
    second = list(braxen.read(cpp_stream))[1].offset
    damaged = bytearray(cpp_stream)
    damaged[second + 4] = 7   # a location flag that is neither 0 nor 1
    statuses = braxen.read(bytes(damaged))
    assert next(statuses) == first
    with pytest.raises(braxen.StreamError) as raised:
        next(statuses)
    assert raised.value.offset == second


def test_garbage_never_crashes():
    import random
    generator = random.Random(24)
    for _ in range(200):
        data = bytes(generator.randrange(256) for _ in range(generator.randrange(64)))
        try:
            list(braxen.read(data))
        except braxen.StreamError:
            pass


@pytest.mark.parametrize("text, code, where", [
    ("{", -51302, "bad.json:1:"),
    ('{"languages": {"de": {"texts": {"device": 5}}}}', -51303, "bad.json:1:"),
    ('{"languages": {"de": {"statuses": {"1": "{nope}"}}}}', -51304, "bad.json:1:"),
])
def test_catalogue_errors_say_where(text, code, where):
    with pytest.raises(braxen.CatalogError) as raised:
        braxen.Catalog.from_text(text, "bad.json")
    assert raised.value.code == code
    assert raised.value.line.startswith(where)


def test_a_missing_catalogue_file(tmp_path):
    with pytest.raises(braxen.CatalogError) as raised:
        braxen.Catalog.load(tmp_path / "none.json")
    assert raised.value.code == -51301


def test_the_command_line(cpp_stream, tmp_path, example_dir):
    import os
    import sys
    path = tmp_path / "s.bin"
    path.write_bytes(cpp_stream)
    environment = dict(os.environ, PYTHONPATH=str(example_dir.parents[1] / "python"))
    run = subprocess.run([sys.executable, "-m", "braxen", str(path), "--catalog",
                          str(example_dir / "catalog.json"), "--lang", "de"],
                         capture_output=True, env=environment, check=True)
    assert run.stdout.decode("utf-8") == \
        (example_dir / "expected" / "messages.de.txt").read_text(encoding="utf-8")
    damaged = tmp_path / "cut.bin"
    damaged.write_bytes(cpp_stream[:50])
    run = subprocess.run([sys.executable, "-m", "braxen", str(damaged)], capture_output=True,
                         env=environment)
    assert run.returncode == 1 and b"offset 0" in run.stderr


def test_pip_installs_the_package_into_a_venv(tmp_path, cpp_stream):
    import os
    import sys
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True, capture_output=True)
    python = venv / "bin" / "python"
    source = os.path.join(os.path.dirname(braxen.__file__), os.pardir)
    subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--quiet", source],
                   check=True, capture_output=True)
    path = tmp_path / "s.bin"
    path.write_bytes(cpp_stream)
    run = subprocess.run([str(python), "-m", "braxen", str(path)], capture_output=True,
                         check=True, cwd=tmp_path)
    assert run.stdout.decode("utf-8").startswith("Error -71010 from exampleDriver")
    installed = subprocess.run([str(python), "-c", "import braxen, os; print(braxen.__file__)"],
                               capture_output=True, check=True, cwd=tmp_path)
    assert str(venv) in installed.stdout.decode()
    # The wheel's version is the project's one version.
    import re
    from conftest import SOURCE
    version = re.search(r"project\(braxen VERSION ([0-9.]+)",
                        (SOURCE / "CMakeLists.txt").read_text()).group(1)
    shown = subprocess.run([str(python), "-m", "pip", "show", "braxen"], capture_output=True,
                           check=True, cwd=tmp_path).stdout.decode()
    assert f"Version: {version}" in shown.splitlines()
