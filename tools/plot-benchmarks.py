#!/usr/bin/env python3
"""Turns the benchmarks' JSON output into the results table of
docs/performance.md and the plot docs/performance.png.

    tools/plot-benchmarks.py [--doc FILE] [--png FILE] [--instructions FILE] RESULT.json...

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


# The peers in the order of the table; every ratio is the peer's time over
# json98's, so above 1 json98 is faster.
PEER_COLUMNS = (("simdjson", "simdjson On-Demand"), ("rapidjson-sax", "RapidJSON SAX"),
                ("rapidjson", "RapidJSON DOM"), ("nlohmann", "nlohmann"),
                ("floor", "copy floor"))
SHAPES = ("products", "owned", "payment", "consume")


def answer_keys(m):
    keys = {(n.split("/")[0], int(n.split("/")[2])) for n in m
            if n.split("/")[1] == "json98" and n.split("/")[0] in SHAPES}
    return sorted(keys, key=lambda k: (SHAPES.index(k[0]), k[1]))


def millions(counts, name):
    value = counts.get(name)
    return "%.3g" % (value / 1e6) if value is not None else "-"


def answers_table(m, counts):
    lines = [
        "| Answer | Items | Bytes | json98 MB/s | json98 ns/B | "
        + " | ".join("%s / json98" % label for _, label in PEER_COLUMNS)
        + " | M instructions: json98 / simdjson / RapidJSON SAX / floor "
        "| json98 allocations (records' string blocks) |",
        "|---|---:|---:|---:|---:|" + "---:|" * len(PEER_COLUMNS) + "---|---:|",
    ]
    for shape, count in answer_keys(m):
        ours = m["%s/json98/%d" % (shape, count)]
        ratios = []
        for peer, _ in PEER_COLUMNS:
            row = m.get("%s/%s/%d" % (shape, peer, count))
            ratios.append("%.2f" % (row["ns"] / ours["ns"]) if row else "-")
        blocks = ours.get("string_blocks")
        lines.append("| %s | %d | %d | %.1f | %.2f | %s | %s | %d%s |" % (
            shape, count, ours.get("input_bytes", 0), mbps(ours),
            ours["ns"] / max(ours.get("input_bytes", 1), 1), " | ".join(ratios),
            " / ".join(millions(counts, "%s/%s/%d" % (shape, lib, count))
                       for lib in ("json98", "simdjson", "rapidjson-sax", "floor")),
            round(ours.get("allocs", 0)), " (%d)" % round(blocks) if blocks is not None else ""))
    parse = sorted(int(n.split("/")[2]) for n in m if n.startswith("parse/json98/"))
    if parse:
        lines += ["", "| Parse only (product list, the DOM built and destroyed) | Items "
                  "| json98 MB/s | RapidJSON MB/s | nlohmann MB/s |", "|---|---:|---:|---:|---:|"]
        for n in parse:
            rows = [m.get("parse/%s/%d" % (lib, n)) for lib in ("json98", "rapidjson", "nlohmann")]
            if all(rows):
                lines.append("| parse | %d | %.1f | %.1f | %.1f |" % (
                    n, mbps(rows[0]), mbps(rows[1]), mbps(rows[2])))
    return lines


def per_byte(m, library, count):
    row = m.get("products/%s/%d" % (library, count))
    return row["ns"] / row["input_bytes"] if row and row.get("input_bytes") else None


def targets(m, counts):
    lines = []
    for peer, label, goal in (("simdjson", "simdjson On-Demand + copy", 1.0),
                              ("rapidjson-sax", "RapidJSON SAX", 1.5)):
        ratios = []
        for n in (100, 1000, 10000):
            ours, row = m.get("products/json98/%d" % n), m.get("products/%s/%d" % (peer, n))
            if ours and row:
                ratios.append((n, row["ns"] / ours["ns"]))
        if ratios:
            lines.append("- %s's time / json98's at 100, 1000 and 10,000 products, goal >= %.1f: "
                         "%s (%s)." % (label, goal,
                                       "met" if min(r for _, r in ratios) >= goal else "missed",
                                       ", ".join("%.2f at %d" % (r, n) for n, r in ratios)))
    growth = {}
    for lib in ("json98", "floor", "simdjson"):
        low, high = per_byte(m, lib, 10), per_byte(m, lib, 10000)
        if low and high:
            growth[lib] = high / low
    if "json98" in growth and "floor" in growth:
        lines.append("- ns/B from 10 to 10,000 products grows %.2fx for json98, %.2fx for the copy "
                     "floor%s: %s." % (
                         growth["json98"], growth["floor"],
                         " (%.2fx for simdjson)" % growth["simdjson"] if "simdjson" in growth else "",
                         "met" if growth["json98"] <= growth["floor"] else "missed"))
    for n in (1000,):
        ours = counts.get("products/json98/%d" % n)
        row = m.get("products/json98/%d" % n)
        if ours and row:
            lines.append("- Instructions at %d products: %.1f M per answer, %.1f per input byte." % (
                n, ours / 1e6, ours / row["input_bytes"]))
    return lines


def per_call(row):
    return row["ns"] / row.get("calls_per_iteration", 1)


def per_answer(row):
    return row.get("ns_per_answer", 0) * 1e9 or per_call(row)


def jni_table(m):
    lines = []
    ours, raw = m.get("jni/request/library"), m.get("jni/request/raw")
    lookups = m.get("jni/request/lookups")
    if ours and raw:
        lines += ["| Request | Library ns per call | Raw JNI ns per call | Library / raw "
                  "| Raw JNI with the per-request lookups, ns | Library / that |",
                  "|---|---:|---:|---:|---:|---:|",
                  "| getProductDetails from a native thread | %.0f | %.0f | %.2f | %s | %s |" % (
                      per_call(ours), per_call(raw), per_call(ours) / per_call(raw),
                      "%.0f" % per_call(lookups) if lookups else "-",
                      "%.2f" % (per_call(ours) / per_call(lookups)) if lookups else "-")]
    answers = sorted({n.split("/")[2] + "/" + n.split("/")[3] for n in m
                      if n.startswith("jni/answer/") and n.count("/") == 4})
    rows = []
    for answer in answers:
        row = {t: m.get("jni/answer/%s/%s" % (answer, t)) for t in (
            "library", "simdjson", "rapidjson-sax", "in-process", "crossing", "utf-chars",
            "region")}
        if not row["library"]:
            continue
        lib = per_answer(row["library"])

        def ns(t):
            return "%.0f" % per_answer(row[t]) if row[t] else "-"

        def ratio(t):
            return "%.2f" % (per_answer(row[t]) / lib) if row[t] else "-"

        rows.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            answer, ns("library"), ratio("simdjson"), ratio("rapidjson-sax"),
            "%.2f" % (lib / per_answer(row["in-process"])) if row["in-process"] else "-",
            ns("crossing"), ns("utf-chars"), ns("region"),
            "%.2f" % row["library"].get("faults_per_answer", 0),
            "%.2f" % row["simdjson"].get("faults_per_answer", 0) if row["simdjson"] else "-"))
    if rows:
        lines += ["", "| Answer from Java (text/answer) | Library ns | GetStringUTFChars + "
                  "simdjson + copy / library | GetStringUTFChars + RapidJSON SAX / library "
                  "| Library / in process | Crossing ns | GetStringUTFChars ns | GetStringRegion ns "
                  "| Faults per answer, library | Faults, simdjson |",
                  "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"] + rows
    return lines


def write_doc(path, m, context, counts):
    out = ["Machine: " + machine(context) + ".", "",
           "Medians of %s repetitions, interleaved; ratios are a peer's time over json98's in "
           "the same run (above 1: json98 is faster). Instructions: callgrind's count of one "
           "answer." % (
               next((r.get("repetitions") for r in m.values() if r.get("repetitions")), "?")),
           ""]
    out += answers_table(m, counts) + [""] + targets(m, counts)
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
    sizes = [n for n in (1, 10, 100, 1000, 10000) if "products/json98/%d" % n in m]
    jni = [(k, m.get("jni/%s/library" % k), m.get("jni/%s/raw" % k)) for k in ("request",)]
    jni = [j for j in jni if j[1] and j[2]]
    panels = 3 if jni else 2
    fig, axes = plt.subplots(1, panels, figsize=(5.2 * panels, 4.2))
    styles = {"json98": "o-", "json98-tree": "x-.", "rapidjson": "s--", "rapidjson-sax": "d--",
              "simdjson": "v-", "nlohmann": "^:", "floor": "k:"}
    libs = [lib for lib in ("json98", "simdjson", "rapidjson-sax", "rapidjson", "nlohmann",
                            "json98-tree", "floor")
            if all("products/%s/%d" % (lib, n) in m for n in sizes)]
    for lib in libs:
        rows = [m["products/%s/%d" % (lib, n)] for n in sizes]
        axes[0].plot(sizes, [r["ns"] / r["input_bytes"] for r in rows], styles[lib], label=lib)
        axes[1].plot(sizes, [r.get("alloc_bytes_per_byte", 0) for r in rows], styles[lib],
                     label=lib)
    axes[0].set_yscale("log")
    axes[0].set(xscale="log", xlabel="products in the answer", ylabel="ns per byte of answer text",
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
    parser.add_argument("--instructions", help="JSON object: benchmark name to instruction count")
    args = parser.parse_args()
    medians, context = load(args.results)
    if not medians:
        sys.exit("no benchmark results in %s" % " ".join(args.results))
    counts = {}
    if args.instructions:
        with open(args.instructions, encoding="utf-8") as f:
            counts = json.load(f)
    write_doc(args.doc, medians, context or {}, counts)
    plot(args.png, medians)


if __name__ == "__main__":
    main()
