#!/usr/bin/python3
"""docs_test.py SOURCE_DIR MZ4AO ZUBSIM: keeps the README, docs/ and each folder's README.md true.

- Every relative link and image resolves to a file or folder, and every #anchor to a heading of
  the file it names (GitHub's heading ids).
- Every `mz4ao WORD` and `zubsim WORD` in code is a command the built program lists in its
  --help, and every option after it one that --help names.
- Every path in code that starts with a folder of the tree (`companion/plan.cpp`,
  `scripts/fuzz`) exists, and so does every file a folder's README.md names.
Prints each fault as FILE:LINE: what, and exits with 1 on any.
"""
import pathlib
import re
import subprocess
import sys

FENCE = re.compile(r"^ {0,3}(```|~~~)")
CODE_SPAN = re.compile(r"`([^`]+)`")
LINK = re.compile(r"!?\[(?:[^\]]|\n)*?\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6}) +(.+?) *#*$")
TREE_PATH = re.compile(r"(?<![\w./-])((?:\.ci|[a-z]+)/[\w./+-]*)")
# Where a command line ends, so that what follows belongs to another program.
LINE_END = re.compile(r"[|;>#]|&&")
# A file or folder name: `frame.h`, `src/common/native.h`, `bench/`.
FILE_NAME = re.compile(r"[\w+-]+(/[\w.+-]+)*/|[\w.+-]+(/[\w.+-]+)*\.[a-z][\w-]*")


def split_code(text):
    """The text outside fences with code spans blanked, and the code: (line, text) pairs."""
    prose, code = [], []
    in_fence = False
    for number, line in enumerate(text.split("\n"), 1):
        if FENCE.match(line):
            in_fence = not in_fence
            prose.append("")
            continue
        if in_fence:
            code.append((number, line))
            prose.append("")
        else:
            prose.append(line)
    joined = "\n".join(prose)
    for span in CODE_SPAN.finditer(joined):
        code.append((joined.count("\n", 0, span.start()) + 1, span.group(1).replace("\n", " ")))
    blanked = CODE_SPAN.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), joined)
    return blanked, code


def slug(heading):
    heading = re.sub(r"`([^`]*)`", r"\1", heading).strip().lower()
    heading = re.sub(r"[^\w\- ]", "", heading)
    return heading.replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    blanked, _ = split_code(path.read_text(encoding="utf-8"))
    # Headings are read from the text with fences blanked, code spans intact.
    text = path.read_text(encoding="utf-8").split("\n")
    for number, line in enumerate(blanked.split("\n")):
        match = HEADING.match(text[number]) if line.strip() else None
        if match:
            base = slug(match.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
    return found


def help_words(program):
    """The commands and options a program's --help names."""
    result = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30,
                            check=False)
    if result.returncode != 0:
        sys.exit(f"{program} --help exited with {result.returncode}: {result.stderr}")
    text = result.stdout
    options = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[a-zA-Z])\b", text))
    commands = set()
    in_commands = False
    for line in text.split("\n"):
        if line.startswith("Usage:"):
            # zubsim's usage line lists its commands: show | power-cycle | reset [--yes] | ...
            for part in line.split(":", 1)[1].split("|"):
                words = part.split()
                if words and words[0] == pathlib.Path(program).name:
                    words = words[1:]
                if words and re.fullmatch(r"[a-z][a-z-]*", words[0]):
                    commands.add(words[0])
        if line.rstrip().endswith("Commands:"):
            in_commands = True
            continue
        if in_commands:
            match = re.match(r"^  ([a-z][a-z-]*)\s", line)
            if not match:
                in_commands = False
                continue
            commands.add(match.group(1))
    if not commands or not options:
        sys.exit(f"{program} --help names no commands or no options:\n{text}")
    return commands, options


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: docs_test.py SOURCE_DIR MZ4AO ZUBSIM")
    root = pathlib.Path(sys.argv[1]).resolve()
    programs = {"mz4ao": help_words(sys.argv[2]), "zubsim": help_words(sys.argv[3])}
    folders = {p.name for p in root.iterdir() if p.is_dir() and not p.name.startswith("build")}
    files = [root / "README.md", *sorted((root / "docs").glob("*.md")),
             *sorted(root.glob("*/README.md"))]
    faults = []
    anchor_cache = {}

    for path in files:
        name = path.relative_to(root)
        text = path.read_text(encoding="utf-8")
        blanked, code = split_code(text)

        for match in LINK.finditer(blanked):
            line = blanked.count("\n", 0, match.start()) + 1
            target = match.group(1)
            if re.match(r"^[a-z]+:", target):
                continue
            file_part, _, anchor = target.partition("#")
            linked = (path.parent / file_part).resolve() if file_part else path
            if not linked.exists():
                faults.append((name, line, f"link to {target}: no such file"))
                continue
            if anchor:
                if linked.suffix != ".md":
                    faults.append((name, line, f"link to {target}: an anchor outside Markdown"))
                    continue
                if linked not in anchor_cache:
                    anchor_cache[linked] = anchors(linked)
                if anchor not in anchor_cache[linked]:
                    faults.append((name, line, f"link to {target}: no heading #{anchor} "
                                   f"in {linked.relative_to(root)}"))

        for line, snippet in code:
            for match in re.finditer(r"(?<![\w.-])(mz4ao|zubsim)\s+(\S[^\n]*)", snippet):
                program = match.group(1)
                commands, options = programs[program]
                rest = LINE_END.split(match.group(2))[0]
                first = rest.split()[0] if rest.split() else ""
                if re.fullmatch(r"[a-z][a-z-]*", first) and first not in commands:
                    faults.append((name, line, f"`{program} {first}`: not a command of "
                                   f"{program} --help"))
                for option in re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-[a-zA-Z])(?![\w-])", rest):
                    if option not in options:
                        faults.append((name, line, f"`{program} ... {option}`: not an option "
                                       f"of {program} --help"))
            for match in TREE_PATH.finditer(snippet):
                tree_path = match.group(1).rstrip(".,:")
                if tree_path.split("/")[0] not in folders or re.search(r"[A-Z]{3,}", tree_path):
                    continue  # outside the tree, or a placeholder such as fuzz/corpus/TARGET/
                if not (root / tree_path).exists():
                    faults.append((name, line, f"`{tree_path}`: no such file in the tree"))

    # A folder's README names its own files relative to itself (`frame.h`, `bench/`).
    for path in root.glob("*/README.md"):
        name, folder = path.relative_to(root), path.parent
        for line, snippet in split_code(path.read_text(encoding="utf-8"))[1]:
            if not FILE_NAME.fullmatch(snippet) or re.search(r"[A-Z]{3,}/", snippet):
                continue  # not a file name, or a placeholder such as corpus/TARGET/
            if not ((folder / snippet).exists() or (root / snippet).exists()
                    or any(folder.rglob(snippet.rstrip("/")))):
                faults.append((name, line, f"`{snippet}`: no such file in {folder.name}/"))

    for name, line, what in sorted(faults):
        print(f"{name}:{line}: {what}")
    if faults:
        return 1
    print(f"{len(files)} files: links, anchors, commands and paths hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
