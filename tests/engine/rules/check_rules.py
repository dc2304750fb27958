"""Checks VelmoraIAP.Build.cs as the engine compiles and runs it.

For each engine form (UE 4.18, the oldest the plug-in is for, and UE 4.27,
the last UE4): compiles the rules API stub of that version with the loader
(rules_loader.cs) into UnrealBuildTool.exe, then the rules file against it
with mono's C# compiler, defining the version symbols the engine's rules
compiler defines (UE_4_17_OR_LATER up to the version's own). Any compiler
warning fails, a deprecation warning above all. Then runs the compiled rules
for a Win64 editor target and for Android games with each set of ABIs (from
the project's settings and from the build tool's command line) and each
missing prebuilt file, and compares what they registered with what
docs/engine-plugin.md says.

The folder they run in is the plug-in as BuildPlugin of that version
packages it (build_plugin.py): the folder tools/assemble-plugin.sh
assembles, with every prebuilt file, filtered by the engine's default rules
and Config/FilterPlugin.ini. Every file that the rules or the UPL read must
survive the filter, and filtering the packaged copy again must keep it
whole. The descriptor must load without a prompt on both versions.

The assembled folder must build on its own: after the Win64 run and the
Android run of all four ABIs, every source of the module is compiled with
only the include paths the rules registered (and the module's Public/ and
Private/, which the engine adds), against the engine stand-in's Core; the
Android form as the engine's Android toolchain compiles it (no exceptions,
no RTTI). A game source is compiled with the public paths alone, as a
dependent module sees the plug-in.

    check_rules.py <repository root> <scratch folder> <C++ compiler>
                   <engine stand-in's Public folder> <warning flags>

Without mcs or mono the check is skipped with a message, or fails under
CI=true.
"""

import json
import os
import re
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import build_plugin  # noqa: E402

ABIS = ["arm64-v8a", "armeabi-v7a", "x86", "x86_64"]
SETTING = {"arm64-v8a": "bBuildForArm64", "armeabi-v7a": "bBuildForArmV7",
           "x86": "bBuildForX86", "x86_64": "bBuildForX8664"}
VERSIONS = {"4.18": 18, "4.27": 27}
LIBRARY = "Libraries/Android/{}/libVelmoraIAP.so"
JAR = "Libraries/Android/velmora-iap-wrapper.jar"

# The engine's names of the ABIs on the build tool's command line
# (-Architectures=arm64+x64).
ENGINE_NAME = {"arm64-v8a": "arm64", "armeabi-v7a": "armv7", "x86": "x86", "x86_64": "x64"}


def missing_library(abi):
    return ("Velmora IAP: {} is missing. Build libVelmoraIAP.so for {} with the NDK from "
            "app/src/main/cpp (Libraries/Android/README.md); without it the game could not "
            "purchase.".format(LIBRARY.format(abi), abi))


# Android games: the ABIs the project's settings select (None: no setting),
# those the command line adds, the prebuilt files missing from the plug-in,
# and the message that stops the build (None: it builds). The game builds
# both sets, or armeabi-v7a where neither names one, as the engine decides.
ANDROID_CASES = [
    ("arm64 only", ["arm64-v8a"], [], [], None),
    ("no setting", None, [], [], None),
    ("armv7 and arm64", ["armeabi-v7a", "arm64-v8a"], [], [], None),
    ("all four", ABIS, [], [], None),
    ("x86_64 alone", ["x86_64"], [], [], None),
    ("arm64, without the x86 libraries it does not build", ["arm64-v8a"], [],
     [LIBRARY.format("x86"), LIBRARY.format("x86_64")], None),
    ("armv7 set, arm64 from the command line", ["armeabi-v7a"], ["arm64"], [], None),
    ("no setting, x64 from the command line", None, ["x64"], [], None),
    ("no setting, all four from the command line", None, ["armv7", "arm64", "x86", "x64"],
     [], None),
    ("arm64 set and named again on the command line in capitals", ["arm64-v8a"], ["ARM64"],
     [], None),
    ("arm64 set, x86 from the command line, without its library", ["arm64-v8a"], ["x86"],
     [LIBRARY.format("x86")], missing_library("x86")),
    ("no setting, x64 from the command line, without its library", None, ["x64"],
     [LIBRARY.format("x86_64")], missing_library("x86_64")),
] + [
    ("all four, without " + LIBRARY.format(abi), ABIS, [], [LIBRARY.format(abi)],
     missing_library(abi))
    for abi in ABIS
] + [
    ("all four, without the wrapper", ABIS, [], [JAR],
     "Velmora IAP: {} is missing: put the store's Java wrapper there "
     "(Libraries/Android/README.md).".format(JAR)),
]


def built_abis(abis, command):
    built = [abi for abi in ABIS
             if abi in (abis or []) or ENGINE_NAME[abi] in [c.lower() for c in command]]
    return built or ["armeabi-v7a"]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def version_symbols(minor):
    return ["WITH_FORWARDED_MODULE_RULES_CTOR"] + [
        "UE_4_{}_OR_LATER".format(m) for m in range(17, minor + 1)]


def compile_cs(args, what):
    result = subprocess.run(["mcs", "-nologo", "-warn:4"] + args, capture_output=True, text=True)
    output = (result.stdout + result.stderr).strip()
    if result.returncode != 0 or "warning" in output:
        fail("{}: mcs {}:\n{}".format(what, "failed" if result.returncode else "warned", output))
        return False
    return True


def run_rules(tool, rules, plugin, platform, target, project=None, command=()):
    args = ["mono", tool, rules, os.path.join(plugin, "Source", "VelmoraIAP", "VelmoraIAP.Build.cs"),
            plugin, platform, target] + ([project] if project else [])
    if command:
        args.append("-Architectures=" + "+".join(command))
    result = subprocess.run(args, capture_output=True, text=True)
    lines = result.stdout.splitlines()
    if result.returncode not in (0, 3) or result.stderr.strip():
        fail("{} {}: the loader exited {}: {}".format(platform, target, result.returncode,
                                                      result.stderr.strip()))
    return lines


def values(lines, key):
    return [line[len(key) + 2:] for line in lines if line.startswith(key + ": ")]


def expect(label, what, got, wanted):
    if got != wanted:
        fail("{}: {} {}, expected {}".format(label, what, got, wanted))


def check_common(label, lines, minor):
    """What every target registers: the include paths, the external
    dependencies, unity off, exceptions left to the engine."""
    if values(lines, "BuildException"):
        return
    expect(label, "module", values(lines, "Module"), ["VelmoraIAP"])
    expect(label, "unity", values(lines, "bUseUnity"), ["False"])
    expect(label, "exceptions", values(lines, "bEnableExceptions"), ["False"])
    expect(label, "dependencies", values(lines, "PublicDependencyModuleNames"), ["Core"])
    expect(label, "public include paths", values(lines, "PublicIncludePaths"),
           ["Intermediate/VelmoraIAPShared/Public", "Intermediate/VelmoraIAPVersion"])
    expect(label, "private include paths", values(lines, "PrivateIncludePaths"),
           ["Intermediate/VelmoraIAPShared/Private"])
    # A dependent module finds none of the library's generic names.
    for folder in ["Source/VelmoraIAP/Public"] + values(lines, "PublicIncludePaths"):
        for name in ("IAP.h", "IAPJniWrapper.h", "IAPListener.h", "json98.h"):
            if os.path.exists(os.path.join(PLUGIN, folder, name)):
                fail("{}: dependent modules see {} in {}".format(label, name, folder))
    dependencies = values(lines, "ExternalDependencies")
    for needed in ["app/src/main/cpp/VelmoraIAPVersion.cmake",
                   "app/src/main/cpp/VelmoraIAPVersion.h.in"]:
        if needed not in dependencies:
            fail("{}: {} is not an external dependency ({})".format(label, needed, dependencies))
    with open(os.path.join(PLUGIN, "app", "src", "main", "cpp", "VelmoraIAPVersion.cmake")) as f:
        version = re.search(r"set\(VELMORA_IAP_VERSION ([0-9.]+)\)", f.read()).group(1)
    with open(os.path.join(PLUGIN, "Intermediate", "VelmoraIAPVersion", "VelmoraIAPVersion.h")) as f:
        header = f.read()
    if '#define VELMORA_IAP_VERSION_STRING "{}"'.format(version) not in header or "@" in header:
        fail("{}: VelmoraIAPVersion.h does not carry version {}:\n{}".format(label, version, header))
    # The shared files sit in the layers' folders; their copies are flat.
    shared = sorted(os.path.basename(d) for d in dependencies
                    if d.startswith("app/src/main/cpp/") and os.path.dirname(d) != "app/src/main/cpp")
    copied = sorted(name
                    for part in ("Public", "Private")
                    for name in os.listdir(os.path.join(PLUGIN, "Intermediate", "VelmoraIAPShared", part)))
    expect(label, "shared files registered", shared, copied)


def check_android(label, lines, minor, built, missing, message):
    errors = values(lines, "BuildException")
    expect(label, "stop message", errors, [message] if message else [])
    if message:
        return
    check_common(label, lines, minor)
    warnings = [line for line in lines if line.startswith("WARNING")]
    expect(label, "loader warnings", warnings, [])
    libraries = [LIBRARY.format(abi) for abi in ABIS if abi in built]
    if minor >= 24:
        expect(label, "libraries", values(lines, "PublicAdditionalLibraries"), libraries)
        expect(label, "library paths", values(lines, "PublicSystemLibraryPaths"), [])
    else:
        expect(label, "libraries", values(lines, "PublicAdditionalLibraries"), ["VelmoraIAP"])
        expect(label, "library paths", values(lines, "PublicLibraryPaths"),
               [os.path.dirname(lib) for lib in libraries])
    links = [line for line in lines if line.startswith("Link ")]
    expect(label, "link lines", links,
           ["Link {}: {}".format(abi, LIBRARY.format(abi)) for abi in ABIS if abi in built])
    expect(label, "receipt", values(lines, "Receipt"),
           ["AndroidPlugin Source/VelmoraIAP/VelmoraIAP_UPL.xml"])


def add_prebuilts(plugin):
    """Every prebuilt file a user puts into the plug-in folder."""
    for path in [LIBRARY.format(abi) for abi in ABIS] + [JAR]:
        os.makedirs(os.path.dirname(os.path.join(plugin, path)), exist_ok=True)
        open(os.path.join(plugin, path), "wb").close()


def copy_files(source, files, target):
    shutil.rmtree(target, ignore_errors=True)
    for path in files:
        os.makedirs(os.path.dirname(os.path.join(target, path)), exist_ok=True)
        shutil.copy2(os.path.join(source, path), os.path.join(target, path))


def stage_plugin(packaged, files, missing):
    """A fresh copy of the packaged plug-in, less the missing files."""
    copy_files(packaged, [f for f in files if f not in missing], PLUGIN)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_packaging(label, full, kept, runs, minor):
    """BuildPlugin's copy keeps every file that the rules read (runs: their
    output in the unfiltered folder) and that the UPL copies, the
    descriptor, the icon and the filter file itself; and the copy, filtered
    again, stays whole."""
    module = os.path.join(full, "Source", "VelmoraIAP")
    read = set(["VelmoraIAP.uplugin", "Resources/Icon128.png", build_plugin.FILTER_FILE])
    for lines in runs:
        read.update(values(lines, "ExternalDependencies"))
        read.update(v.split(" ", 1)[1] for v in values(lines, "Receipt"))
        read.update(lib for lib in values(lines, "PublicAdditionalLibraries") if "/" in lib)
        for line in lines:
            if line.startswith("Link "):
                read.update(p for p in line.split(": ", 1)[1].split() if p != "nothing")
    read.update(build_plugin.upl_sources(os.path.join(module, "VelmoraIAP_UPL.xml"), module))
    dropped = sorted(read - set(kept))
    if dropped:
        fail("{}: BuildPlugin drops {} of the {} files the rules, the UPL and the editor read: "
             "{}".format(label, len(dropped), len(read), dropped))
    packaged = os.path.join(os.path.dirname(full), "repackaged")
    copy_files(full, kept, packaged)
    again = build_plugin.kept_files(packaged, minor)
    expect(label, "files kept when the packaged copy is packaged again", again, kept)
    shutil.rmtree(packaged)


def check_descriptor(label, plugin, minor):
    """The descriptor loads without a prompt; a copy marked for one version
    (docs/engine-plugin.md) loads silently there and asks on the other; the
    icon is the editor's 128 by 128 PNG."""
    descriptor = os.path.join(plugin, "VelmoraIAP.uplugin")
    expect(label, "descriptor prompt", build_plugin.descriptor_prompt(descriptor, minor), None)
    with open(descriptor, encoding="utf-8") as f:
        fields = json.load(f)
    for marked in VERSIONS.values():
        copy = os.path.join(os.path.dirname(plugin), "marked.uplugin")
        fields["EngineVersion"] = "4.{}.0".format(marked)
        with open(copy, "w", encoding="utf-8") as f:
            json.dump(fields, f)
        prompt = build_plugin.descriptor_prompt(copy, minor)
        if (prompt is None) != (marked == minor):
            fail("{}: a copy marked for 4.{}: prompt {}".format(label, marked, prompt))
        os.remove(copy)
    icon = os.path.join(plugin, "Resources", "Icon128.png")
    size = png_size(icon) if os.path.isfile(icon) else None
    expect(label, "Resources/Icon128.png size", size, (128, 128))


def check_sources(label, plugin):
    """A UE_LOG text ends without a newline: the log adds its own."""
    module = os.path.join(plugin, "Source", "VelmoraIAP")
    for folder, _, files in os.walk(module):
        for name in sorted(files):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for text in re.findall(r'UE_LOG\([^;]*?TEXT\("((?:[^"\\]|\\.)*)"\)', f.read()):
                    if text.endswith("\\n"):
                        fail("{}: {}: UE_LOG text ends with a newline: {}".format(
                            label, name, text))


def compile_with_windows_macros(label, lines, cxx, warnings):
    """The shared headers compile where windows.h's function-like min and
    max are defined (a module that includes it without NOMINMAX)."""
    folders = [os.path.join(PLUGIN, p) for p in values(lines, "PublicIncludePaths") +
               values(lines, "PrivateIncludePaths")]
    headers = sorted(os.path.join(d, n) for d in folders for n in os.listdir(d) if n.endswith(".h"))
    system = set()
    for header in headers:
        with open(header, encoding="utf-8") as f:
            system.update(re.findall(r"^\s*#\s*include\s+<([^>]+)>", f.read(), re.M))
    unit = os.path.join(os.path.dirname(PLUGIN), "windows_macros.cpp")
    with open(unit, "w") as f:
        # The standard library first, as a module does before windows.h; the
        # platform's own headers stay under the shared headers' conditions.
        f.write("".join("#include <{}>\n".format(h) for h in sorted(system) if "." not in h))
        f.write("#define min(a, b) (((a) < (b)) ? (a) : (b))\n"
                "#define max(a, b) (((a) > (b)) ? (a) : (b))\n")
        f.write("".join('#include "{}"\n'.format(os.path.basename(h)) for h in headers))
        f.write("int velmora_truncated() { return json98::numbers::truncate_to<int>(1.5); }\n")
    result = subprocess.run([cxx, "-std=c++14"] + warnings + ["-Werror", "-DVELMORAIAP_API="] +
                            ["-I" + d for d in folders] + ["-c", unit, "-o", os.devnull],
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail("{}: the shared headers do not compile under windows.h's min and max:\n{}".format(
            label, result.stderr.strip()[:2000]))


def write_project(project_dir, abis):
    shutil.rmtree(project_dir, ignore_errors=True)
    os.makedirs(os.path.join(project_dir, "Config"))
    project = os.path.join(project_dir, "VelmoraGame.uproject")
    open(project, "w").close()
    if abis is not None:
        with open(os.path.join(project_dir, "Config", "DefaultEngine.ini"), "w") as ini:
            ini.write("[/Script/AndroidRuntimeSettings.AndroidRuntimeSettings]\n")
            for abi in ABIS:
                ini.write("{}={}\n".format(SETTING[abi], "True" if abi in abis else "False"))
    return project


def compile_module(label, lines, cxx, core_public, warnings, android):
    """Compiles the module's sources and a game source from the plug-in
    folder, with the include paths the rules registered."""
    module = os.path.join(PLUGIN, "Source", "VelmoraIAP")
    public = [os.path.join(module, "Public")] + [os.path.join(PLUGIN, p) for p in values(lines, "PublicIncludePaths")]
    private = [os.path.join(module, "Private")] + [os.path.join(PLUGIN, p) for p in values(lines, "PrivateIncludePaths")]
    flags = ["-std=c++14"] + warnings + ["-Werror", "-I" + core_public]
    if android:
        flags += ["-fno-exceptions", "-fno-rtti", "-DPLATFORM_ANDROID=1", "-DVELMORAIAP_API="]
    else:
        flags += ["-DVELMORAIAP_API=DLLEXPORT"]
    units = [(os.path.join(d, f), public + private)
             for d, _, files in os.walk(os.path.join(module, "Private")) for f in sorted(files)
             if f.endswith(".cpp")]
    units.append((os.path.join(HERE, "..", "no_exceptions", "game_source.cpp"), public))
    for unit, includes in units:
        result = subprocess.run([cxx] + flags + ["-I" + i for i in includes] +
                                ["-c", unit, "-o", os.devnull], capture_output=True, text=True)
        if result.returncode != 0:
            fail("{}: {} does not compile from the plug-in folder:\n{}".format(
                label, os.path.basename(unit), result.stderr.strip()))
    return len(units)


PLUGIN = None


def main(root, scratch, cxx, core_public, warning_flags):
    global PLUGIN
    if not shutil.which("mcs") or not shutil.which("mono"):
        if os.environ.get("CI") == "true":
            print("FAILED: mcs and mono are needed (Debian mono-mcs) and CI=true")
            return 1
        print("SKIPPED (mcs or mono not found: install mono-mcs)")
        return 0
    warnings = warning_flags.split(";")
    shutil.rmtree(scratch, ignore_errors=True)
    # The plug-in folder as a user has it before packaging: assembled, with
    # every prebuilt file beside it.
    full = os.path.join(scratch, "assembled")
    PLUGIN = os.path.join(scratch, "plugin")
    result = subprocess.run([os.path.join(root, "tools", "assemble-plugin.sh"), full],
                            capture_output=True, text=True)
    if result.returncode != 0:
        print("FAILED: tools/assemble-plugin.sh: " + result.stderr.strip())
        return 1
    add_prebuilts(full)
    check_sources("Source/VelmoraIAP", full)
    project_dir = os.path.join(scratch, "project")
    runs = 0
    units = 0
    for version, minor in VERSIONS.items():
        out = os.path.join(scratch, version)
        os.makedirs(out)
        defines = "-define:" + ";".join(version_symbols(minor))
        tool = os.path.join(out, "UnrealBuildTool.exe")
        rules = os.path.join(out, "VelmoraIAP.Rules.dll")
        if not compile_cs([defines, "-out:" + tool,
                           os.path.join(HERE, "rules_api_{}.cs".format(version.replace(".", "_"))),
                           os.path.join(HERE, "rules_loader.cs")], version + " build tool"):
            continue
        if not compile_cs([defines, "-target:library", "-r:" + tool, "-out:" + rules,
                           os.path.join(full, "Source", "VelmoraIAP", "VelmoraIAP.Build.cs")],
                          version + " VelmoraIAP.Build.cs"):
            continue

        # What BuildPlugin of this version packages, checked against what the
        # rules read in the unfiltered folder; every run below is in the
        # packaged copy.
        label = "UE {} BuildPlugin".format(version)
        unfiltered = [run_rules(tool, rules, full, "Win64", "Editor"),
                      run_rules(tool, rules, full, "Android", "Game",
                                write_project(project_dir, ABIS))]
        shutil.rmtree(os.path.join(full, "Intermediate"), ignore_errors=True)
        kept = build_plugin.kept_files(full, minor)
        packaged = os.path.join(out, "packaged")
        copy_files(full, kept, packaged)
        check_packaging(label, full, kept, unfiltered, minor)
        check_descriptor("UE {} descriptor".format(version), packaged, minor)

        label = "UE {} Win64 editor".format(version)
        stage_plugin(packaged, kept, [])
        lines = run_rules(tool, rules, PLUGIN, "Win64", "Editor")
        runs += 1
        check_common(label, lines, minor)
        expect(label, "libraries", values(lines, "PublicAdditionalLibraries"), [])
        expect(label, "receipt", values(lines, "Receipt"), [])
        expect(label, "stop message", values(lines, "BuildException"), [])
        if not values(lines, "BuildException"):
            units += compile_module(label, lines, cxx, core_public, warnings, android=False)
            compile_with_windows_macros(label, lines, cxx, warnings)

        for name, abis, command, missing, message in ANDROID_CASES:
            label = "UE {} Android, {}".format(version, name)
            stage_plugin(packaged, kept, missing)
            project = write_project(project_dir, abis)
            lines = run_rules(tool, rules, PLUGIN, "Android", "Game", project, command)
            runs += 1
            check_android(label, lines, minor, built_abis(abis, command), missing, message)
            if abis == ABIS and not missing and not values(lines, "BuildException"):
                units += compile_module(label, lines, cxx, core_public, warnings, android=True)
    if failures:
        print("FAILED ({} problems in {} rules runs)".format(len(failures), runs))
        return 1
    print("PASSED {}/{} rules runs register what the docs say, in the plug-in as BuildPlugin of "
          "4.18 and 4.27 packages it ({} files); the descriptor loads without a prompt on both; "
          "{} translation units compile from the packaged folder".format(
              runs, runs, len(kept), units))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
