"""Checks the plug-in's Android packaging file against its build rules.

The UPL file must be well-formed XML; for each of the four ABIs that
VelmoraIAP.Build.cs can link, exactly one copy of libVelmoraIAP.so from the folder Build.cs links
into the APK's folder of that ABI; the store's Java wrapper into libs/; the
library loaded by its name; and the wrapper kept from ProGuard. The copies
are then carried out for each ABI in a scratch plug-in folder holding the
given library, so that every source path resolves to a file and every
destination is where the packager takes it from.

    check_upl.py <plugin root> <library to stage> <scratch folder>
"""

import os
import re
import shutil
import sys
import xml.etree.ElementTree as ET

WRAPPER_CLASS = "com.velmora.android.sdk.iap.lib.VelmoraIAPWrapper"
WRAPPER_METHODS = ["setOperationMode", "getProductDetails", "getOwnedList", "startPayment",
                   "consumePurchasedItems"]

failures = []


def fail(message):
    failures.append(message)


def build_rules(module_dir):
    with open(os.path.join(module_dir, "VelmoraIAP.Build.cs"), encoding="utf-8") as f:
        rules = f.read()
    abis = re.search(r"AndroidAbis\s*=\s*\{(.*?)\};", rules, re.S)
    upl = re.search(r'Path\.Combine\(ModuleDirectory,\s*"([^"]+\.xml)"\)', rules)
    library_dir = re.search(r'AddAndroidLibrary\(Target,\s*Path\.Combine\(PluginDir,\s*([^)]*)\)\)',
                            rules)
    if not (abis and upl and library_dir):
        fail("VelmoraIAP.Build.cs: no ABI list, UPL file or library folder found")
        sys.exit(report())
    return (re.findall(r'new\[\]\s*\{\s*"([^"]+)"', abis.group(1)), upl.group(1),
            os.path.join(*re.findall(r'"([^"]+)"', library_dir.group(1))))


def copies_for(resource_copies, abi):
    """The (src, dst) pairs the packager copies for one ABI, in order."""
    pairs = []
    for element in resource_copies:
        if element.tag == "copyFile":
            pairs.append((element.get("src"), element.get("dst")))
        elif element.tag == "isArch" and element.get("arch") == abi:
            pairs.extend((c.get("src"), c.get("dst")) for c in element.findall("copyFile"))
    return pairs


def report():
    for message in failures:
        print("FAIL: " + message)
    return 1 if failures else 0


def main(plugin_root, staged_library, scratch):
    module_dir = os.path.join(plugin_root, "Source", "VelmoraIAP")
    abis, upl_name, library_dir = build_rules(module_dir)
    upl_path = os.path.join(module_dir, upl_name)
    if not os.path.isfile(upl_path):
        fail("Build.cs names %s, which does not exist" % upl_path)
        return report()
    with open(upl_path, encoding="utf-8") as f:
        text = f.read()
    try:
        root = ET.fromstring(text)
    except ET.ParseError as error:
        fail("%s is not well-formed XML: %s" % (upl_name, error))
        return report()

    if root.tag != "root" or 'xmlns:android="http://schemas.android.com/apk/res/android"' not in text:
        fail("the root element is not <root> with the android namespace")
    if sorted(abis) != ["arm64-v8a", "armeabi-v7a", "x86", "x86_64"]:
        fail("Build.cs links for %s, not arm64-v8a, armeabi-v7a, x86 and x86_64" % abis)
    if not os.path.isdir(os.path.join(plugin_root, library_dir)):
        fail("the library folder %s that Build.cs links does not exist" % library_dir)

    resource_copies = root.find("resourceCopies")
    if resource_copies is None:
        fail("no <resourceCopies>")
        return report()
    arches = [e.get("arch") for e in resource_copies.findall("isArch")]
    if sorted(arches) != sorted(abis):
        fail("copies for ABIs %s, Build.cs links %s" % (arches, abis))

    loads = [e.get("name") for e in root.findall("soLoadLibrary/loadLibrary")]
    if loads != ["VelmoraIAP"]:
        fail("loads %s, not the one library VelmoraIAP" % loads)
    proguard = "".join(e.text or "" for e in root.findall("proguardAdditions/insert"))
    if "-keep class " + WRAPPER_CLASS not in proguard or not all(
            m in proguard for m in WRAPPER_METHODS) or "native" not in proguard:
        fail("ProGuard does not keep the wrapper's request and native methods")

    # A scratch plug-in with the library of every ABI and the wrapper where
    # Build.cs expects them; each ABI's copies are carried out into its own APK.
    shutil.rmtree(scratch, ignore_errors=True)
    scratch_plugin = os.path.join(scratch, "plugin")
    scratch_module = os.path.join(scratch_plugin, "Source", "VelmoraIAP")
    os.makedirs(scratch_module)
    shutil.copy(upl_path, scratch_module)
    for abi in abis:
        os.makedirs(os.path.join(scratch_plugin, library_dir, abi))
        shutil.copy(staged_library, os.path.join(scratch_plugin, library_dir, abi))
    open(os.path.join(scratch_plugin, library_dir, "velmora-iap-wrapper.jar"), "wb").close()

    for abi in abis:
        apk = os.path.join(scratch, "apk-" + abi)
        for src, dst in copies_for(resource_copies, abi):
            if not src or not dst or not src.startswith("$S(PluginDir)/") or \
                    not dst.startswith("$S(BuildDir)/"):
                fail("%s: a copy outside $S(PluginDir) or $S(BuildDir): %s -> %s" % (abi, src, dst))
                continue
            source = os.path.normpath(src.replace("$S(PluginDir)", scratch_module))
            target = os.path.normpath(dst.replace("$S(BuildDir)", apk))
            if not source.startswith(scratch_plugin + os.sep):
                fail("%s: %s leaves the plug-in folder" % (abi, src))
            elif not os.path.isfile(source):
                fail("%s: %s names no file where Build.cs keeps it" % (abi, src))
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy(source, target)
        packaged = sorted(os.path.relpath(os.path.join(d, f), apk)
                          for d, _, files in os.walk(apk) for f in files)
        expected = sorted([os.path.join("libs", abi, "libVelmoraIAP.so"),
                           os.path.join("libs", "velmora-iap-wrapper.jar")])
        if packaged != expected:
            fail("%s: the APK gets %s, not %s" % (abi, packaged, expected))
        else:
            print("%s: libs/%s/libVelmoraIAP.so and libs/velmora-iap-wrapper.jar, "
                  "libVelmoraIAP loaded" % (abi, abi))
    return report()


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
