#!/usr/bin/env python3
"""The shared files of the Unreal Engine plug-in, from its build rules, and
their check against what the module's sources include.

The module compiles some of the Android library's files unchanged
(under app/src/main/cpp/, one folder per layer: LAYER/include/velmora/ and
LAYER/src/); VelmoraIAP.Build.cs names them, by their paths there, in two lists: those
that the module's public headers include (PublicSharedFiles, which dependent
modules see) and the rest (PrivateSharedFiles).

    plugin_files.py list ROOT    the plug-in folder's files, one per line,
                                 relative to ROOT (what tools/assemble-plugin.sh
                                 copies)
    plugin_files.py check ROOT   fails unless the rules' two lists are exactly
                                 the shared files that Public/ and then all of
                                 Source/VelmoraIAP include, directly and
                                 through other headers, and the install list
                                 of docs/engine-plugin.md is the plug-in's files
"""

import os
import re
import sys

MODULE = "Source/VelmoraIAP"
SHARED = "app/src/main/cpp"
# Beside the shared sources: the version file and template the rules write
# VelmoraIAPVersion.h from, the prebuilt files' README, the list of what
# BuildPlugin keeps beyond its defaults, and the icon of the Plugins window.
FIXED = ["VelmoraIAP.uplugin", "app/src/main/cpp/VelmoraIAPVersion.cmake",
         "app/src/main/cpp/VelmoraIAPVersion.h.in", "Libraries/Android/README.md",
         "Config/FilterPlugin.ini", "Resources/Icon128.png"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def rules_lists(root):
    with open(os.path.join(root, MODULE, "VelmoraIAP.Build.cs"), encoding="utf-8") as f:
        rules = f.read()
    lists = {}
    for name in ("PublicSharedFiles", "PrivateSharedFiles"):
        match = re.search(name + r"\s*=\s*\{([^}]*)\}", rules)
        if not match:
            sys.exit("VelmoraIAP.Build.cs: no list " + name)
        lists[name] = re.findall(r'"([^"]+)"', match.group(1))
    return lists["PublicSharedFiles"], lists["PrivateSharedFiles"]


def module_files(root, folder=""):
    base = os.path.join(root, MODULE, folder)
    return sorted(os.path.relpath(os.path.join(d, f), root)
                  for d, _, files in os.walk(base) for f in files
                  if f.endswith((".h", ".cpp")))


def shared_closure(root, starts):
    """The shared files reached from `starts` through quoted includes, each
    looked up as a compiler would: beside the including file, then in the
    module's Public/ and Private/ folders, then the layers' folders. Names that
    resolve nowhere are generated (VelmoraIAPVersion.h) or the engine's."""
    layers = sorted(os.path.join(SHARED, layer, part)
                    for layer in os.listdir(os.path.join(root, SHARED))
                    for part in (os.path.join("include", "velmora"), "src")
                    if os.path.isdir(os.path.join(root, SHARED, layer, part)))
    search = [os.path.join(MODULE, "Public"), os.path.join(MODULE, "Private")] + layers
    seen, todo, shared = set(), list(starts), set()
    while todo:
        path = todo.pop()
        if path in seen:
            continue
        seen.add(path)
        with open(os.path.join(root, path), encoding="utf-8") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            for folder in [os.path.dirname(path)] + search:
                candidate = os.path.normpath(os.path.join(folder, name))
                if os.path.isfile(os.path.join(root, candidate)):
                    if candidate.startswith(SHARED + os.sep):
                        shared.add(os.path.relpath(candidate, SHARED))
                    todo.append(candidate)
                    break
    return shared


def plugin_files(root):
    public, private = rules_lists(root)
    return sorted(FIXED + module_files(root) + [os.path.join(MODULE, "VelmoraIAP.Build.cs"),
                                               os.path.join(MODULE, "VelmoraIAP_UPL.xml")] +
                  [SHARED + "/" + name for name in public + private])


def docs_list(root):
    """The plug-in's shared files as docs/engine-plugin.md lists them for
    copying: the lines of its folder picture under app/."""
    with open(os.path.join(root, "docs", "engine-plugin.md"), encoding="utf-8") as f:
        text = f.read()
    picture = re.search(r"```\n(\s*Plugins/VelmoraIAP/\n.*?)```", text, re.S)
    if not picture:
        sys.exit("docs/engine-plugin.md: no picture of the Plugins/VelmoraIAP/ folder")
    return sorted(line.strip() for line in picture.group(1).splitlines()
                  if line.strip().startswith("app/"))


def check(root):
    public, private = rules_lists(root)
    problems = []
    wanted_public = shared_closure(root, module_files(root, "Public"))
    wanted_all = shared_closure(root, module_files(root))
    if sorted(public) != sorted(wanted_public):
        problems.append("PublicSharedFiles {} but Public/ includes {}".format(
            sorted(public), sorted(wanted_public)))
    if sorted(private) != sorted(wanted_all - wanted_public):
        problems.append("PrivateSharedFiles {} but the module's sources also include {}".format(
            sorted(private), sorted(wanted_all - wanted_public)))
    documented = docs_list(root)
    expected = sorted(f for f in plugin_files(root) if f.startswith("app/"))
    if documented != expected:
        problems.append("docs/engine-plugin.md lists {}\n  the plug-in needs {}".format(
            documented, expected))
    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        return 1
    print("PASSED 3/3 the rules' shared lists and the docs' install list match the includes "
          "({} shared files)".format(len(wanted_all)))
    return 0


def main(argv):
    if len(argv) != 3 or argv[1] not in ("list", "check"):
        sys.exit(__doc__)
    root = os.path.abspath(argv[2])
    if argv[1] == "list":
        print("\n".join(plugin_files(root)))
        return 0
    return check(root)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
