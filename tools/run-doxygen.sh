#!/usr/bin/env bash
# Builds the API reference of the installed headers with Doxygen (docs/Doxyfile) into
# <output>/html and fails on any warning, each printed as file:line: text: a public class,
# function, enumerator or macro without its comment, or a comment Doxygen cannot read.
#
# The headers are the include folders that are installed: the library's, the formatting
# library's, the platform stand-ins' with their test controls, and the C interface's; a folder
# that is missing stops the script. Their // comments are the documentation as they stand;
# Doxygen reads each header through this script's filter (--filter), which turns a header's
# opening paragraph into the page of its file and every other comment line of its own into a
# /// line, keeps the comments' characters as text, and gives the declarations under one
# comment that comment each. Warnings name the header's own lines.
#
# Usage: tools/run-doxygen.sh [output-folder]   (default build/doxygen)
set -euo pipefail

if [ "${1:-}" = --filter ]; then
  # A comment line of its own outside function bodies becomes ///; the declarations that follow
  # one comment, up to a blank line, the next comment or the end of their scope, share it as a
  # member group, as overloads and accessor pairs do in these headers.
  exec python3 - "$2" <<'FILTER'
import os
import re
import sys

path = sys.argv[1]
lines = open(path, encoding="utf-8").read().split("\n")
if lines and lines[-1] == "":
    lines.pop()
out = []  # (text, the header's line number it stands for)
opening = True
stack = []  # True for a brace of a body (function, initializer), False for a scope
statement = ""
group = None  # (depth, indentation) of the open member group
pending = None  # indentation of the comment just converted, before its declarations
scopeWord = re.compile(r'\b(class|struct|union|enum|namespace)\b|\bextern\s*"C"')
scopeHead = re.compile(r"^\s*(template\s*<.*>\s*)?(class|struct|union|enum|namespace|extern)\b")
textSpecial = re.compile(r"[\\@<>&]")


# A comment's own characters that Doxygen would take for commands or HTML stay text; what
# stands between backticks is code already.
def asText(comment):
    parts = comment.split("`")
    for i in range(0, len(parts), 2):
        parts[i] = textSpecial.sub(lambda found: "\\" + found.group(0), parts[i])
    return "`".join(parts)


def converted(line):
    at = line.index("//")
    return line[:at] + "///" + asText(line[at + 2:])


plainCode = re.compile(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'|//.*$')

for number, line in enumerate(lines, 1):
    stripped = line.strip()
    indentation = len(line) - len(line.lstrip())
    inBody = any(stack)
    if opening and line.startswith("//"):
        out.append((converted(line), number))
        continue
    if opening:
        opening = False
        if out:
            out.append(("/// @file", number))
    isComment = stripped.startswith("//") and not stripped.startswith("///")
    if group is not None and len(stack) == group[0] and not statement.strip():
        if not stripped or isComment or stripped.startswith("#") or indentation < group[1]:
            out.append((" " * group[1] + "///@}", number))
            group = None
    if isComment and not inBody and not stripped.startswith("// clang-format"):
        if pending is None:
            pending = indentation
        out.append((converted(line), number))
        continue
    if pending is not None:
        if stripped and not stripped.startswith("#") and not scopeHead.match(stripped) \
                and not re.search(r"\b\w+::~?\w+\s*\(", stripped):
            # The comment goes into the group, so that every member of it has the comment.
            at = len(out)
            while at > 0 and out[at - 1][0].lstrip().startswith("///") and \
                    out[at - 1][0].strip() != "///@}":
                at -= 1
            out.insert(at, (" " * pending + "///@{", out[at][1]))
            group = (len(stack), pending)
        pending = None
    trailing = re.match(r"^(\s*[^}\s/#].*?[;,{)]\s*)//(?!/)\s?(.*)$", line)
    if trailing and not inBody and '"' not in trailing.group(1):
        line = trailing.group(1) + "///< " + asText(trailing.group(2))
    out.append((line, number))
    if stripped.startswith(("#", "//")):
        continue
    code = plainCode.sub("", line)
    for character in code:
        if character == "{":
            stack.append(not scopeWord.search(statement + " " + code.split("{")[0]))
            statement = ""
        elif character == "}":
            if stack:
                stack.pop()
            statement = ""
        elif character == ";":
            statement = ""
    if "{" not in code and "}" not in code and ";" not in code:
        statement += " " + code.strip()
    elif code.rstrip().endswith(("{", "}", ";")):
        statement = ""
    else:
        statement = code[max(code.rfind(c) for c in "{};") + 1:]
if group is not None:
    out.append(("///@}", len(lines)))
sys.stdout.write("".join(text + "\n" for text, _ in out))
# Which header line each line Doxygen reads stands for, so that warnings name the header's own.
lineMap = os.environ.get("BRAXEN_DOXYGEN_LINES")
if lineMap:
    with open(lineMap, "a", encoding="utf-8") as record:
        record.write(os.path.abspath(path) + "\t" + " ".join(str(n) for _, n in out) + "\n")
FILTER
fi

cd "$(dirname "$0")/.."
root=$PWD
output=${1:-$root/build/doxygen}
mkdir -p "$output"
output=$(realpath "$output")

inputs=()
for folder in source/include source/format/include source/c/include platform/keel/include \
  platform/velkan/include platform/dravik/include platform/stl/include; do
  [ -d "$folder" ] || { echo "run-doxygen: no $folder" >&2; exit 1; }
  inputs+=("$root/$folder")
done

command -v doxygen >/dev/null || tools/install-deps.sh linux
version=$(sed -n 's/^project(braxen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

rm -rf "$output/html" "$output/warnings.txt" "$output/lines.txt"
status=0
BRAXEN_DOXYGEN_OUTPUT=$output BRAXEN_DOXYGEN_LINES=$output/lines.txt \
  BRAXEN_DOXYGEN_INPUT="${inputs[*]}" BRAXEN_DOXYGEN_VERSION=$version \
  BRAXEN_DOXYGEN_FILTER="$root/tools/run-doxygen.sh --filter" doxygen docs/Doxyfile || status=$?
if [ -s "$output/warnings.txt" ]; then
  # Each warning names the header's line, and the file relative to the source root.
  python3 - "$output/lines.txt" "$output/warnings.txt" "$root/" <<'LINES' >&2
import re
import sys

lineMaps = {}
for record in open(sys.argv[1], encoding="utf-8"):
    path, numbers = record.rstrip("\n").split("\t")
    lineMaps[path] = [int(n) for n in numbers.split()]
for warning in open(sys.argv[2], encoding="utf-8"):
    found = re.match(r"^(/[^:]+):(\d+):(.*)$", warning.rstrip("\n"))
    if found and found.group(1) in lineMaps:
        numbers = lineMaps[found.group(1)]
        line = int(found.group(2))
        warning = "%s:%d:%s\n" % (found.group(1), numbers[min(line, len(numbers)) - 1],
                                  found.group(3))
    print(warning.replace(sys.argv[3], ""), end="")
LINES
  count=$(grep -c -E ': (warning|error): ' "$output/warnings.txt" || true)
  printf 'run-doxygen: FAILED: %s warnings\n' "$count" >&2
  exit 1
fi
[ "$status" -eq 0 ] || { printf 'run-doxygen: FAILED: doxygen exited with %s\n' "$status" >&2; exit 1; }
printf 'run-doxygen: the reference of %s header folders is in %s/html, no warnings\n' \
  "${#inputs[@]}" "${output#"$root"/}"
