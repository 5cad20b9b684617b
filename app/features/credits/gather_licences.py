#!/usr/bin/env python3
"""Collects the licence texts of the libraries the app ships, from their installed packages.

Reads a JSON list of {"name", "library", "file"} (file: a library or other file that belongs
to an installed Debian package) plus {"name", "library", "licence", optional "source"} (a licence
file of its own, for things outside the package manager), and writes:
  records.json  {"texts": [...], "records": [{"name", "library", "source",
                "licences": [{"name", "text": index into texts}]}]}; each text is kept once
                (the Qt modules share most of theirs)
  linked.json   every "library" asked about, so a library without a record can be found.
A package's machine-readable copyright file gives one licence per licence name, with the
copyright lines of the files it covers above its text; a text that only points to the
system's common licences is followed by that full text.
"""
import json
import os
import re
import subprocess
import sys

COMMON = "/usr/share/common-licenses"


def owning_package(path):
    real = os.path.realpath(path)
    for candidate in (real, path):
        try:
            out = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True, check=True).stdout
        except (OSError, subprocess.CalledProcessError):
            continue
        line = out.splitlines()[0] if out else ""
        if ":" in line:
            return line.split(":")[0].split(",")[0].strip()
    return None


def paragraphs(text):
    return [p for p in re.split(r"\n\s*\n(?=\S)", text) if p.strip()]


def fields(paragraph):
    """Field name -> (first line, continuation lines)."""
    out, name = {}, None
    for line in paragraph.splitlines():
        m = re.match(r"^([A-Za-z-]+):\s?(.*)$", line)
        if m and not line.startswith((" ", "\t")):
            name = m.group(1).lower()
            out[name] = [m.group(2), []]
        elif name and line.startswith((" ", "\t")):
            body = line.strip()
            out[name][1].append("" if body == "." else body)
    return out


def common_text(body):
    m = re.search(r"/usr/share/common-licenses/([A-Za-z0-9.+_-]+)", body)
    if not m:
        return ""
    path = os.path.join(COMMON, m.group(1).rstrip(".'`\""))
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def licences_from_copyright(text):
    """Ordered licence name -> text, from a machine-readable copyright file."""
    if not text.startswith("Format:"):
        return {"Copyright": text.strip()}
    bodies, holders, order = {}, {}, []
    for p in paragraphs(text):
        f = fields(p)
        if "license" not in f:
            continue
        name, body = f["license"][0].strip(), "\n".join(f["license"][1]).strip()
        if name not in order:
            order.append(name)
        if body and len(body) > len(bodies.get(name, "")):
            bodies[name] = body
        if "copyright" in f:
            lines = [f["copyright"][0]] + f["copyright"][1]
            for line in lines:
                line = line.strip()
                if line and line not in holders.setdefault(name, []):
                    holders[name].append(line)
    out = {}
    for name in order:
        body = bodies.get(name, "")
        full = common_text(body)
        parts = []
        if holders.get(name):
            parts.append("\n".join("Copyright " + h if not h.lower().startswith("copyright") else h
                                   for h in holders[name]))
        if body:
            parts.append(body)
        if full:
            parts.append(full.strip())
        text = "\n\n".join(parts).strip()
        if text:
            out[name] = text
    return out


def main(list_path, out_dir):
    with open(list_path, encoding="utf-8") as f:
        wanted = json.load(f)
    records, linked, missing, texts, index = [], [], [], [], {}
    for item in wanted:
        linked.append(item["library"])
        licences, source = {}, ""
        if item.get("licence"):
            try:
                with open(item["licence"], encoding="utf-8") as lf:
                    licences = {"Licence": lf.read().strip()}
                source = item.get("source") or os.path.basename(os.path.dirname(item["licence"]))
            except OSError:
                pass
        elif item.get("file"):
            pkg = owning_package(item["file"])
            if pkg:
                name = pkg.split(":")[0]
                path = os.path.join("/usr/share/doc", name, "copyright")
                try:
                    with open(path, encoding="utf-8", errors="replace") as cf:
                        licences = licences_from_copyright(cf.read())
                    source = name
                except OSError:
                    pass
        if licences:
            refs = []
            for k, v in licences.items():
                if v not in index:
                    index[v] = len(texts)
                    texts.append(v)
                refs.append({"name": k, "text": index[v]})
            records.append({"name": item["name"], "library": item["library"], "source": source, "licences": refs})
        else:
            missing.append(item["library"])
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "records.json"), "w", encoding="utf-8") as f:
        json.dump({"texts": texts, "records": records}, f, ensure_ascii=False, indent=1)
    with open(os.path.join(out_dir, "linked.json"), "w", encoding="utf-8") as f:
        json.dump(sorted(set(linked)), f, indent=1)
    for lib in missing:
        print("no licence found for " + lib, file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
