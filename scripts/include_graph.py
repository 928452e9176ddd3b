#!/usr/bin/env python3
"""Include graph of the programs' own files: prints every cycle.

A module is a header with its source (foo.h and foo.cpp); module A depends on module B when a file of A
includes B's header. Cycles are looked for among the modules of each folder given (service/ by default)
among the service's layers (service/<folder>/) and among the layer's areas (winapi/<area>/), which must
depend one way only.
Exits 1 when there is a cycle. Usage: scripts/include_graph.py [FOLDER ...]
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def sources(folder):
    for base, dirs, files in os.walk(os.path.join(ROOT, folder)):
        dirs[:] = [d for d in dirs if d not in ("tests", "windows")]
        for f in files:
            if f.endswith((".h", ".cpp")):
                yield os.path.join(base, f)


def resolve(including, name):
    for candidate in (os.path.join(os.path.dirname(including), name), os.path.join(ROOT, name),
                      os.path.join(ROOT, "service", name)):
        if os.path.exists(candidate):
            return os.path.normpath(candidate)
    return None


def graph(files, key):
    edges = {}
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        a = key(path)
        edges.setdefault(a, set())
        for name in INCLUDE.findall(text):
            target = resolve(path, name)
            if target is None:
                continue
            b = key(target)
            if b is not None and b != a:
                edges[a].add(b)
    return edges


def cycles(edges):
    """Strongly connected components of more than one node (Tarjan)."""
    index, low, stack, on, found, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in edges:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main():
    folders = sys.argv[1:] or ["service"]
    bad = False
    for folder in folders:
        top = os.path.join(ROOT, folder)
        key = lambda p, top=top: os.path.relpath(os.path.splitext(p)[0], top) if p.startswith(top + os.sep) else None
        for component in cycles(graph(sources(folder), key)):
            bad = True
            print(f"{folder}: cycle among {', '.join(component)}")
    # The service's layers are its folders (its top-level files, the program, above them all): they too
    # depend one way only.
    service = os.path.join(ROOT, "service")
    layer = lambda p: (os.path.relpath(p, service).split(os.sep)[0] if os.sep in os.path.relpath(p, service) else "program") \
        if p.startswith(service + os.sep) else None
    for component in cycles(graph(sources("service"), layer)):
        bad = True
        print(f"service: cycle among the layers {', '.join(component)}")
    winapi = os.path.join(ROOT, "winapi")
    area = lambda p: os.path.relpath(p, winapi).split(os.sep)[0] if p.startswith(winapi + os.sep) else None
    for component in cycles(graph(sources("winapi"), area)):
        bad = True
        print(f"winapi: cycle among the areas {', '.join(component)}")
    if not bad:
        print("no include cycle in " + ", ".join(folders) + " nor among the service's layers nor winapi's areas")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
