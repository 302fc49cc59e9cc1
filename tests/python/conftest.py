"""What the tests get from the build: the example's programs, its catalogue and messages.
BRAXEN_LIBRARY names the C library, BRAXEN_EXAMPLE_BIN the folder of roundtrip_writer and
roundtrip_reader, BRAXEN_SOURCE the source tree."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("BRAXEN_SOURCE", Path(__file__).resolve().parents[2]))
sys.path.insert(0, str(SOURCE / "python"))


@pytest.fixture(scope="session")
def example_bin() -> Path:
    folder = os.environ.get("BRAXEN_EXAMPLE_BIN")
    if not folder:
        pytest.skip("BRAXEN_EXAMPLE_BIN is not set")
    return Path(folder)


@pytest.fixture(scope="session")
def cpp_stream(example_bin: Path, tmp_path_factory) -> bytes:
    """The stream the C++ writer writes."""
    path = tmp_path_factory.mktemp("cpp") / "statuses.bin"
    subprocess.run([str(example_bin / "roundtrip_writer"), "--out", str(path)], check=True,
                   capture_output=True)
    return path.read_bytes()


@pytest.fixture(scope="session")
def example_dir() -> Path:
    return SOURCE / "examples" / "roundtrip"
