"""Python benches, each figure beside its peer in the same run (µs per status):

- read and format N statuses from a file with the braxen package, beside Debian's
  python3-protobuf parsing the same content as google.rpc.Status-shaped messages
  (statusMessages.proto, compiled here with protoc --python_out) and formatting them with a
  Python function that makes the same text;
- build and write N statuses with generic descriptions with braxen.write, beside building the
  same messages and serializing them with python3-protobuf.

Run it with the interpreter Debian's packages import in, after a bench build:
    /usr/bin/python3 bench/pythonBench.py --library build/bench/bin/libbraxenc.so [--count N]
Before timing it checks that both sides make the same text.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
FILE = "examples/roundtrip/writer.cpp"


def load_braxen(library: str):
    os.environ["BRAXEN_LIBRARY"] = str(Path(library).resolve())
    sys.path.insert(0, str(ROOT / "python"))
    import braxen
    return braxen


def load_messages(work: Path):
    subprocess.run(["protoc", f"--proto_path={ROOT / 'bench'}", f"--python_out={work}",
                    str(ROOT / "bench" / "statusMessages.proto")], check=True)
    sys.path.insert(0, str(work))
    import statusMessages_pb2
    return statusMessages_pb2


def generic_status(braxen, line: int):
    """The example's first status, with its generic description."""
    return braxen.Status(-71010, "exampleDriver", FILE, line, (
        braxen.GenericDescription()
        .set_attribute_value(501, braxen.TYPE_U32, [2500000])
        .set(1002, braxen.TYPE_U32, [100])
        .set(1003, braxen.TYPE_U32, [2000000])
        .set(1001, braxen.TYPE_TEXT, ["devA/ch0 devA/ch1"])
        .set(1004, braxen.TYPE_TEXT, ["devA"])
        .set_attribute_value(502, braxen.TYPE_I32, [601])
        .set_enum_values(1006, 502, [602, 601])
        .set(1005, braxen.TYPE_TEXT, ["Lower the sample rate, or read fewer channels."])))


def generic_message(pb, line: int):
    """The same content as a protobuf message, as a writer of one would build it."""
    status = pb.Status(code=-71010)
    status.details.add().location.CopyFrom(
        pb.SourceLocation(component="exampleDriver", file=FILE, line=line))
    generic = status.details.add().generic
    for usage, data_type, count in ((43, 8, 1), (83, 1, 1), (1002, 1, 1), (1003, 1, 1),
                                    (1001, 4, 1), (1004, 4, 1), (43, 8, 1), (83, 9, 1),
                                    (1006, 9, 2), (1005, 4, 1)):
        generic.elements.add(usage=usage, data_type=data_type, count=count)
    generic.i32.extend([501, 502, 502, 601, 502, 602, 601])
    generic.u32.extend([2500000, 100, 2000000])
    generic.texts.extend(["devA/ch0 devA/ch1", "devA",
                          "Lower the sample rate, or read fewer channels."])
    return status


class ProtobufFormatter:
    """The English message of a protobuf status, in the words of the example's catalogue, as
    braxen's formatter lays it out."""

    def __init__(self, catalog: dict) -> None:
        words = catalog["languages"]["en"]
        self.attributes = {int(k): v for k, v in words["attributes"].items()}
        self.usages = {int(k): v for k, v in words["usages"].items()}
        self.values = {int(a): {int(k): v for k, v in names.items()}
                       for a, names in words["values"].items()}

    @staticmethod
    def quoted(text: str) -> str:
        return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'

    def format(self, status) -> str:
        location = status.details[0].location
        severity = "Error" if status.code < 0 else "Warning" if status.code > 0 else "Success"
        lines = [f"{severity} {status.code} from {location.component} "
                 f"({location.file.rsplit('/', 1)[-1]}:{location.line})"]
        generic = status.details[1].generic
        i32 = u32 = texts = 0
        for element in generic.elements:
            label = self.usages.get(element.usage, f"usage type {element.usage}")
            kind = element.data_type
            if kind == 8:
                attribute = generic.i32[i32]
                i32 += 1
                shown = self.attributes.get(attribute, f"attribute {attribute}")
            elif kind == 9:
                attribute = generic.i32[i32]
                names = self.values.get(attribute, {})
                values = generic.i32[i32 + 1:i32 + 1 + element.count]
                i32 += 1 + element.count
                shown = ", ".join(names.get(v, f"value {v}") for v in values)
            elif kind == 1:
                shown = ", ".join(str(v) for v in generic.u32[u32:u32 + element.count])
                u32 += element.count
            elif kind == 4:
                shown = ", ".join(self.quoted(t) for t in generic.texts[texts:texts + element.count])
                texts += element.count
            else:
                shown = ""
            lines.append(f"  {label}: {shown}")
        return "\n".join(lines) + "\n"


def varint(value: int) -> bytes:
    out = bytearray()
    while value >= 0x80:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def delimited(messages) -> bytes:
    return b"".join(varint(len(m)) + m for m in messages)


def each_delimited(data: bytes):
    at = 0
    end = len(data)
    while at < end:
        size = shift = 0
        while True:
            byte = data[at]
            at += 1
            size |= (byte & 0x7F) << shift
            shift += 7
            if byte < 0x80:
                break
        yield data[at:at + size]
        at += size


def best_of(rounds: int, run) -> float:
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--library", required=True, help="libbraxenc.so of a bench build")
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    count = options.count
    braxen = load_braxen(options.library)
    with tempfile.TemporaryDirectory() as folder:
        work = Path(folder)
        pb = load_messages(work)
        catalog_path = ROOT / "examples" / "roundtrip" / "catalog.json"
        catalog = braxen.Catalog.load(catalog_path)
        formatter = ProtobufFormatter(json.loads(catalog_path.read_text(encoding="utf-8")))

        braxen_file = work / "statuses.bin"
        protobuf_file = work / "statuses.pb"
        braxen.write([generic_status(braxen, 37 + i % 7) for i in range(count)], braxen_file)
        protobuf_file.write_bytes(delimited(
            generic_message(pb, 37 + i % 7).SerializeToString() for i in range(count)))

        # Both make the same text.
        first = next(iter(braxen.read(braxen_file)))
        message = pb.Status()
        message.ParseFromString(next(each_delimited(protobuf_file.read_bytes())))
        if catalog.format(first) != formatter.format(message):
            print("pythonBench: the texts differ:\n" + catalog.format(first) +
                  formatter.format(message), file=sys.stderr)
            return 1

        def read_braxen() -> None:
            for status in braxen.read(braxen_file):
                catalog.format(status)

        def read_protobuf() -> None:
            data = protobuf_file.read_bytes()
            for chunk in each_delimited(data):
                status = pb.Status()
                status.ParseFromString(chunk)
                formatter.format(status)

        def write_braxen() -> None:
            braxen.write((generic_status(braxen, 37 + i % 7) for i in range(count)), work / "w.bin")

        def write_protobuf() -> None:
            (work / "w.pb").write_bytes(delimited(
                generic_message(pb, 37 + i % 7).SerializeToString() for i in range(count)))

        figures = []
        for name, braxen_run, protobuf_run in (("read+format", read_braxen, read_protobuf),
                                               ("write", write_braxen, write_protobuf)):
            ours = best_of(options.rounds, braxen_run) / count * 1e6
            theirs = best_of(options.rounds, protobuf_run) / count * 1e6
            figures.append((name, ours, theirs))
        print(f"{count} statuses, best of {options.rounds} rounds, "
              f"protobuf {pb.DESCRIPTOR.__class__.__module__.split('.')[0]} "
              f"(python3-protobuf, implementation "
              f"{__import__('google.protobuf.internal.api_implementation', fromlist=['Type']).Type()})")
        print(f"{'work':<14}{'braxen µs/status':>18}{'protobuf µs/status':>20}{'ratio':>8}")
        for name, ours, theirs in figures:
            print(f"{name:<14}{ours:>18.2f}{theirs:>20.2f}{ours / theirs:>8.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
