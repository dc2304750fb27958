#!/usr/bin/env python3
"""Prints the mangled names of the private and protected members that the
installed headers declare in the library's namespaces, one a line: what the
export check holds the dynamic symbol table against. clang++ reads the
headers and gives each declaration its access and its mangled name, so no
name is copied by hand.

    private_members.py CLANGXX HEADER... -- COMPILER_FLAGS...
"""
import json
import re
import subprocess
import sys

NAMESPACES = ("velmora", "jnicpp11", "json98")
MEMBER_KINDS = ("CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl",
                "VarDecl")


def dumped_objects(text):
    """The JSON objects of an -ast-dump-filter run, one after another."""
    decoder = json.JSONDecoder()
    at = 0
    while True:
        start = text.find("{", at)
        if start < 0:
            return
        try:
            value, at = decoder.raw_decode(text, start)
        except ValueError:
            at = start + 1
            continue
        yield value


def variants(mangled):
    """A constructor or destructor is emitted as several symbols; clang names one."""
    found = {mangled}
    for pattern, forms in ((r"C[123]E", ("C1E", "C2E", "C3E")), (r"D[012]E", ("D0E", "D1E", "D2E"))):
        for match in re.finditer(pattern, mangled):
            for form in forms:
                found.add(mangled[:match.start()] + form + mangled[match.end():])
    return found


def walk(node, found):
    if node.get("kind") == "CXXRecordDecl" and node.get("completeDefinition"):
        access = "public" if node.get("tagUsed") in ("struct", "union") else "private"
        for inner in node.get("inner", []):
            kind = inner.get("kind")
            if kind == "AccessSpecDecl":
                access = inner.get("access")
            elif kind in MEMBER_KINDS and access != "public" and inner.get("mangledName"):
                if inner.get("explicitlyDeleted"):
                    continue
                found.update(variants(inner["mangledName"]))
            elif kind == "FunctionTemplateDecl" and access != "public":
                for instance in inner.get("inner", []):
                    if instance.get("mangledName"):
                        found.update(variants(instance["mangledName"]))
            else:
                walk(inner, found)
        return
    for inner in node.get("inner", []):
        walk(inner, found)


def main(argv):
    if "--" not in argv or len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    split = argv.index("--")
    clang, headers, flags = argv[1], argv[2:split], argv[split + 1:]
    source = "".join('#include "%s"\n' % header for header in headers)
    found = set()
    for namespace in NAMESPACES:
        run = subprocess.run([clang, "-x", "c++", "-std=c++14", "-fsyntax-only", *flags, "-Xclang",
                              "-ast-dump=json", "-Xclang", "-ast-dump-filter", "-Xclang", namespace,
                              "-"],
                             input=source, capture_output=True, text=True)
        if run.returncode != 0:
            sys.stderr.write(run.stderr)
            return 1
        for value in dumped_objects(run.stdout):
            walk(value, found)
    for name in sorted(found):
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
