#!/usr/bin/env python3
"""Turns the benchmarks' JSON output into the results table of
docs/performance.md and the plot docs/performance.png.

    tools/plot-benchmarks.py [--doc FILE] [--png FILE] RESULT.json...

Reads the median of the repetitions of each benchmark (run them with
--benchmark_repetitions=N --benchmark_out_format=json). Every ratio compares
figures of one run. The table replaces what stands between the markers
"<!-- results:begin -->" and "<!-- results:end -->" in the doc; without
matplotlib (Debian's python3-matplotlib) the plot is skipped with a note.
"""

import argparse
import json
import re
import subprocess
import sys

BEGIN = "<!-- results:begin -->"
END = "<!-- results:end -->"
PEERS = ("rapidjson", "nlohmann")
TIME_SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(paths):
    """{name: median row} and the context of the first file."""
    medians, context = {}, None
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        context = context or data.get("context", {})
        for row in data.get("benchmarks", []):
            if row.get("aggregate_name") == "median" or (
                    row.get("run_type") == "iteration" and row["name"] not in medians):
                name = row.get("run_name", row["name"])
                row["ns"] = row["real_time"] * TIME_SCALE[row.get("time_unit", "ns")]
                medians[name] = row
    return medians, context


def machine(context):
    model = ""
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=False).stdout
        found = re.search(r"^Model name:\s*(.+)$", out, re.M)
        model = found.group(1).strip() if found else ""
    except OSError:
        pass
    caches = ", ".join(
        "L%d%s %d KiB%s" % (c["level"], {"Data": "d", "Instruction": "i"}.get(c["type"], ""),
                            c["size"] // 1024,
                            " (x%d)" % (context.get("num_cpus", 1) // c["num_sharing"])
                            if c.get("num_sharing") else "")
        for c in context.get("caches", []))
    return ("%s, %s cores at %s MHz; %s; load average at start %s" % (
        model or "unknown CPU", context.get("num_cpus", "?"), context.get("mhz_per_cpu", "?"),
        caches or "caches unknown",
        " ".join("%.2f" % x for x in context.get("load_avg", [])) or "?"))


def mbps(row):
    return row.get("bytes_per_second", 0.0) / 1e6


def answers_table(m):
    lines = [
        "| Answer | Items | Bytes | json98 MB/s | RapidJSON MB/s | nlohmann MB/s "
        "| json98 time / RapidJSON | json98 time / nlohmann | json98 tree path / RapidJSON "
        "| json98 allocations (records' string blocks) "
        "| Allocated B per input B (json98 / RapidJSON / nlohmann) |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|",
    ]
    keys = sorted({tuple(n.split("/")[0:3:2]) for n in m if n.split("/")[1] == "json98"},
                  key=lambda k: (["products", "owned", "payment", "parse"].index(k[0])
                                 if k[0] in ("products", "owned", "payment", "parse") else 9,
                                 int(k[1])))
    for shape, count in keys:
        ours = m.get("%s/json98/%s" % (shape, count))
        peers = [m.get("%s/%s/%s" % (shape, p, count)) for p in PEERS]
        if not ours or not all(peers):
            continue
        label = {"parse": "parse only (product list)"}.get(shape, shape)
        tree = m.get("%s/json98-tree/%s" % (shape, count))
        blocks = ours.get("string_blocks")
        lines.append("| %s | %s | %d | %.1f | %.1f | %.1f | %.2f | %.2f | %s | %d%s | %.1f / %.1f / %.1f |" % (
            label, count, ours.get("input_bytes", 0), mbps(ours), mbps(peers[0]), mbps(peers[1]),
            ours["ns"] / peers[0]["ns"], ours["ns"] / peers[1]["ns"],
            "%.2f" % (tree["ns"] / peers[0]["ns"]) if tree else "-", round(ours.get("allocs", 0)),
            " (%d)" % round(blocks) if blocks is not None else "",
            ours.get("alloc_bytes_per_byte", 0), peers[0].get("alloc_bytes_per_byte", 0),
            peers[1].get("alloc_bytes_per_byte", 0)))
    return lines


def per_byte(m, library, count):
    row = m.get("products/%s/%d" % (library, count))
    return row["ns"] / row["input_bytes"] if row and row.get("input_bytes") else None


def targets(m):
    lines = []
    sizes = (1, 10, 100, 1000)
    slower = [n for n in sizes if m.get("products/json98/%d" % n) and m.get("products/nlohmann/%d" % n)
              and m["products/json98/%d" % n]["ns"] >= m["products/nlohmann/%d" % n]["ns"]]
    lines.append("- Faster than nlohmann/json at every size: %s." % (
        "met" if not slower else "missed at %s products" % ", ".join(map(str, slower))))
    ratios = []
    for n in (10, 100, 1000):
        ours, rapid = m.get("products/json98/%d" % n), m.get("products/rapidjson/%d" % n)
        if ours and rapid:
            ratios.append((n, ours["ns"] / rapid["ns"]))
    if ratios:
        worst = max(r for _, r in ratios)
        lines.append("- At most RapidJSON's time at 10, 100 and 1000 products: %s; goal 0.67: %s "
                     "(%s)." % ("met" if worst <= 1.0 else "missed",
                                "met" if worst <= 0.67 else "missed",
                                ", ".join("%.2f at %d" % (r, n) for n, r in ratios)))
    sizes = [n for n in (10, 100, 1000) if per_byte(m, "json98", n)]
    if 10 in sizes and len(sizes) > 1:
        base = per_byte(m, "json98", 10)
        worst = max(per_byte(m, "json98", n) / base for n in sizes[1:])
        lines.append("- Time per input byte flat within 25%% from 10 to 1000 products: %s "
                     "(%s ns/B at %s products; worst %.2fx of the 10-product cost)." % (
                         "met" if worst <= 1.25 else "missed",
                         " / ".join("%.1f" % per_byte(m, "json98", n) for n in sizes),
                         ", ".join(map(str, sizes)), worst))
        allocs = [m["products/json98/%d" % n].get("alloc_bytes_per_byte", 0) for n in sizes]
        if allocs[0]:
            flat = max(allocs) / allocs[0] <= 1.25 and min(allocs) / allocs[0] >= 0.75
            lines.append("- Allocated bytes per input byte from 10 to 1000 products: %s (%s)." % (
                "flat within 25%" if flat else "not flat", " / ".join("%.1f" % a for a in allocs)))
        rows = [(n, m["products/json98/%d" % n]) for n in sizes]
        if all(r.get("string_blocks") for _, r in rows):
            lines.append("- Allocations per product against the records' own string blocks: %s." % (
                ", ".join("%.3f / %.3f at %d" % (r["allocs"] / n, r["string_blocks"] / n, n)
                          for n, r in rows)))
    return lines


def per_call(row):
    return row["ns"] / row.get("calls_per_iteration", 1)


def jni_table(m):
    pairs = [("request", "getProductDetails from a native thread"),
             ("answer", "nativeOnGetProducts from Java, 10 products")]
    lines = ["| Round trip | Library ns per call | Raw JNI ns per call | Library / raw "
             "| Raw JNI with the per-request lookups, ns | Library / that |",
             "|---|---:|---:|---:|---:|---:|"]
    found = False
    for key, label in pairs:
        ours, raw = m.get("jni/%s/library" % key), m.get("jni/%s/raw" % key)
        lookups = m.get("jni/%s/lookups" % key)
        if ours and raw:
            found = True
            lines.append("| %s | %.0f | %.0f | %.2f | %s | %s |" % (
                label, per_call(ours), per_call(raw), per_call(ours) / per_call(raw),
                "%.0f" % per_call(lookups) if lookups else "-",
                "%.2f" % (per_call(ours) / per_call(lookups)) if lookups else "-"))
    return lines if found else []


def write_doc(path, m, context):
    out = ["Machine: " + machine(context) + ".", "",
           "Medians of %s repetitions; ratios compare times of the same run "
           "(below 1: json98 is faster)." % (
               next((r.get("repetitions") for r in m.values() if r.get("repetitions")), "?")),
           ""]
    out += answers_table(m) + [""] + targets(m)
    jni = jni_table(m)
    if jni:
        out += [""] + jni
    try:
        with open(path, encoding="utf-8") as f:
            doc = f.read()
    except FileNotFoundError:
        doc = ""
    if BEGIN not in doc or END not in doc:
        print("\n".join(out))
        print("note: %s has no results markers; table printed instead" % path, file=sys.stderr)
        return
    head, rest = doc.split(BEGIN, 1)
    tail = rest.split(END, 1)[1]
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n" + "\n".join(out) + "\n" + END + tail)


def plot(path, m):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("note: matplotlib is missing (Debian package python3-matplotlib); no plot", file=sys.stderr)
        return
    sizes = [n for n in (1, 10, 100, 1000) if "products/json98/%d" % n in m]
    jni = [(k, m.get("jni/%s/library" % k), m.get("jni/%s/raw" % k)) for k in ("request", "answer")]
    jni = [j for j in jni if j[1] and j[2]]
    panels = 3 if jni else 2
    fig, axes = plt.subplots(1, panels, figsize=(5.2 * panels, 4.2))
    styles = {"json98": "o-", "json98-tree": "x-.", "rapidjson": "s--", "nlohmann": "^:"}
    libs = ("json98",) + PEERS
    if all("products/json98-tree/%d" % n in m for n in sizes):
        libs += ("json98-tree",)
    for lib in libs:
        axes[0].plot(sizes, [mbps(m["products/%s/%d" % (lib, n)]) for n in sizes],
                     styles[lib], label=lib)
        axes[1].plot(sizes, [m["products/%s/%d" % (lib, n)].get("alloc_bytes_per_byte", 0)
                             for n in sizes], styles[lib], label=lib)
    axes[0].set(xscale="log", xlabel="products in the answer", ylabel="MB of answer text per second",
                title="Answer text to records")
    axes[1].set(xscale="log", xlabel="products in the answer", ylabel="bytes allocated per input byte",
                title="Heap allocated")
    axes[1].set_ylim(0, 20)
    for ax in axes[:2]:
        ax.grid(True, alpha=0.3)
        ax.legend()
    if jni:
        labels = [k for k, _, _ in jni]
        x = range(len(labels))
        axes[2].bar([i - 0.2 for i in x], [per_call(o) / 1000 for _, o, _ in jni], 0.4,
                    label="library")
        axes[2].bar([i + 0.2 for i in x], [per_call(r) / 1000 for _, _, r in jni], 0.4,
                    label="raw JNI")
        axes[2].set_yscale("log")
        axes[2].set_xticks(list(x))
        axes[2].set_xticklabels(labels)
        axes[2].set(ylabel="microseconds per call", title="Through the Java VM")
        axes[2].legend()
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    print("wrote %s" % path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("results", nargs="+")
    parser.add_argument("--doc", default="docs/performance.md")
    parser.add_argument("--png", default="docs/performance.png")
    args = parser.parse_args()
    medians, context = load(args.results)
    if not medians:
        sys.exit("no benchmark results in %s" % " ".join(args.results))
    write_doc(args.doc, medians, context or {})
    plot(args.png, medians)


if __name__ == "__main__":
    main()
