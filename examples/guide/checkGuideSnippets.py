#!/usr/bin/env python3
"""Checks that every code block of a guide is, verbatim, a region of a compiled source file.

Each fenced code block of the guide follows a marker line naming its source region:

    <!-- snippet: examples/guide/guide.cpp#generic -->
    ```cpp
    ...
    ```

and the source file holds the region between a comment line "// [guide:generic]" (or
"# [guide:generic]") and the next comment line "[guide:end]" (the marker lines themselves are
left out, and the region's common indentation is removed). The check fails for a code block without a marker, a marker
without a code block, a region that is missing or differs from its block, and a region of a
named file that the guide does not show.

    checkGuideSnippets.py --root <tree> docs/guide.md            check
    checkGuideSnippets.py --root <tree> --update docs/guide.md   rewrite the blocks from the sources
"""

import argparse
import pathlib
import re
import sys
import textwrap

MARKER = re.compile(r"^<!-- snippet: (?P<file>[^#\s]+)#(?P<name>[\w-]+) -->$")
FENCE = re.compile(r"^```")
# A region marker is a comment line of its own: "// [guide:name]" or "# [guide:name]".
REGION_MARKER = re.compile(r"^\s*(//|#)\s*\[guide:(?P<name>[\w-]+)\]\s*$")


def regions_of(path):
    """The regions of a source file, by name, each as its dedented text."""
    regions = {}
    name = None
    lines = []
    for number, line in enumerate(path.read_text().splitlines(), 1):
        match = REGION_MARKER.match(line)
        if match and match.group("name") == "end":
            if name is None:
                raise ValueError(f"{path}:{number}: [guide:end] without a region")
            regions[name] = textwrap.dedent("\n".join(lines))
            name = None
        elif match:
            if name is not None:
                raise ValueError(f"{path}:{number}: region {match.group('name')} inside {name}")
            if match.group("name") in regions:
                raise ValueError(f"{path}:{number}: region {match.group('name')} twice")
            name, lines = match.group("name"), []
        elif name is not None:
            lines.append(line)
    if name is not None:
        raise ValueError(f"{path}: region {name} has no [guide:end]")
    return regions


def blocks_of(guide_lines):
    """(marker or None, index of the opening fence, index of the closing fence) per block."""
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
            blocks.append((marker, i, end))
            marker = None
            i = end
        elif line.strip() and marker is not None:
            raise ValueError(f"line {i + 1}: snippet marker not followed by a code block")
        i += 1
    if marker is not None:
        raise ValueError("snippet marker at the end without a code block")
    return blocks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, type=pathlib.Path)
    parser.add_argument("--update", action="store_true")
    parser.add_argument("guide", type=pathlib.Path)
    arguments = parser.parse_args()

    guide_lines = arguments.guide.read_text().splitlines()
    problems = []
    sources = {}
    shown = set()
    try:
        blocks = blocks_of(guide_lines)
    except ValueError as error:
        print(f"{arguments.guide}: {error}", file=sys.stderr)
        return 1

    # Replace from the last block on, so that earlier line indices stay valid.
    for marker, start, end in reversed(blocks):
        if marker is None:
            problems.append(f"{arguments.guide}:{start + 1}: code block without a snippet marker")
            continue
        file, name = marker.group("file"), marker.group("name")
        if file not in sources:
            try:
                sources[file] = regions_of(arguments.root / file)
            except (OSError, ValueError) as error:
                problems.append(str(error))
                sources[file] = {}
        region = sources[file].get(name)
        shown.add((file, name))
        if region is None:
            problems.append(f"{arguments.guide}:{start + 1}: {file} has no region {name}")
            continue
        block = "\n".join(guide_lines[start + 1 : end])
        if block != region:
            if arguments.update:
                guide_lines[start + 1 : end] = region.splitlines()
            else:
                problems.append(
                    f"{arguments.guide}:{start + 1}: the block differs from {file}#{name}")

    for file, regions in sources.items():
        for name in regions:
            if (file, name) not in shown:
                problems.append(f"{file}: region {name} is not shown in {arguments.guide}")

    if arguments.update:
        arguments.guide.write_text("\n".join(guide_lines) + "\n")
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    done = "rewritten from" if arguments.update else "each verbatim in"
    print(f"{arguments.guide}: {len(blocks)} code blocks, {done} its source")
    return 0


if __name__ == "__main__":
    sys.exit(main())
