#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# notices_test.sh OBJDUMP NOTICES SOURCE_DIR BUILD_DIR BINARY...: every piece of other software
# that the static link put into the binaries has its notice in NOTICES, in a part whose heading
# names the binary. The pieces are read from each binary's debug information (the source files
# and headers its code came from); the notice each needs is Debian's, from the installed
# packages' copyright files: the copyright lines and the licence text of the matching stanza.
# The runtime's parts that Debian's files do not name are found by the binary's symbols.
set -euo pipefail
exec python3 - "$@" <<'PY'
import fnmatch, os, re, subprocess, sys
from collections import defaultdict

objdump, notices_path, source_dir, build_dir, *binaries = sys.argv[1:]
failures = []

def words(text):
    return " ".join(text.replace("\r", "").split())

def debian_copyright(package):
    """Stanzas (patterns, copyright lines, licence names) and licence texts by name."""
    text = open(f"/usr/share/doc/{package}/copyright", encoding="utf-8").read()
    stanzas, licences = [], {}
    for para in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in para.splitlines():
            match = re.match(r"^([A-Za-z-]+):\s*(.*)$", line)
            if match:
                key = match.group(1)
                fields[key] = [match.group(2)]
            elif key:
                fields[key].append(line.strip())
        if "License" not in fields:
            continue
        name, *body = fields["License"]
        body = [line for line in body if line != "."]
        if "Files" in fields:
            stanzas.append((" ".join(fields["Files"]).split(),
                            [c for c in fields.get("Copyright", []) if c], name))
        if body:
            licences.setdefault(name, " ".join(body))
    return stanzas, licences

def needed(package, path):
    """What the notice of `path` (relative to the package's source) must hold: the copyright
    lines and the licence texts of the last stanza that matches it, as Debian reads them."""
    stanzas, licences = debian_copyright(package)
    match = None
    for patterns, copyrights, name in stanzas:
        if any(fnmatch.fnmatchcase(path, p) for p in patterns):
            match = (copyrights, name)
    if match is None:
        return None
    copyrights, name = match
    if name == "public-domain":
        return []
    texts = [c for c in copyrights if c != "public-domain"]
    for part in re.split(r"\s+and\s+|\s+or\s+", name):
        if part not in licences:
            failures.append(f"{package}: no text for the licence {part}")
        else:
            texts.append(licences[part])
    return texts

# Headers that other packages install, by the folder they sit in: (marker, package, the
# folder's place in the package's source).
header_packages = [("/nlohmann/", "nlohmann-json3-dev", "include/nlohmann/"),
                   ("/toml++/", "libtomlplusplus-dev", "include/toml++/"),
                   ("/utf8cpp/", "libutfcpp-dev", "source/")]
mingw = "mingw-w64-common"
gcc = re.compile(r"^/usr/lib/gcc/[^/]+/[^/]+/include/")
mingw_headers = re.compile(r"^/usr/(?:[^/]+-w64-mingw32|share/mingw-w64)/include/(.*)$")

def pieces(path):
    """The notices that one source or header file brings, or None for the project's own."""
    for marker, package, place in header_packages:
        if marker in path:
            return [("package", package, place + path.split(marker, 1)[1])]
    if path.startswith("./mingw-w64-"):
        return [("package", mingw, os.path.normpath(path))]
    if gcc.match(path):
        return [("gcc", None, None)]
    match = mingw_headers.match(path)
    if match:  # installed from one of these folders of the source
        inner = match.group(1)
        return [("package", mingw, f"{folder}/{inner}") for folder in
                ("mingw-w64-headers/include", "mingw-w64-headers/crt",
                 "mingw-w64-libraries/winpthreads/include")]
    if path.endswith("<built-in>"):  # the compiler's own definitions
        return None
    real = os.path.realpath(path)
    if real.startswith((os.path.realpath(source_dir) + "/", os.path.realpath(build_dir) + "/")):
        return None
    failures.append(f"no rule for where {path} comes from")
    return None

def files_of(binary):
    """Every source and header file named in the binary's line tables."""
    dump = subprocess.run([objdump, "--dwarf=rawline", binary], capture_output=True,
                          text=True, check=True).stdout
    files, table, directories = set(), None, []
    for line in dump.splitlines():
        if "The Directory Table" in line:
            table, directories = "dirs", []
            continue
        if "The File Name Table" in line:
            table = "files"
            continue
        fields = line.split("\t")
        if table and len(fields) >= 2 and fields[0].strip().isdigit():
            name = re.sub(r"^\(.*?\):\s*", "", fields[-1]).strip()
            if table == "dirs":
                directories.append(name)
            elif fields[1].strip().isdigit() and int(fields[1]) < len(directories):
                files.add(name if name.startswith("/") else
                          f"{directories[int(fields[1])]}/{name}")
        elif not line.strip() or line.startswith(" Line Number Statements"):
            table = None
    return files

# Parts of the static libstdc++ that Debian's copyright files do not name, found by their
# symbols: the library keeps the names of its inner namespaces, and the float and double
# conversions are theirs. Each with the copyright lines of its sources and the licence it is
# taken under, whose standard text a Debian file of another package holds.
runtime_parts = [
    ("fast_float", r"_GLOBAL__N_1\d+fast_float\d|\b_ZSt10from_charsPKcS0_R[fd]St12chars_format\b",
     ["Copyright (c) 2021 The fast_float authors"], ("nlohmann-json3-dev", "Expat")),
    ("Ryu", r"_GLOBAL__N_1\d+ryu\d|\b_ZSt8to_charsPcS_[fd]\b",
     ["Copyright 2018 Ulf Adams"], ("libutfcpp-dev", "BSL-1.0")),
]

def runtime_notices(symbols):
    """What the notices of the runtime parts that the symbols show must hold."""
    found = {}
    for part, pattern, copyrights, (package, licence) in runtime_parts:
        if not re.search(pattern, symbols):
            continue
        texts = list(copyrights)
        licences = debian_copyright(package)[1]
        if licence not in licences:
            failures.append(f"{package}: no text for the licence {licence}, which {part} needs")
        else:
            texts.append(licences[licence])
        found[part] = texts
    return found

def symbols_of(binary):
    dump = subprocess.run([objdump, "-t", binary], capture_output=True, text=True).stdout
    return dump

notices = open(notices_path, encoding="utf-8").read().replace("\r", "")
# The parts: "N. What, in which binaries" and the text below, up to the next part.
parts = re.split(r"\n(?=\d+\. .+\n-+\n)", notices)
headings = [(part.split("\n", 1)[0], words(part)) for part in parts[1:]]

def parts_holding(text):
    return [heading for heading, body in headings if words(text) in body]

for binary in binaries:
    name = os.path.basename(binary)
    wanted = defaultdict(set)  # text -> the files that need it
    for path in sorted(files_of(binary)):
        for kind, package, inner in pieces(path) or []:
            if kind == "gcc":
                wanted["GCC Runtime Library Exception"].add(path)
                continue
            texts = needed(package, inner)
            if texts is None:
                failures.append(f"{name}: {path}: no stanza of {package} covers {inner}")
            for text in texts or []:
                wanted[text].add(path)
    # The GCC runtime has no debug information of its own: its unwinder and support routines
    # show in the symbols.
    symbols = symbols_of(binary)
    if re.search(r"\b(_Unwind_\w+|__gxx_personality_\w+|___chkstk_ms|__stack_chk_fail)\b",
                 symbols):
        wanted["GCC Runtime Library Exception"].add("(the GCC runtime)")
    for part, texts in runtime_notices(symbols).items():
        for text in texts:
            wanted[text].add(f"({part}, in libstdc++)")
    if not wanted:
        failures.append(f"{name}: no other software found in it; is its debug information gone?")
    for text, paths in sorted(wanted.items()):
        holding = parts_holding(text)
        where = ", ".join(sorted(paths)[:3])
        if not holding:
            failures.append(f"{name}: no notice holds \"{words(text)[:70]}\" (for {where})")
        elif not any(name in h or "every .exe and ZUBSDK.dll" in h for h in holding):
            failures.append(f"{name}: the notice for {where} is in \"{holding[0]}\", which "
                            "does not name it")

for failure in failures:
    print("FAIL:", failure, file=sys.stderr)
if failures:
    sys.exit(1)
print(f"notices: every component of {len(binaries)} binaries has its notice")
PY
