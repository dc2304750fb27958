"""Checks VelmoraIAP.Build.cs as the engine compiles and runs it.

For each engine form (UE 4.18, the version the plug-in names, and UE 4.27,
the last UE4): compiles the rules API stub of that version with the loader
(rules_loader.cs) into UnrealBuildTool.exe, then the rules file against it
with mono's C# compiler, defining the version symbols the engine's rules
compiler defines (UE_4_17_OR_LATER up to the version's own). Any compiler
warning fails, a deprecation warning above all. Then runs the compiled rules
for a Win64 editor target and for Android games with each set of ABIs and
each missing prebuilt file, in a plug-in folder assembled by
tools/assemble-plugin.sh, and compares what they registered with what
docs/engine-plugin.md says.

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

import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ABIS = ["arm64-v8a", "armeabi-v7a", "x86", "x86_64"]
SETTING = {"arm64-v8a": "bBuildForArm64", "armeabi-v7a": "bBuildForArmV7",
           "x86": "bBuildForX86", "x86_64": "bBuildForX8664"}
VERSIONS = {"4.18": 18, "4.27": 27}
LIBRARY = "Libraries/Android/{}/libVelmoraIAP.so"
JAR = "Libraries/Android/velmora-iap-wrapper.jar"

# Android games: the ABIs the project's settings select (None: no setting, so
# the engine's default armeabi-v7a), the prebuilt files missing from the
# plug-in, and the message that stops the build (None: it builds).
ANDROID_CASES = [
    ("arm64 only", ["arm64-v8a"], [], None),
    ("no setting", None, [], None),
    ("armv7 and arm64", ["armeabi-v7a", "arm64-v8a"], [], None),
    ("all four", ABIS, [], None),
    ("x86_64 alone", ["x86_64"], [], None),
    ("arm64, without the x86 libraries it does not build", ["arm64-v8a"],
     [LIBRARY.format("x86"), LIBRARY.format("x86_64")], None),
] + [
    ("all four, without " + LIBRARY.format(abi), ABIS, [LIBRARY.format(abi)],
     "Velmora IAP: {} is missing. Build libVelmoraIAP.so for {} with the NDK from "
     "app/src/main/cpp (Libraries/Android/README.md); without it the game could not "
     "purchase.".format(LIBRARY.format(abi), abi))
    for abi in ABIS
] + [
    ("all four, without the wrapper", ABIS, [JAR],
     "Velmora IAP: {} is missing: put the store's Java wrapper there "
     "(Libraries/Android/README.md).".format(JAR)),
]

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


def run_rules(tool, rules, plugin, platform, target, project=None):
    args = ["mono", tool, rules, os.path.join(plugin, "Source", "VelmoraIAP", "VelmoraIAP.Build.cs"),
            plugin, platform, target] + ([project] if project else [])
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


def stage_plugin(plugin, missing):
    """The plug-in folder with every prebuilt file, less the missing ones."""
    shutil.rmtree(os.path.join(plugin, "Libraries"), ignore_errors=True)
    shutil.rmtree(os.path.join(plugin, "Intermediate"), ignore_errors=True)
    for path in [LIBRARY.format(abi) for abi in ABIS] + [JAR]:
        if path not in missing:
            os.makedirs(os.path.dirname(os.path.join(plugin, path)), exist_ok=True)
            open(os.path.join(plugin, path), "wb").close()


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
    PLUGIN = os.path.join(scratch, "plugin")
    result = subprocess.run([os.path.join(root, "tools", "assemble-plugin.sh"), PLUGIN],
                            capture_output=True, text=True)
    if result.returncode != 0:
        print("FAILED: tools/assemble-plugin.sh: " + result.stderr.strip())
        return 1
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
                           os.path.join(PLUGIN, "Source", "VelmoraIAP", "VelmoraIAP.Build.cs")],
                          version + " VelmoraIAP.Build.cs"):
            continue

        label = "UE {} Win64 editor".format(version)
        stage_plugin(PLUGIN, [])
        lines = run_rules(tool, rules, PLUGIN, "Win64", "Editor")
        runs += 1
        check_common(label, lines, minor)
        expect(label, "libraries", values(lines, "PublicAdditionalLibraries"), [])
        expect(label, "receipt", values(lines, "Receipt"), [])
        expect(label, "stop message", values(lines, "BuildException"), [])
        units += compile_module(label, lines, cxx, core_public, warnings, android=False)

        for name, abis, missing, message in ANDROID_CASES:
            label = "UE {} Android, {}".format(version, name)
            stage_plugin(PLUGIN, missing)
            project = write_project(project_dir, abis)
            lines = run_rules(tool, rules, PLUGIN, "Android", "Game", project)
            runs += 1
            check_android(label, lines, minor, abis if abis is not None else ["armeabi-v7a"],
                          missing, message)
            if abis == ABIS and not missing:
                units += compile_module(label, lines, cxx, core_public, warnings, android=True)
    if failures:
        print("FAILED ({} problems in {} rules runs)".format(len(failures), runs))
        return 1
    print("PASSED {}/{} rules runs register what the docs say; {} translation units compile "
          "from the assembled plug-in folder".format(runs, runs, units))
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
