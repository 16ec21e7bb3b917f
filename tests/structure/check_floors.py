#!/usr/bin/env python3
"""Keeps the house one-way, floor by floor, at include level and at link level.

The floors are listed in floors.txt beside this file. A program unit is a header and the source of
the same name in its folder or the folder's posix/ or windows/ subfolder (platform/line/tty_line.h
with platform/line/posix/tty_line.cpp), or either one alone. A unit uses another when one of its
files includes the other's header, or when its object leaves a symbol undefined that the other's
object defines (a strong definition, not a weak or inline copy). Every use must stay on the floor or
point down to one the floor stands on, and no units use each other round a circle. Portable code
includes only the C++ standard library's headers; the operating system's headers belong in the
posix/ and windows/ subfolders.

  check_floors.py ROOT [--objects LIST] [--nm NM]

LIST is a text file, one floor a line: its folder, then the paths of its objects, separated by tabs.
Each refusal is printed on a line of its own; the exit code is 0 when there is none, 1 when there
are refusals, and 2 when the check cannot be made.
"""

import pathlib
import re
import shutil
import subprocess
import sys

FLOORS_FILE = pathlib.Path(__file__).with_name("floors.txt")
OS_FOLDERS = ("posix", "windows")
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.MULTILINE)
# Symbols an object defines for others to take: code, data, zeroed data and read-only data. Weak
# and unique definitions (W, V, u) are the copies every user of an inline function carries.
STRONG = frozenset("TDBRGS")

# The C++ standard library's headers, the C ones in their <cname> form: portable code includes
# nothing else with angle brackets.
STANDARD_HEADERS = frozenset("""
    algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
    condition_variable coroutine deque exception execution expected filesystem flat_map flat_set
    format forward_list fstream functional future generator initializer_list iomanip ios iosfwd
    iostream istream iterator latch limits list locale map mdspan memory memory_resource mutex new
    numbers numeric optional ostream print queue random ranges ratio regex scoped_allocator
    semaphore set shared_mutex source_location span spanstream sstream stack stacktrace stdexcept
    stdfloat stop_token streambuf string string_view strstream syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
    version
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
    cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype
""".split())


def read_floors(path):
    """The floors bottom first as (folder, libraries), and what each folder may use."""
    floors, may_use, below = [], {}, None
    for line in path.read_text(encoding="utf-8").splitlines():
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        folder, libraries = words[0], words[1:]
        if "on" in libraries:
            at = libraries.index("on")
            below, libraries = libraries[at + 1], libraries[:at]
        may_use[folder] = {folder} | (may_use[below] if below else set())
        floors.append((folder, libraries))
        below = folder
    return floors, may_use


def floor_of(relative, folders):
    """The floor folder a file belongs to, its OS subfolder counted as the folder, or None."""
    parent = relative.parent
    if parent.name in OS_FOLDERS:
        parent = parent.parent
    folder = parent.as_posix()
    return folder if folder in folders else None


def unit_of(relative, folders):
    folder = floor_of(relative, folders)
    return f"{folder}/{relative.stem}" if folder else None


def floor_files(root, folders):
    """Every header and source of the floors, relative to the root, in a steady order."""
    files = []
    for folder in folders:
        for place in [root / folder] + [root / folder / os for os in OS_FOLDERS]:
            files += [
                path.relative_to(root)
                for path in sorted(place.glob("*"))
                if path.suffix in SOURCE_SUFFIXES and path.is_file()
            ]
    return files


def resolve(root, relative, included):
    """The project file an include names, relative to the root, or None for one built elsewhere."""
    for candidate in (root / included, root / relative.parent / included):
        if candidate.is_file() and candidate.resolve().is_relative_to(root.resolve()):
            return pathlib.PurePosixPath(candidate.resolve().relative_to(root.resolve()))
    return None


def read_includes(root, files, folders, refusals):
    """The units' uses by include, as {unit: {used unit: (file, included file)}}.

    System headers outside an OS subfolder and project headers in no floor are refused here."""
    uses = {}
    for relative in files:
        unit = unit_of(relative, folders)
        needs = uses.setdefault(unit, {})
        portable = relative.parent.name not in OS_FOLDERS
        for bracket, included in INCLUDE.findall((root / relative).read_text(encoding="utf-8")):
            if bracket == "<":
                if portable and included not in STANDARD_HEADERS:
                    refusals.append(
                        f"system header in portable code: {relative.as_posix()} includes "
                        f"<{included}>, which belongs in {relative.parent.as_posix()}/posix/ "
                        "or windows/"
                    )
                continue
            target = resolve(root, relative, included)
            if target is None:
                continue
            used = unit_of(target, folders)
            if used is None:
                refusals.append(
                    f"include outside the floors: {relative.as_posix()} includes {target}, "
                    "which belongs to no floor"
                )
            elif used != unit:
                needs.setdefault(used, (relative.as_posix(), target.as_posix()))
    return uses


def read_object_list(path):
    """The objects of each floor: [(folder, object path)]."""
    objects = []
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        folder, *paths = [field for field in line.split("\t") if field] or [None]
        objects += [(folder, pathlib.Path(obj)) for obj in paths]
    return objects


def object_list_problem(objects, folders):
    """Why the objects cannot be read, or None: an unread object would hide its uses."""
    missing = [str(obj) for _, obj in objects if not obj.is_file()]
    unknown = sorted({folder for folder, _ in objects} - set(folders))
    if missing:
        return f"objects not built: {', '.join(missing)}"
    if unknown:
        return f"objects of no floor: {', '.join(unknown)}"
    return None if objects else "no objects listed"


def source_of(obj, folder, root):
    """The source an object was compiled from: the folder's, or its OS subfolder's, of that name."""
    stem = obj.name.split(".")[0]
    for os in OS_FOLDERS:
        if f"/{os}/" in obj.as_posix() and (root / folder / os / f"{stem}.cpp").is_file():
            return f"{folder}/{os}/{stem}.cpp"
    return f"{folder}/{stem}.cpp"


def read_symbols(nm, objects):
    """Each object's undefined symbols and strong definitions, read by one run of nm."""
    run = subprocess.run(
        [nm, "-P", "-A", *[str(obj) for _, obj in objects]], capture_output=True, text=True
    )
    if run.returncode != 0:
        raise RuntimeError(f"{nm} failed: {run.stderr.strip()}")
    needs = {str(obj): set() for _, obj in objects}
    gives = {str(obj): set() for _, obj in objects}
    for line in run.stdout.splitlines():
        obj, _, rest = line.rpartition(": ")
        fields = rest.split()
        if obj not in needs or len(fields) < 2:
            continue
        name, kind = fields[0], fields[1]
        if kind == "U":
            needs[obj].add(name)
        elif kind in STRONG:
            gives[obj].add(name)
    return needs, gives


def read_links(root, objects, nm):
    """The units' uses by link, as {unit: {used unit: (file, used file, [symbols])}}."""
    needs, gives = read_symbols(nm, objects)
    givers = {}
    for folder, obj in objects:
        for name in gives[str(obj)]:
            givers.setdefault(name, []).append((folder, obj))
    uses = {}
    for folder, obj in objects:
        unit = f"{folder}/{obj.name.split('.')[0]}"
        found = uses.setdefault(unit, {})
        for name in sorted(needs[str(obj)]):
            for other_folder, other in givers.get(name, ()):
                used = f"{other_folder}/{other.name.split('.')[0]}"
                if used == unit:
                    continue
                files = (source_of(obj, folder, root), source_of(other, other_folder, root))
                found.setdefault(used, files + ([],))[2].append(name)
    return uses


def demangler(nm):
    """Turns symbols into the names a reader knows, by the c++filt beside nm when there is one."""
    beside = pathlib.Path(nm).with_name(pathlib.Path(nm).name.replace("nm", "c++filt"))
    tool = str(beside) if beside.is_file() else shutil.which("c++filt")

    def demangle(names):
        if not tool or not names:
            return {name: name for name in names}
        run = subprocess.run([tool], input="\n".join(names), capture_output=True, text=True)
        shown = run.stdout.splitlines()
        return dict(zip(names, shown)) if len(shown) == len(names) else {n: n for n in names}

    return demangle


def find_circles(uses):
    """The strongly connected groups of more than one unit (Tarjan's algorithm, iterative)."""
    index, low, on_stack, stack, circles = {}, {}, set(), [], []
    for start in sorted(uses):
        if start in index:
            continue
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        work = [(start, iter(sorted(uses[start])))]
        while work:
            unit, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(uses.get(child, ())))))
                elif child in on_stack:
                    low[unit] = min(low[unit], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[unit])
            if low[unit] == index[unit]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == unit:
                        break
                if len(group) > 1:
                    circles.append(sorted(group))
    return circles


def one_cycle(uses, group):
    """A path round the group that a reader can follow: A -> B -> ... -> A."""
    members = set(group)
    path, seen = [group[0]], {group[0]: 0}
    while True:
        step = next(n for n in sorted(uses[path[-1]]) if n in members)
        if step in seen:
            return path[seen[step] :] + [step]
        seen[step] = len(path)
        path.append(step)


def folder_of_unit(unit):
    return unit.rsplit("/", 1)[0]


def refuse_uses(uses, may_use, level, describe, refusals):
    """Refuses every use that points up a floor, then every circle of units."""
    for unit in sorted(uses):
        for used, evidence in sorted(uses[unit].items()):
            if folder_of_unit(used) not in may_use[folder_of_unit(unit)]:
                refusals.append(
                    f"{level} up a floor: {describe(evidence)}, and {folder_of_unit(used)} "
                    f"is not under {folder_of_unit(unit)}"
                )
    for group in find_circles(uses):
        cycle = one_cycle(uses, group)
        steps = "".join(f"\n  {describe(uses[a][b])}" for a, b in zip(cycle, cycle[1:]))
        refusals.append(f"{level} circle: {' -> '.join(cycle)}{steps}")


def main(argv):
    args, options = [], {}
    words = iter(argv[1:])
    for word in words:
        if word in ("--objects", "--nm"):
            options[word] = next(words, None)
        else:
            args.append(word)
    if len(args) != 1 or None in options.values():
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(args[0])
    floors, may_use = read_floors(FLOORS_FILE)
    folders = [folder for folder, _ in floors]
    files = floor_files(root, folders)
    if not files:
        print(f"no program files under {root}", file=sys.stderr)
        return 2

    refusals = []
    includes = read_includes(root, files, folders, refusals)
    refuse_uses(includes, may_use, "include", lambda e: f"{e[0]} includes {e[1]}", refusals)

    links = {}
    if "--objects" in options:
        try:
            objects = read_object_list(options["--objects"])
        except OSError as error:
            print(f"cannot read the list of objects: {error}", file=sys.stderr)
            return 2
        problem = object_list_problem(objects, folders)
        if problem:
            print(problem, file=sys.stderr)
            return 2
        nm = options.get("--nm", "nm")
        try:
            links = read_links(root, objects, nm)
        except (OSError, RuntimeError) as error:
            print(f"cannot read the objects' symbols: {error}", file=sys.stderr)
            return 2
        names = demangler(nm)(sorted({s for u in links.values() for e in u.values() for s in e[2]}))

        def describe(evidence):
            user, giver, symbols = evidence
            more = f" and {len(symbols) - 1} more" if len(symbols) > 1 else ""
            return f"{user} uses {names[symbols[0]]}{more} of {giver}"

        refuse_uses(links, may_use, "link", describe, refusals)

    for refusal in refusals:
        print(refusal)
    if refusals:
        return 1
    units = {unit_of(path, folders) for path in files}
    print(
        f"{len(units)} units on {len({floor_of(p, folders) for p in files})} floors: "
        f"{sum(len(u) for u in includes.values())} uses by include, "
        f"{sum(len(u) for u in links.values())} by link, all down the floors and round no circle"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
