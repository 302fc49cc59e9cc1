#!/usr/bin/env python3
"""Checks a guide's code blocks against the files they come from, and makes its program.

Each fenced code block of the guide follows a marker line that says where it comes from:

    <!-- snippet: examples/guide/guide.cpp#generic -->
    ```cpp
    ...
    ```

is, verbatim, the region "generic" of that file: the lines between a comment line
"// [guide:generic]" (or "# [guide:generic]") and the next comment line "[guide:end]", the
marker lines left out and the region's common indentation removed. A block after

    <!-- output: examples/guide/guide.cpp -->

is what the program made of that file prints.

The guide's C++ blocks from one file, taken in order, are one program, as a reader copies
them from the page; the guide may show several programs, each from a file of its own. The file
is that program: every line of it outside a region is blank or a comment, and its regions stand
in the guide in the file's order, so that building the file builds what the reader copies.
Each program has one output block. --program writes a program from the guide itself.

The check fails for a block without a marker, a marker without a block, a region that is
missing or differs from its block, a region of a named file that the guide does not show, code
of a program's file outside its regions, regions shown out of order, and a program without
exactly one output block or an output block without a program.

A program is chosen with --source FILE (the file its blocks come from); without it, the
guide's program is the one whose output block comes last.

    checkGuide.py --root <tree> docs/guide.md            check every block against its source
    checkGuide.py --root <tree> --update docs/guide.md   rewrite the blocks from the sources
    checkGuide.py --program FILE docs/guide.md           write a program's C++ blocks, in order,
                                                         to FILE
    checkGuide.py --run docs/guide.md -- COMMAND...      run COMMAND and compare its standard
                                                         output with the program's output block
"""

import argparse
import difflib
import pathlib
import re
import subprocess
import sys
import textwrap

MARKER = re.compile(r"^<!-- (?P<kind>snippet|output): (?P<file>[^#\s]+)(#(?P<name>[\w-]+))? -->$")
FENCE = re.compile(r"^```(?P<language>\w*)")
# A region marker is a comment line of its own: "// [guide:name]" or "# [guide:name]".
REGION_MARKER = re.compile(r"^\s*(//|#)\s*\[guide:(?P<name>[\w-]+)\]\s*$")
COMMENT = re.compile(r"^\s*(//.*)?$")


class Source:
    """A source file's regions, by name in the file's order, and its code outside them."""

    def __init__(self, path):
        self.regions = {}
        self.outside = []  # (line number, text) of code lines outside every region
        name = None
        lines = []
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = REGION_MARKER.match(line)
            if match and match.group("name") == "end":
                if name is None:
                    raise ValueError(f"{path}:{number}: [guide:end] without a region")
                self.regions[name] = textwrap.dedent("\n".join(lines))
                name = None
            elif match:
                if name is not None:
                    raise ValueError(f"{path}:{number}: region {match.group('name')} inside {name}")
                if match.group("name") in self.regions:
                    raise ValueError(f"{path}:{number}: region {match.group('name')} twice")
                name, lines = match.group("name"), []
            elif name is not None:
                lines.append(line)
            elif not COMMENT.match(line):
                self.outside.append((number, line))
        if name is not None:
            raise ValueError(f"{path}: region {name} has no [guide:end]")


class Block:
    def __init__(self, marker, language, start, end):
        self.marker = marker  # the marker's match, or None
        self.language = language
        self.start = start  # index of the opening fence
        self.end = end  # index of the closing fence

    def text(self, lines):
        return "\n".join(lines[self.start + 1 : self.end])


def blocks_of(guide_lines):
    blocks = []
    marker = None
    i = 0
    while i < len(guide_lines):
        line = guide_lines[i]
        if MARKER.match(line):
            marker = MARKER.match(line)
        elif FENCE.match(line):
            end = i + 1
            while end < len(guide_lines) and not FENCE.match(guide_lines[end]):
                end += 1
            if end == len(guide_lines):
                raise ValueError(f"line {i + 1}: code block without its closing fence")
            blocks.append(Block(marker, FENCE.match(line).group("language"), i, end))
            marker = None
            i = end
        elif line.strip() and marker is not None:
            raise ValueError(f"line {i + 1}: marker not followed by a code block")
        i += 1
    if marker is not None:
        raise ValueError("marker at the end without a code block")
    return blocks


def outputs_of(blocks, source):
    return [b for b in blocks if b.marker is not None and b.marker.group("kind") == "output"
            and (source is None or b.marker.group("file") == source)]


def chosen(blocks, source):
    """The program's file: `source`, or the file of the last output block."""
    if source is not None:
        return source
    outputs = outputs_of(blocks, None)
    if not outputs:
        raise ValueError("no output block")
    return outputs[-1].marker.group("file")


def program_of(guide_lines, blocks, source=None):
    file = chosen(blocks, source)
    parts = [b.text(guide_lines) for b in blocks if b.language == "cpp"
             and b.marker is not None and b.marker.group("file") == file]
    if not parts:
        raise ValueError(f"no C++ block from {file}")
    return "\n\n".join(parts) + "\n"


def output_of(guide_lines, blocks, source=None):
    file = chosen(blocks, source)
    outputs = outputs_of(blocks, file)
    if len(outputs) != 1:
        raise ValueError(f"{len(outputs)} output blocks for {file}, not one")
    return outputs[0].text(guide_lines) + "\n"


def check(guide, guide_lines, blocks, root, update):
    problems = []
    sources = {}
    shown = []  # (file, name) in the guide's order
    program_files = set()  # files of C++ blocks
    output_files = []  # files named by output blocks

    def source(file):
        if file not in sources:
            try:
                sources[file] = Source(root / file)
            except (OSError, ValueError) as error:
                problems.append(str(error))
                sources[file] = None
        return sources[file]

    # Replace from the last block on, so that earlier line indices stay valid.
    for block in reversed(blocks):
        where = f"{guide}:{block.start + 1}"
        if block.marker is None:
            problems.append(f"{where}: code block without a marker")
            continue
        file, name = block.marker.group("file"), block.marker.group("name")
        if block.marker.group("kind") == "output":
            if name is not None or block.language == "cpp":
                problems.append(f"{where}: an output block names a file and is no C++ block")
            output_files.append(file)
            continue
        if name is None:
            problems.append(f"{where}: the snippet marker names no region")
            continue
        if block.language == "cpp":
            program_files.add(file)
        found = source(file)
        region = found.regions.get(name) if found is not None else None
        shown.insert(0, (file, name))
        if region is None:
            problems.append(f"{where}: {file} has no region {name}")
        elif block.text(guide_lines) != region:
            if update:
                guide_lines[block.start + 1 : block.end] = region.splitlines()
            else:
                problems.append(f"{where}: the block differs from {file}#{name}")

    for file in sorted(program_files | set(output_files)):
        if file not in program_files:
            problems.append(f"{guide}: an output block of {file}, which no C++ block comes from")
        elif output_files.count(file) != 1:
            problems.append(f"{guide}: {output_files.count(file)} output blocks of {file}, "
                            "not one")
    for file, found in sources.items():
        if found is None:
            continue
        for name in found.regions:
            if (file, name) not in shown:
                problems.append(f"{file}: region {name} is not shown in {guide}")
        if file in program_files:
            for number, line in found.outside:
                problems.append(f"{file}:{number}: code outside the regions the guide shows: "
                                f"{line.strip()}")
            order = [name for f, name in shown if f == file and name in found.regions]
            if order != [name for name in found.regions if name in order]:
                problems.append(f"{guide}: the regions of {file} are not shown in the file's "
                                "order")
    if not output_files:
        problems.append(f"{guide}: no output block")
    return problems


def run(guide_lines, blocks, command, source):
    expected = output_of(guide_lines, blocks, source)
    result = subprocess.run(command, stdout=subprocess.PIPE, text=True, check=False)
    actual = result.stdout.replace("\r\n", "\n")
    problems = []
    if result.returncode != 0:
        problems.append(f"{' '.join(command)} exited with {result.returncode}")
    if actual != expected:
        diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                    "the guide's output", "the program's output")
        problems.append("the program prints other than the guide shows:\n" + "".join(diff))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=pathlib.Path("."))
    parser.add_argument("--update", action="store_true")
    parser.add_argument("--program", type=pathlib.Path, metavar="FILE")
    parser.add_argument("--run", action="store_true")
    parser.add_argument("--source", metavar="FILE")
    parser.add_argument("guide", type=pathlib.Path)
    parser.add_argument("command", nargs="*")
    arguments = parser.parse_args()

    guide_lines = arguments.guide.read_text().splitlines()
    try:
        blocks = blocks_of(guide_lines)
        if arguments.program is not None:
            arguments.program.write_text(program_of(guide_lines, blocks, arguments.source))
            return 0
        if arguments.run:
            problems = run(guide_lines, blocks, arguments.command, arguments.source)
        else:
            problems = check(arguments.guide, guide_lines, blocks, arguments.root,
                             arguments.update)
    except ValueError as error:
        print(f"{arguments.guide}: {error}", file=sys.stderr)
        return 1

    if arguments.update:
        arguments.guide.write_text("\n".join(guide_lines) + "\n")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    if arguments.run:
        print(f"{arguments.guide}: the program prints what the guide shows")
    else:
        done = "rewritten from" if arguments.update else "each verbatim in"
        print(f"{arguments.guide}: {len(blocks)} code blocks, {done} its source")
    return 0


if __name__ == "__main__":
    sys.exit(main())
