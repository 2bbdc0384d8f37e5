#!/usr/bin/env python3
"""Writes the unity batches of the project's targets: python3 unity_batches.py SOURCE_ROOT SIZE LIST

LIST has one line for each file to batch: the target, the folder its batches go to and the file,
separated by tabs.

Each batch is one translation unit that includes up to SIZE files of one folder by their path under
SOURCE_ROOT (so the compiler cache, which hashes the batch's text, hits in every clone). Two files
whose file-level names meet (a helper, a constant, a hook table or a macro of the same name) never
share a batch: the names in their anonymous namespaces would clash or, worse, overload each other.
A file with a using-directive goes last in its batch, one per batch, so the directive reaches no
other file. Batch files are rewritten only when their text changes. Prints each target and one of
its batch files, separated by a tab, one a line.
"""

import os
import re
import sys

# Names are read from declarations at the top level of a file (the layout keeps them in column 0;
# the contents of namespaces are not indented). A source file gives the names that are its own:
# those in its anonymous namespace, its constants, file-local types and aliases, and its macros
# (external functions it defines are declared in a header and cannot meet another file's). A
# project header it includes, directly or not, gives every name it declares, except forward
# declarations: an anonymous helper of one file must not meet a function of another file's header.
# Each name remembers where it comes from; a name that a header of both files gives is no clash.
TYPE = re.compile(r"^(?:struct|class|union|enum(?:\s+class)?)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(;)?")
USING_ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=")
USING_DIRECTIVE = re.compile(r"^using\s+namespace\s")
MACRO = re.compile(r"^#\s*define\s+([A-Za-z_]\w*)")
INCLUDE = re.compile(r'^#\s*include\s+"([^"]+)"')
ATTRIBUTES = re.compile(r"^(?:\[\[[^\]]*\]\]\s*)+")
DECLARATOR = re.compile(r"(::)?\b([A-Za-z_]\w*)\s*(\(|=|\{|\[|;)")
MORE_DECLARATORS = re.compile(r",\s*([A-Za-z_]\w*)\s*=")
NAMESPACE_OPEN = re.compile(r"^(?:inline\s+)?namespace\b[^;]*\{")
INTERNAL = re.compile(r"^(?:static|constexpr)\b")
CONSTANT = re.compile(r"^const\b[^(]*(=|\{|\[|;)")
SKIPPED = re.compile(r"^(?:#|}|template\b|extern\b|//|/\*|\*|friend\b|public:|private:|protected:)")
# An unscoped enum's enumerators are names of the enclosing scope: "enum NAME ... {" opens a body
# whose lines (indented) each start with one, up to the closing "}".
UNSCOPED_ENUM = re.compile(r"^enum\s+(?!class\b|struct\b)[^;{]*\{([^}]*)(\})?")
ENUMERATOR = re.compile(r"^\s*([A-Za-z_]\w*)\s*(?:=|$)")
NOT_NAMES = {"const", "constexpr", "static", "inline", "return", "operator", "if", "for", "while", "switch"}


def enumerators(text):
    """The enumerators of a piece of an enum's body (comments removed)."""
    return [m.group(1) for m in (ENUMERATOR.match(item) for item in text.split(",")) if m]


def line_names(line):
    """The names a top-level line declares, and whether it only forward-declares a type."""
    line = ATTRIBUTES.sub("", line)
    found = TYPE.match(line)
    if found:
        return [found.group(1)], found.group(2) is not None
    found = USING_ALIAS.match(line)
    if found:
        return [found.group(1)], False
    found = DECLARATOR.search(line)
    if not found or found.group(1):
        return [], False
    name = found.group(2)
    if name in NOT_NAMES or (found.group(3) == "(" and name.isupper() and found.start(2) == 0):
        return [], False  # a macro call such as TEST(...)
    return [name] + MORE_DECLARATORS.findall(line[found.end():]), False


class scanner:
    def __init__(self, root):
        self.root = root
        self.headers = {}  # header -> (names, includes)

    def read(self, path, source):
        names, includes, using = set(), [], False
        depth = []  # open namespaces: True for the anonymous one
        in_enum = False  # inside the body of an unscoped enum
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if in_enum:
                    body = line.split("//")[0]
                    names.update(enumerators(body.split("}")[0]))
                    in_enum = "}" not in body
                    continue
                if not line or not (line[0].isalpha() or line[0] in "_#}["):
                    continue
                found = INCLUDE.match(line)
                if found:
                    includes.append(self.resolve(path, found.group(1)))
                    continue
                found = MACRO.match(line)
                if found:
                    names.add(found.group(1))
                    continue
                if USING_DIRECTIVE.match(line):
                    using = True
                    continue
                if NAMESPACE_OPEN.match(line):
                    depth.append(re.match(r"^namespace\s*\{", line) is not None)
                    continue
                if line.startswith("}") and "namespace" in line:
                    if depth:
                        depth.pop()
                    continue
                if SKIPPED.match(line):
                    continue
                declared, forward = line_names(line)
                if forward:
                    continue
                bare = ATTRIBUTES.sub("", line)
                if source and not any(depth) and not (INTERNAL.match(bare) or CONSTANT.match(bare)):
                    if not TYPE.match(bare) and not USING_ALIAS.match(bare):
                        continue  # an external function or object of the file's own header
                names.update(declared)
                found = UNSCOPED_ENUM.match(bare.split("//")[0])
                if found:
                    names.update(enumerators(found.group(1)))
                    in_enum = found.group(2) is None
        return names, [i for i in includes if i], using

    def resolve(self, path, name):
        for base in (self.root, os.path.dirname(path)):
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def header_closure(self, includes):
        seen, queue = set(), list(includes)
        while queue:
            header = queue.pop()
            if header in seen or header.endswith(".cpp"):
                continue
            seen.add(header)
            if header not in self.headers:
                names, more, _ = self.read(header, False)
                self.headers[header] = (names, more)
            queue.extend(self.headers[header][1])
        return seen

    def file_names(self, path):
        """Name -> the set of files it comes from, and whether the file has a using-directive."""
        own, includes, using = self.read(path, True)
        names = {name: {path} for name in own}
        for header in self.header_closure(includes):
            for name in self.headers[header][0]:
                names.setdefault(name, set()).add(header)
        return names, using


def clash(names, batch_names):
    """A file's own name meets any other; a header's name meets one that no common header gives."""
    for name, origins in names.items():
        other = batch_names.get(name)
        if other is None:
            continue
        if not (origins & other) or any(o.endswith(".cpp") for o in origins | other):
            return True
    return False


def batches_of(scan, files, size):
    batches = []  # [folder, [(file, using)], names, has_using]
    for path in files:
        names, using = scan.file_names(path)
        folder = os.path.dirname(path)
        for batch in batches:
            if batch[0] == folder and len(batch[1]) < size and not (using and batch[3]) and not clash(names, batch[2]):
                break
        else:
            batch = [folder, [], {}, False]
            batches.append(batch)
        batch[1].append((path, using))
        for name, origins in names.items():
            batch[2].setdefault(name, set()).update(origins)
        batch[3] = batch[3] or using
    return batches


def write_batches(scan, root, out_dir, target, size, files):
    os.makedirs(out_dir, exist_ok=True)
    for index, batch in enumerate(batches_of(scan, files, size)):
        ordered = [p for p, u in batch[1] if not u] + [p for p, u in batch[1] if u]
        text = "// Generated by the build (cmake/unity_batches.py): one unity batch of %s.\n" % target
        text += "".join('#include "%s"\n' % os.path.relpath(p, root) for p in ordered)
        out = os.path.join(out_dir, "%s_%d.cpp" % (target, index))
        old = None
        if os.path.exists(out):
            with open(out, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(out, "w", encoding="utf-8") as f:
                f.write(text)
        print("%s\t%s" % (target, out))


def main(argv):
    root, size, listing = argv[1], int(argv[2]), argv[3]
    targets = {}
    with open(listing, encoding="utf-8") as f:
        for line in f:
            target, out_dir, path = line.rstrip("\n").split("\t")
            targets.setdefault((target, out_dir), []).append(path)
    scan = scanner(root)
    for (target, out_dir), files in targets.items():
        write_batches(scan, root, out_dir, target, size, files)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
