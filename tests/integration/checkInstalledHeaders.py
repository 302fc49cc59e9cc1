#!/usr/bin/env python3
"""Checks that whatever the installed headers let a consumer call also links.

Every function and variable that an installed header declares without defining it (inline,
constexpr, defaulted, deleted or with a body) and that a consumer can name (public or
protected members, namespace-scope declarations, private members used by an inline body)
must be exported by the shared library of its header's folder. One kind of member needs no
export: a virtual one marked hidden, of a class that a consumer cannot construct (no public or
protected constructor that is not deleted, none implicit). With no complete object of the
class outside the library, a call goes through the virtual table, which the library fills;
where the consumer can build one, the compiler calls the member directly and the link fails.
Class templates are read through their explicit instantiations; other templates are defined
in the headers or not at all. Every macro that an installed header defines may call only what
the headers declare and the libraries export.

The declarations come from clang's AST (JSON) of one unit that includes every installed
header, the exports from `nm -D --defined-only`.

checkInstalledHeaders.py --clang <clang++> --nm <nm> --work <folder>
    --library <include folder> <shared library or "-"> ...
A library of "-" (a header-only folder) means: exported by any of the listed libraries.
"""

import argparse
import json
import os
import re
import subprocess
import sys

# Locations in clang's JSON name their file only when it differs from the location printed
# before, so the walk below keeps the last file it has seen, in the order of the output.
LOCATION_KEYS = ("loc", "range")

RECORD_KINDS = {"CXXRecordDecl", "ClassTemplateSpecializationDecl"}
FUNCTION_KINDS = {
    "FunctionDecl",
    "CXXMethodDecl",
    "CXXConstructorDecl",
    "CXXDestructorDecl",
    "CXXConversionDecl",
}
TEMPLATE_KINDS = {"ClassTemplateDecl", "FunctionTemplateDecl", "VarTemplateDecl",
                  "ClassTemplatePartialSpecializationDecl", "TypeAliasTemplateDecl"}

# Words that may stand before "(" in a macro without being a call of a declared function.
NOT_CALLS = {
    "__attribute__", "__declspec", "visibility", "dllexport", "dllimport", "sizeof", "alignof",
    "alignas", "decltype", "noexcept", "static_cast", "const_cast", "reinterpret_cast",
    "dynamic_cast", "static_assert", "if", "while", "for", "switch", "return", "defined",
    "__has_include", "__has_attribute", "__has_cpp_attribute", "__VA_OPT__", "operator",
}


class Walker:
    def __init__(self, roots):
        self.roots = roots
        self.file = None
        self.declarations = []  # declared, not defined, needing an export unless unreachable
        self.used = set()  # ids referred to from inline bodies in the installed headers
        self.functionNames = {}  # qualified name -> list of (mangled name, needs export, file)
        self.seen = set()
        self.lost = 0  # declarations whose file the walk could not tell
        self.hidden = set()  # ids of declarations marked hidden: internal by the header's word
        self.constructible = {}  # record id -> whether a consumer can construct the class
        self.definedInPattern = set()  # qualified names of members a class template defines
        self.hiddenInPattern = set()  # and of those it marks hidden

    def installed(self, path):
        return path is not None and any(
            os.path.realpath(path).startswith(root + os.sep) for root in self.roots)

    def location(self, loc):
        if not isinstance(loc, dict):
            return
        if "spellingLoc" in loc:
            self.location(loc["spellingLoc"])
            self.location(loc["expansionLoc"])
            return
        if "file" in loc:
            self.file = loc["file"]

    def positions(self, node):
        """Follows the locations of `node` itself; answers the file of its own location."""
        own = None
        for key in LOCATION_KEYS:
            value = node.get(key)
            if key == "loc":
                self.location(value)
                own = self.file
            elif isinstance(value, dict):
                self.location(value.get("begin"))
                self.location(value.get("end"))
        return own

    def follow(self, nodes):
        """Keeps track of the file through nodes that are not looked at."""
        for node in nodes:
            if isinstance(node, dict):
                self.positions(node)
                self.follow(node.get("inner", []))

    def walk(self, node, scope, inTemplate, access, inBody, inClass, record):
        own = self.positions(node)
        if node.get("id") in self.seen:
            self.follow(node.get("inner", []))
            return
        self.seen.add(node.get("id"))
        kind = node.get("kind")
        name = node.get("name", "")
        installed = self.installed(own)

        if inBody and installed:
            for key in ("referencedDecl", "referencedMemberDecl"):
                ref = node.get(key)
                if isinstance(ref, dict) and "id" in ref:
                    self.used.add(ref["id"])
                elif isinstance(ref, str):
                    self.used.add(ref)

        children = node.get("inner", [])
        if kind == "NamespaceDecl" or kind in RECORD_KINDS:
            innerScope = scope + [name] if name else scope + ["(anonymous)"]
        else:
            innerScope = scope
        childTemplate = inTemplate or kind in TEMPLATE_KINDS
        childAccess = access
        childRecord = record
        if kind in RECORD_KINDS:
            childAccess = "public" if node.get("tagUsed") in ("struct", "union") else "private"
            childRecord = node.get("id")
        childBody = inBody or (kind in FUNCTION_KINDS)
        childClass = kind in RECORD_KINDS or (inClass and kind not in FUNCTION_KINDS)
        constructors = []  # the access of each constructor of a record, "deleted" if deleted
        for child in children:
            if not isinstance(child, dict):
                continue
            if child.get("kind") == "AccessSpecDecl":
                self.positions(child)
                childAccess = child.get("access", childAccess)
                continue
            if child.get("kind") == "ClassTemplateSpecializationDecl":
                # The template's own list holds its implicit instantiations; an explicit one (an
                # exported class) stands where it is declared and is read as a class there.
                if kind != "ClassTemplateDecl":
                    self.walk(child, innerScope, False, "public", childBody, False, None)
                else:
                    self.follow([child])
                continue
            if child.get("kind") == "VisibilityAttr":
                self.visibility(child, node)
                continue
            if kind in RECORD_KINDS and child.get("kind") == "CXXConstructorDecl":
                # An implicit constructor is public.
                constructors.append(
                    "deleted" if child.get("explicitlyDeleted") else
                    "public" if child.get("isImplicit") else childAccess)
            self.walk(child, innerScope, childTemplate, childAccess, childBody, childClass,
                      childRecord)

        if kind in RECORD_KINDS and "definitionData" in node:
            # Without a declared constructor, or a declared copy constructor, the class has an
            # implicit public one.
            data = node["definitionData"]
            self.constructible[node.get("id")] = (
                not data.get("hasUserDeclaredConstructor")
                or not data.get("copyCtor", {}).get("userDeclared")
                or any(a in ("public", "protected") for a in constructors))
        if kind in FUNCTION_KINDS or (kind == "VarDecl" and not inBody):
            self.declaration(node, kind, scope, inTemplate, access, installed, own, inClass,
                             record)

    def visibility(self, attribute, owner):
        """Notes an owner marked hidden: the attribute's spelling reads visibility("hidden")."""
        extent = attribute.get("range", {})
        begin = extent.get("begin", {})
        spelling = begin.get("spellingLoc", begin)
        self.location(spelling)
        spellingFile = self.file
        self.location(begin.get("expansionLoc"))
        self.location(extent.get("end"))
        if "offset" in spelling and spellingFile and os.path.exists(spellingFile):
            with open(spellingFile, "rb") as source:
                source.seek(spelling["offset"])
                if source.read(20) == b'visibility("hidden")':
                    self.hidden.add(owner.get("id"))

    def declaration(self, node, kind, scope, inTemplate, access, installed, own, inClass, record):
        if own is None and "loc" in node:
            self.lost += 1
        if not installed or node.get("isImplicit"):
            return
        mangled = node.get("mangledName")
        qualified = "::".join(scope + [node.get("name", "")])
        defined = (
            node.get("inline") or node.get("constexpr") or node.get("pure")
            or "explicitlyDefaulted" in node or node.get("explicitlyDeleted")
            or any(isinstance(c, dict) and c.get("kind") == "CompoundStmt"
                   for c in node.get("inner", [])))
        if kind == "VarDecl" and ("init" in node or (
                not inClass and node.get("storageClass") != "extern")):
            # Defined here: a variable with an initialiser, or one at namespace scope that is not
            # extern. A static member without one is only declared.
            defined = True
        if kind == "FunctionDecl" and node.get("storageClass") == "static" and not inClass:
            defined = True
        if inTemplate:
            # Templates aside: a macro may call their members, which instantiate in the consumer.
            if kind in FUNCTION_KINDS:
                self.functionNames.setdefault(qualified, []).append((None, False, own))
            if defined:
                self.definedInPattern.add(qualified)
            if node.get("id") in self.hidden:
                self.hiddenInPattern.add(qualified)
            return
        if qualified in self.hiddenInPattern:
            self.hidden.add(node.get("id"))
        if "(anonymous)" in scope or not mangled:
            return
        if qualified in self.definedInPattern:
            # A member of an explicit instantiation whose template defines it in the header.
            defined = True
        needsExport = not defined
        if kind in FUNCTION_KINDS:
            self.functionNames.setdefault(qualified, []).append((mangled, needsExport, own))
        if not needsExport:
            return
        virtual = kind in FUNCTION_KINDS and kind != "CXXConstructorDecl" and (
            node.get("virtual") or any(isinstance(c, dict) and c.get("kind") in (
                "OverrideAttr", "FinalAttr") for c in node.get("inner", [])))
        self.declarations.append({
            "id": node.get("id"), "mangled": mangled, "qualified": qualified, "header": own,
            "access": access, "virtual": bool(virtual), "hidden": node.get("id") in self.hidden,
            "record": record})


def classNames(node, names):
    """The names of the classes in a tree: a macro that names one before "(" builds a value."""
    if node.get("kind") in ("CXXRecordDecl", "ClassTemplateSpecializationDecl") and node.get("name"):
        names.add(node["name"])
    for child in node.get("inner", []):
        if isinstance(child, dict):
            classNames(child, names)


def run(command):
    """The output of a tool; its errors end the check."""
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{os.path.basename(command[0])} failed:\n{done.stderr}")
    return done.stdout


def dumps(text):
    decoder = json.JSONDecoder()
    at = 0
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at >= len(text):
            return
        value, at = decoder.raw_decode(text, at)
        yield value


def exportedNames(nm, library):
    out = run([nm, "-D", "--defined-only", library])
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 3:
            names.add(parts[2].split("@")[0])
    return names


def macroDefinitions(clang, flags, unit, roots, installed):
    """The macros the installed headers define: name -> (parameters, replacement, file)."""
    out = run([clang] + flags + ["-E", "-dD", unit])
    macros = {}
    current = None
    lines = out.splitlines()
    for line in lines:
        marker = re.match(r'^# \d+ "([^"]*)"', line)
        if marker:
            current = marker.group(1)
            continue
        definition = re.match(r"^#define (\w+)(\(([^)]*)\))? ?(.*)$", line)
        if definition and installed(current):
            params = [p.strip() for p in (definition.group(3) or "").split(",") if p.strip()]
            macros[definition.group(1)] = (params, definition.group(4), current)
    return macros


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--clang", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--library", nargs=2, action="append", required=True,
                        metavar=("INCLUDE", "LIBRARY"))
    args = parser.parse_args()

    roots = [os.path.realpath(include) for include, _ in args.library]
    headers = []
    for root in roots:
        for folder, _, files in os.walk(root):
            headers += [os.path.join(folder, f) for f in sorted(files)
                        if f.endswith(".h") and not f.endswith("Testing.h")]
    os.makedirs(args.work, exist_ok=True)
    unit = os.path.join(args.work, "installedHeaders.cpp")
    with open(unit, "w") as out:
        out.writelines(f'#include "{header}"\n' for header in sorted(headers))
    flags = ["-std=c++20", "-fsyntax-only"] + [f"-I{r}" for r in roots]

    # The installed headers declare at namespace scope or in namespaces of their own; a dump
    # per namespace keeps the standard library's declarations out of it. Declarations at global
    # scope are read from the headers that open no namespace, included alone.
    namespaces = set()
    globalHeaders = []
    for header in headers:
        text = open(header).read()
        found = re.findall(r"^namespace (\w+)", text, flags=re.M)
        namespaces.update(found)
        if not found:
            globalHeaders.append(header)
    walker = Walker(roots)
    trees = []
    for namespace in sorted(namespaces):
        out = run([args.clang] + flags + ["-Xclang", "-ast-dump=json", "-Xclang",
                                           "-ast-dump-filter", "-Xclang", namespace, unit])
        trees += list(dumps(out))
    if globalHeaders:
        globalUnit = os.path.join(args.work, "globalHeaders.cpp")
        with open(globalUnit, "w") as out:
            out.writelines(f'#include "{header}"\n' for header in globalHeaders)
        out = run([args.clang] + flags + ["-Xclang", "-ast-dump=json", globalUnit])
        trees.append(json.loads(out))
    classes = set()
    for tree in trees:
        classNames(tree, classes)
    for tree in trees:
        walker.walk(tree, [], False, "public", False, False, None)

    exports = {}
    anyLibrary = set()
    for include, library in args.library:
        if library != "-":
            exports[os.path.realpath(include)] = exportedNames(args.nm, library)
            anyLibrary |= exports[os.path.realpath(include)]

    def exportedFrom(mangled, header):
        root = next((r for r in roots if os.path.realpath(header).startswith(r + os.sep)), None)
        return mangled in exports.get(root, anyLibrary)

    failures = []
    if walker.lost:
        failures.append(f"the file of {walker.lost} declarations is unknown: the AST's form changed")
    # Each set holds mangled names: a declaration may be met more than once.
    exported = set()
    unused = set()  # private and used by no inline body: a consumer cannot name them
    throughTables = set()  # the virtual members reached through the tables
    unexported = {}
    for entry in walker.declarations:
        if exportedFrom(entry["mangled"], entry["header"]):
            exported.add(entry["mangled"])
        elif entry["access"] == "private" and entry["id"] not in walker.used:
            unused.add(entry["mangled"])
        elif (entry["virtual"] and entry["hidden"]
              and not walker.constructible.get(entry["record"], True)):
            throughTables.add(entry["mangled"])
        else:
            unexported[entry["mangled"]] = entry
    unused -= set(unexported)
    throughTables -= set(unexported)
    tableNames = sorted({e["qualified"] for e in walker.declarations
                         if e["mangled"] in throughTables})
    for entry in sorted(unexported.values(),
                        key=lambda e: (e["header"], e["qualified"], e["mangled"])):
        header = entry["header"]
        failures.append(f"{os.path.relpath(header, os.path.dirname(os.path.dirname(header)))}: "
                        f"{entry['qualified']} ({entry['mangled']}) is declared but not exported")

    def installed(path):
        return path is not None and walker.installed(path)

    macros = macroDefinitions(args.clang, flags, unit, roots, installed)
    for name, (params, body, header) in sorted(macros.items()):
        for call in re.finditer(r"((?:::)?\w+(?:::\w+)*)\s*\(", body):
            callee = call.group(1).lstrip(":")
            last = callee.split("::")[-1]
            if (last in NOT_CALLS or last in params or last in macros or last in classes
                    or last.startswith("__")):
                continue
            matches = [entry for qualified, entries in walker.functionNames.items()
                       for entry in entries
                       if qualified == callee or qualified.endswith("::" + callee)]
            if not matches:
                failures.append(f"macro {name}: calls {callee}, which no installed header declares")
            elif not any(not needsExport or exportedFrom(mangled, where)
                         for mangled, needsExport, where in matches):
                failures.append(f"macro {name}: calls {callee}, which is not exported")

    print(f"{len(headers)} installed headers: {len(exported)} declarations exported, "
          f"{len(throughTables)} reached through the virtual tables only, {len(unused)} private "
          f"ones no inline body uses, {len(unexported)} callable but not exported; "
          f"{len(macros)} macros")
    if tableNames:
        print("hidden virtual members of classes a consumer cannot construct: "
              + ", ".join(tableNames))
    if failures:
        print("\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
