"""A build backend for the pure Python package braxen, with the standard library alone: the
wheel holds braxen/ and its metadata."""
import base64
import hashlib
import re
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TAG = "py3-none-any"


def _project_field(key: str) -> str:
    """A string field of pyproject.toml's [project] table, which holds each of them once."""
    text = (ROOT / "pyproject.toml").read_text(encoding="utf-8")
    return re.search(rf'^{key} = "([^"]*)"', text, re.M).group(1)  # type: ignore[union-attr]


NAME = _project_field("name")
VERSION = _project_field("version")

METADATA = f"""Metadata-Version: 2.1
Name: {NAME}
Version: {VERSION}
Summary: {_project_field("description")}
License: Apache-2.0
Requires-Python: >=3.9
"""

WHEEL = f"""Wheel-Version: 1.0
Generator: braxen_backend
Root-Is-Purelib: true
Tag: {TAG}
"""


def _record_line(name: str, data: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def _files():
    for path in sorted((ROOT / NAME).rglob("*")):
        if path.is_file() and "__pycache__" not in path.parts:
            yield path.relative_to(ROOT).as_posix(), path.read_bytes()


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    info = f"{NAME}-{VERSION}.dist-info"
    filename = f"{NAME}-{VERSION}-{TAG}.whl"
    entries = list(_files())
    entries += [(f"{info}/METADATA", METADATA.encode()), (f"{info}/WHEEL", WHEEL.encode())]
    record = [_record_line(name, data) for name, data in entries] + [f"{info}/RECORD,,"]
    with zipfile.ZipFile(Path(wheel_directory) / filename, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, data in entries:
            wheel.writestr(zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0)), data)
        wheel.writestr(zipfile.ZipInfo(f"{info}/RECORD", date_time=(1980, 1, 1, 0, 0, 0)),
                       "\n".join(record) + "\n")
    return filename


def build_sdist(sdist_directory, config_settings=None):
    import tarfile
    filename = f"{NAME}-{VERSION}.tar.gz"
    with tarfile.open(Path(sdist_directory) / filename, "w:gz") as sdist:
        for part in ("pyproject.toml", "backend/braxen_backend.py"):
            sdist.add(ROOT / part, f"{NAME}-{VERSION}/{part}")
        for name, _ in _files():
            sdist.add(ROOT / name, f"{NAME}-{VERSION}/{name}")
    return filename
