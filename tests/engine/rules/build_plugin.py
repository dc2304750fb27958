"""What the engine does with a plug-in folder outside its rules: the file
filter of BuildPlugin (the editor's Package button and Marketplace builds)
and the plugin manager's look at the descriptor when the editor starts.

The filter: BuildPlugin keeps the descriptor, the build products, and what
its default rules name (/Binaries/ThirdParty, /Resources, /Content,
/Intermediate/Build/.../Inc, /Source; /Shaders from 4.27 on), plus what the
plug-in's Config/FilterPlugin.ini lists in its [FilterPlugin] section. Each
rule is a path relative to the plug-in folder, with the engine's wildcards:
"?" one character and "*" any run of characters within a folder name, "..."
any run of characters across folders; a rule ending in "/" means everything
below; a rule without a leading "/" matches at any depth; a leading "-"
excludes. The last rule that matches a file decides; no rule, dropped.
"""

import json
import os
import re

DEFAULT_RULES = ["/Binaries/ThirdParty/...", "/Resources/...", "/Content/...",
                 "/Intermediate/Build/.../Inc/...", "/Source/..."]
DEFAULT_RULES_FROM = {27: ["/Shaders/..."]}
FILTER_FILE = "Config/FilterPlugin.ini"


def rule_pattern(rule):
    """The regular expression of one filter rule (without its sign)."""
    rule = rule.strip().replace("\\", "/")
    if rule.endswith("/"):
        rule += "..."
    anywhere = not rule.startswith("/")
    if anywhere:
        rule = "/" + rule
    out = "(?:/.*)?" if anywhere else ""
    i = 0
    while i < len(rule):
        if rule.startswith("...", i):
            out += ".*"
            i += 3
        elif rule[i] == "*":
            out += "[^/]*"
            i += 1
        elif rule[i] == "?":
            out += "[^/]"
            i += 1
        else:
            out += re.escape(rule[i])
            i += 1
    return re.compile(out + r"\Z")


def read_filter_ini(path):
    """The rules of the [FilterPlugin] section: one per line, ';' comments."""
    rules = []
    if not os.path.isfile(path):
        return rules
    section = None
    with open(path, encoding="utf-8-sig") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif section == "FilterPlugin":
                rules.append(line)
    return rules


def filter_rules(plugin, minor, descriptor):
    rules = ["/" + descriptor] + DEFAULT_RULES
    for since, extra in DEFAULT_RULES_FROM.items():
        if minor >= since:
            rules += extra
    return rules + read_filter_ini(os.path.join(plugin, FILTER_FILE))


def kept_files(plugin, minor, descriptor="VelmoraIAP.uplugin", build_products=()):
    """The files of `plugin` (relative paths) that BuildPlugin of UE 4.<minor>
    packages, and the rules it applied."""
    rules = [(not r.startswith("-"), rule_pattern(r.lstrip("-")))
             for r in filter_rules(plugin, minor, descriptor)]
    kept = []
    for folder, _, files in os.walk(plugin):
        for name in files:
            path = os.path.relpath(os.path.join(folder, name), plugin).replace(os.sep, "/")
            keep = path in build_products
            for include, pattern in rules:
                if pattern.match("/" + path):
                    keep = include
            if keep:
                kept.append(path)
    return sorted(kept)


def descriptor_prompt(descriptor_path, minor):
    """None when the editor of UE 4.<minor> loads the plug-in without asking;
    else what it asks (and, run unattended, why it skips the plug-in). The
    plugin manager compares a non-empty EngineVersion with the version the
    running engine is compatible with, 4.<minor>.0 for every hotfix."""
    with open(descriptor_path, encoding="utf-8") as f:
        descriptor = json.load(f)
    if descriptor.get("FileVersion") != 3:
        return "FileVersion {} is not 3".format(descriptor.get("FileVersion"))
    version = descriptor.get("EngineVersion", "")
    if not version:
        return None
    match = re.match(r"(\d+)\.(\d+)\.(\d+)(?:-\d+)?(?:\+.*)?\Z", version)
    if not match:
        return "engine version string '{}' could not be parsed".format(version)
    if tuple(int(g) for g in match.groups()) != (4, minor, 0):
        return "designed for build {}: attempt to load it anyway?".format(version)
    return None


def upl_sources(upl_path, module_dir):
    """The files the UPL copies into the APK, relative to the plug-in folder:
    each copyFile src, $S(PluginDir) being the UPL's own folder."""
    with open(upl_path, encoding="utf-8") as f:
        text = f.read()
    plugin = os.path.dirname(os.path.dirname(module_dir))
    sources = []
    for src in re.findall(r'<copyFile\s+src="([^"]+)"', text):
        path = os.path.normpath(src.replace("$S(PluginDir)", module_dir))
        sources.append(os.path.relpath(path, plugin).replace(os.sep, "/"))
    return sources
