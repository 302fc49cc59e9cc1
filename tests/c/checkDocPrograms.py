"""The complete programs of docs/c-interface.md, docs/reading-logs.md and docs/python.md, as a
reader uses them: installs the build into a fresh prefix, builds the C page's program with the
page's CMake project and with its pkg-config line, and the log reader's with its pkg-config
line, against it, runs every program over the example's stream and checks that each prints the
example's messages in English and German, and that the C and Python pages show that output.

checkDocPrograms.py --build BUILD --source SOURCE --stream STREAM --work WORK [--generator G]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path


def blocks(page: Path, language: str) -> list:
    return re.findall(r"^```" + language + r"\n(.*?)^```$", page.read_text(encoding="utf-8"),
                      re.S | re.M)


def run(command, **options) -> subprocess.CompletedProcess:
    done = subprocess.run(command, capture_output=True, **options)
    if done.returncode != 0:
        sys.stderr.write(done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace"))
        raise SystemExit(f"checkDocPrograms: failed: {' '.join(map(str, command))}")
    return done


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--stream", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--generator", default="Ninja")
    options = parser.parse_args()
    options.stream = str(Path(options.stream).resolve())
    source = Path(options.source)
    example = source / "examples" / "roundtrip"
    expected = ((example / "expected" / "messages.en.txt").read_text(encoding="utf-8") +
                (example / "expected" / "messages.de.txt").read_text(encoding="utf-8"))
    work = Path(options.work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    prefix = work / "prefix"
    run(["cmake", "--install", options.build, "--prefix", str(prefix)])
    failures = []

    page = source / "docs" / "c-interface.md"
    project = work / "c"
    project.mkdir(parents=True)
    (project / "CMakeLists.txt").write_text(blocks(page, "cmake")[0], encoding="utf-8")
    (project / "printStatuses.c").write_text(blocks(page, "c")[0], encoding="utf-8")
    run(["cmake", "-S", str(project), "-B", str(project / "build"), "-G", options.generator,
         f"-DCMAKE_PREFIX_PATH={prefix}", "-DCMAKE_C_FLAGS=-Wall -Wextra -Wpedantic -Werror",
         "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF"])
    run(["cmake", "--build", str(project / "build")])
    printed = run([str(project / "build" / "printStatuses"), options.stream,
                   str(example / "catalog.json")]).stdout.decode("utf-8")
    if printed != expected:
        failures.append(f"{page.name}: the program prints something else:\n{printed}")

    # The same program built with the page's pkg-config line, where pkg-config is at hand.
    if shutil.which("pkg-config") and shutil.which("cc"):
        line = blocks(page, "sh")[0].strip()
        pcPath = prefix / "lib" / "pkgconfig"
        environment = dict(os.environ, PKG_CONFIG_PATH=str(pcPath))
        flags = run(["pkg-config", "--cflags", "--libs", "braxen-c"], env=environment)
        libdir = run(["pkg-config", "--variable=libdir", "braxen-c"], env=environment)
        program = work / "c" / "printStatusesPc"
        # The page's line, with the flags it asks pkg-config for and a run path for the test.
        if "$(pkg-config --cflags --libs braxen-c)" not in line:
            failures.append(f"{page.name}: the pkg-config line is not the one checked")
        run(["cc", str(project / "printStatuses.c"), *flags.stdout.decode().split(),
             "-Wall", "-Wextra", "-Wpedantic", "-Werror",
             "-Wl,-rpath," + libdir.stdout.decode().strip(), "-o", str(program)])
        printed = run([str(program), options.stream,
                       str(example / "catalog.json")]).stdout.decode("utf-8")
        if printed != expected:
            failures.append(f"{page.name}: built through pkg-config, the program prints "
                            f"something else:\n{printed}")

    # The log reader's page: its program built with the page's pkg-config line, run in both
    # languages; each message is printed after its status's offset.
    page = source / "docs" / "reading-logs.md"
    if shutil.which("pkg-config") and shutil.which("c++"):
        program = work / "logview"
        (work / "logview.cpp").write_text(blocks(page, "cpp")[0], encoding="utf-8")
        if "$(pkg-config --cflags --libs braxen-format)" not in page.read_text(encoding="utf-8"):
            failures.append(f"{page.name}: the pkg-config line is not the one checked")
        environment = dict(os.environ, PKG_CONFIG_PATH=str(prefix / "lib" / "pkgconfig"))
        flags = run(["pkg-config", "--cflags", "--libs", "braxen-format"], env=environment)
        libdir = run(["pkg-config", "--variable=libdir", "braxen"], env=environment)
        run(["c++", "-std=c++20", str(work / "logview.cpp"), *flags.stdout.decode().split(),
             "-Wall", "-Wextra", "-Werror", "-Wl,-rpath," + libdir.stdout.decode().strip(),
             "-o", str(program)])
        printed = ""
        for language in ("en", "de"):
            printed += run([str(program), options.stream, str(example / "catalog.json"),
                            language]).stdout.decode("utf-8")
        if re.sub(r"^offset [0-9]+: ", "", printed, flags=re.M) != expected:
            failures.append(f"{page.name}: the program prints something else:\n{printed}")

    page = source / "docs" / "python.md"
    program = work / "printStatuses.py"
    program.write_text(blocks(page, "python")[0], encoding="utf-8")
    environment = dict(os.environ, PYTHONPATH=str(prefix / "lib" / "python3" / "site-packages"),
                       PYTHONDONTWRITEBYTECODE="1")
    environment.pop("BRAXEN_LIBRARY", None)
    printed = run([sys.executable, str(program), options.stream, str(example / "catalog.json")],
                  env=environment).stdout.decode("utf-8")
    if printed != expected:
        failures.append(f"{page.name}: the program prints something else:\n{printed}")

    for name in ("c-interface.md", "python.md"):
        shown = blocks(source / "docs" / name, "text")
        if not shown or shown[-1] != expected:
            failures.append(f"{name}: the output shown is not what the program prints")
    for failure in failures:
        print(f"checkDocPrograms: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
