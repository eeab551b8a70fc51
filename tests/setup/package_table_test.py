#!/usr/bin/env python3
"""Holds the project's CMake files to scripts/packages.txt.

Every find_package (with its components), pkg_check_modules module, find_program,
find_library and find_path of a CMakeLists.txt or *.cmake must be claimed by a package of
the table that the command making the lookup installs, so that a package missing from the
table fails here on any machine, not only on a clean one. Where dpkg is there and the
looked-up file is found, dpkg must also say that the claimed package (or one it depends
on) brings that file.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import unittest
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TABLE = ROOT / "scripts" / "packages.txt"

# Which command makes a lookup: the project folder it lies in, or the option whose if()
# block holds it; everything else is the programs' build (`run`).
FOLDER_COMMANDS = {"tests": "test", "bench": "test", "fuzz": "fuzz"}
OPTION_COMMANDS = {
    "TESSELLARY_BUILD_TESTS": "test",
    "TESSELLARY_BUILD_BENCH": "test",
    "TESSELLARY_FUZZ": "fuzz",
    "TESSELLARY_BUILD_HELP_FILE": "help",
}
# The marks of packages that may claim a command's lookup: those that its install step
# installs. The help-file compiler is claimed by `help` alone, so that no other command
# installs it.
FITTING_MARKS = {
    "run": {"run"},
    "test": {"run", "test"},
    "fuzz": {"run", "fuzz"},
    "help": {"help"},
}
MARKS = set(FITTING_MARKS) | {"check", "package"}

# The CMake commands that look for something, and the kind of lookup the table names.
LOOKUP_KINDS = {
    "find_package": "package",
    "pkg_check_modules": "module",
    "pkg_search_module": "module",
    "find_program": "program",
    "find_library": "library",
    "find_path": "header",
}
# Keywords of find_package; words after REQUIRED, COMPONENTS and OPTIONAL_COMPONENTS up
# to the next keyword are components. Every NO_... word is a keyword too.
PACKAGE_KEYWORDS = {
    "EXACT", "QUIET", "MODULE", "CONFIG", "REQUIRED", "COMPONENTS", "OPTIONAL_COMPONENTS",
    "GLOBAL", "BYPASS_PROVIDER", "NAMES", "CONFIGS", "HINTS", "PATHS", "PATH_SUFFIXES",
    "REGISTRY_VIEW", "CMAKE_FIND_ROOT_PATH_BOTH", "ONLY_CMAKE_FIND_ROOT_PATH",
}
COMPONENT_KEYWORDS = {"REQUIRED", "COMPONENTS", "OPTIONAL_COMPONENTS"}
# Keywords of find_program, find_library and find_path.
SEARCH_KEYWORDS = {
    "NAMES", "NAMES_PER_DIR", "HINTS", "PATHS", "PATH_SUFFIXES", "DOC", "REQUIRED",
    "VALIDATOR", "ENV", "REGISTRY_VIEW", "CMAKE_FIND_ROOT_PATH_BOTH", "ONLY_CMAKE_FIND_ROOT_PATH",
}
MODULE_KEYWORDS = {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH"}


def is_keyword(word, keywords):
    return word in keywords or word.startswith("NO_")


@dataclass(frozen=True)
class Lookup:
    where: str       # file:line
    command: str     # the command that makes it: run, test, fuzz or help
    keys: tuple      # what it looks for, as the table names it; several are alternatives
    call: str        # the CMake call, for messages


# --- reading CMake ------------------------------------------------------------------------

TOKEN = re.compile(r"""
    (?P<bracket_comment>\#\[(?P<eq1>=*)\[.*?\](?P=eq1)\])
  | (?P<comment>\#[^\n]*)
  | (?P<bracket>\[(?P<eq2>=*)\[.*?\](?P=eq2)\])
  | (?P<quoted>"(?:\\.|[^"\\])*")
  | (?P<open>\()
  | (?P<close>\))
  | (?P<space>\s+)
  | (?P<word>(?:\\.|[^\s()\#"\\])+)
""", re.S | re.X)


def cmake_commands(text):
    """The file's commands as (name in lower case, arguments, line)."""
    name, line, args, depth = None, 0, [], 0
    pending = None  # a word at the top level that may be a command's name
    position = 0
    while position < len(text):
        match = TOKEN.match(text, position)
        if match is None:
            raise ValueError(f"line {text.count(chr(10), 0, position) + 1}: cannot read {text[position:position + 20]!r}")
        position = match.end()
        kind = match.lastgroup
        if kind in ("comment", "bracket_comment", "space"):
            continue
        if name is None:
            if kind == "open" and pending is not None:
                name, line, args, depth = pending[0].lower(), pending[1], [], 1
                pending = None
            elif kind == "word":
                pending = (match.group(), text.count("\n", 0, match.start()) + 1)
            continue
        if kind == "open":
            depth += 1
        elif kind == "close":
            depth -= 1
            if depth == 0:
                yield name, args, line
                name = None
        elif kind == "quoted":
            args.append(match.group()[1:-1])
        elif kind == "bracket":
            args.append(re.sub(r"^\[=*\[|\]=*\]$", "", match.group()))
        else:
            args.append(match.group())


def lookup_keys(name, args):
    """What a lookup call looks for, as table keys: (keys, alternatives) where every key
    of `keys` must be claimed, and `alternatives` are names of which one must be."""
    kind = LOOKUP_KINDS[name]
    if name == "find_package":
        keys, collecting = [f"package:{args[0]}"], False
        for word in args[1:]:
            if is_keyword(word, PACKAGE_KEYWORDS):
                collecting = word in COMPONENT_KEYWORDS
            elif collecting:
                keys.append(f"package:{args[0]}/{word}")
        return [(key,) for key in keys]
    if kind == "module":
        modules = [re.split(r"[<>=]", word)[0] for word in args[1:]
                   if not is_keyword(word, MODULE_KEYWORDS) and not re.match(r"[<>=\d]", word)]
        return [(f"module:{module}",) for module in modules]
    if "NAMES" in args:
        names = []
        for word in args[args.index("NAMES") + 1:]:
            if is_keyword(word, SEARCH_KEYWORDS):
                break
            names.append(word)
    else:
        names = args[1:2]
    return [tuple(f"{kind}:{name}" for name in names)]


def read_lookups(text, relative_path):
    """The lookups of one CMake file, and what it cannot read."""
    folder = relative_path.split("/")[0] if "/" in relative_path else ""
    commands = [FOLDER_COMMANDS.get(folder, "run")]  # one a nesting of if()
    lookups, problems = [], []
    for name, args, line in cmake_commands(text):
        where = f"{relative_path}:{line}"
        if name == "if":
            option = args[0] if len(args) == 1 else None
            commands.append(OPTION_COMMANDS.get(option, commands[-1]))
        elif name in ("elseif", "else"):
            option = args[0] if name == "elseif" and len(args) == 1 else None
            commands[-1] = OPTION_COMMANDS.get(option, commands[-2])
        elif name == "endif":
            commands.pop()
        elif name in LOOKUP_KINDS:
            call = f"{name}({' '.join(args)})"
            for keys in lookup_keys(name, args):
                if not keys or any("$" in key for key in keys):
                    problems.append(f"{where}: {call}: what it looks for must be written out, "
                                    "so that scripts/packages.txt can claim it")
                else:
                    lookups.append(Lookup(where, commands[-1], keys, call))
    return lookups, problems


def project_cmake_files(root):
    """Every CMakeLists.txt and *.cmake of the project, not of a build folder."""
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(name for name in subfolders
                               if name != ".git" and not name.startswith("build")
                               and not os.path.exists(os.path.join(folder, name, "CMakeCache.txt")))
        found += [Path(folder, name) for name in sorted(files)
                  if name == "CMakeLists.txt" or name.endswith(".cmake")]
    return found


def project_lookups(root):
    lookups, problems = [], []
    for path in project_cmake_files(root):
        found, unread = read_lookups(path.read_text(), path.relative_to(root).as_posix())
        lookups += found
        problems += unread
    return lookups, problems


# --- reading the table --------------------------------------------------------------------

@dataclass(frozen=True)
class Claim:
    package: str
    marks: frozenset
    line: int


def read_table(text):
    """The table's claims by key and its packages by name, and what is wrong in it."""
    claims, packages, problems = {}, {}, []
    for number, line in enumerate(text.splitlines(), 1):
        fields = line.split("#", 1)[0].split()
        if not fields:
            continue
        where = f"scripts/packages.txt:{number}"
        if len(fields) < 2:
            problems.append(f"{where}: {fields[0]} says nothing about who needs it")
            continue
        package, marks, keys = fields[0], frozenset(fields[1].split(",")), fields[2:]
        if marks - MARKS:
            problems.append(f"{where}: {package} is needed by {', '.join(sorted(marks - MARKS))}, "
                            f"which is none of {', '.join(sorted(MARKS))}")
        if package in packages:
            problems.append(f"{where}: {package} is listed twice")
        packages[package] = Claim(package, marks, number)
        for key in keys:
            if key.split(":", 1)[0] not in set(LOOKUP_KINDS.values()) or ":" not in key:
                problems.append(f"{where}: {key} is no lookup (kinds: {', '.join(sorted(set(LOOKUP_KINDS.values())))})")
            elif key in claims:
                problems.append(f"{where}: {key} is claimed by {claims[key].package} already")
            else:
                claims[key] = Claim(package, marks, number)
    return claims, packages, problems


def unclaimed(lookups, claims, owner_of=lambda key: None):
    """Lookups that no fitting package claims, and claims that no lookup makes."""
    problems = []
    for lookup in lookups:
        claimants = [claims[key] for key in lookup.keys if key in claims]
        fitting = FITTING_MARKS[lookup.command]
        if not claimants:
            owner = owner_of(lookup.keys[0])
            hint = f" (here {lookup.keys[0]} comes from {owner})" if owner else ""
            problems.append(f"{lookup.where}: {lookup.call} looks for {' or '.join(lookup.keys)}, "
                            f"which no package in scripts/packages.txt claims{hint}")
        elif not any(claim.marks & fitting for claim in claimants):
            claim = claimants[0]
            problems.append(f"{lookup.where}: {lookup.call} is made by `{lookup.command}`, but "
                            f"{claim.package} (scripts/packages.txt:{claim.line}) is needed by "
                            f"{','.join(sorted(claim.marks))}, not {' or '.join(sorted(fitting))}")
    looked_up = {key for lookup in lookups for key in lookup.keys}
    for key, claim in claims.items():
        if key not in looked_up:
            problems.append(f"scripts/packages.txt:{claim.line}: {claim.package} claims {key}, "
                            "which no CMake file looks for")
    return problems


# --- asking dpkg --------------------------------------------------------------------------

MULTIARCH = sysconfig.get_config_var("MULTIARCH") or ""
LIBRARY_FOLDERS = [f"/usr/lib/{MULTIARCH}", "/usr/lib", f"/lib/{MULTIARCH}", "/lib"]
HEADER_FOLDERS = ["/usr/include", f"/usr/include/{MULTIARCH}"]
PROGRAM_FOLDERS = os.environ.get("PATH", "").split(os.pathsep) + ["/usr/bin", "/bin", "/usr/sbin", "/sbin"]
CONFIG_FOLDERS = [f"/usr/lib/{MULTIARCH}/cmake", "/usr/lib/cmake", "/usr/share/cmake", "/usr/share"]


def candidate_files(key):
    """The files on this machine that a lookup would find, best first; none for a package
    that CMake's own Find module handles."""
    kind, name = key.split(":", 1)
    if kind == "module":
        if not shutil.which("pkg-config"):
            return []
        done = subprocess.run(["pkg-config", "--path", name], capture_output=True, text=True)
        return [done.stdout.strip()] if done.returncode == 0 else []
    if kind == "program":
        files = [os.path.join(folder, name) for folder in PROGRAM_FOLDERS if folder]
        return [file for file in files if os.path.isfile(file) and os.access(file, os.X_OK)]
    if kind == "library":
        files = [f"{folder}/lib{name}{suffix}" for folder in LIBRARY_FOLDERS for suffix in (".so", ".a")]
        return [file for file in files if os.path.exists(file)]
    if kind == "header":
        return [file for file in (f"{folder}/{name}" for folder in HEADER_FOLDERS) if os.path.exists(file)]
    package = name.replace("/", "")
    if glob.glob(f"/usr/share/cmake*/Modules/Find{name.split('/')[0]}.cmake"):
        return []
    files = [f"{folder}/{package}/{config}" for folder in CONFIG_FOLDERS
             for config in (f"{package}Config.cmake", f"{package.lower()}-config.cmake")]
    return [file for file in files if os.path.exists(file)]


def path_variants(path):
    """The names dpkg may know a file by: as found, as resolved, and with or without the
    /usr of a merged /usr."""
    variants = []
    for name in (path, os.path.realpath(path)):
        variants.append(name)
        if re.match(r"/usr/(s?bin|lib)", name):
            variants.append(name[4:])
        elif re.match(r"/(s?bin|lib)", name):
            variants.append("/usr" + name)
    return list(dict.fromkeys(variants))


def dpkg_owners(paths):
    """The packages that installed each path, for those dpkg knows."""
    if not paths:
        return {}
    done = subprocess.run(["dpkg-query", "-S", "--", *paths], capture_output=True, text=True)
    owners = {}
    for line in done.stdout.splitlines():
        if line.startswith("diversion "):
            continue
        packages, _, path = line.rpartition(": ")
        owners[path] = {package.split(":")[0] for package in packages.split(", ")}
    return owners


def dependencies(package):
    done = subprocess.run(["dpkg-query", "-W", "-f=${Depends}, ${Pre-Depends}", package],
                          capture_output=True, text=True)
    return {re.split(r"[\s:(]", name.strip())[0] for name in re.split(r"[,|]", done.stdout) if name.strip()}


def file_owner(candidates, owners):
    """The first candidate file dpkg knows, with its packages."""
    for candidate in candidates:
        for variant in path_variants(candidate):
            if variant in owners:
                return candidate, owners[variant]
    return None, set()


def wrong_owners(lookups, claims):
    """Claimed lookups whose file, found here, comes from no package the claim brings."""
    keys = sorted({key for lookup in lookups for key in lookup.keys if key in claims})
    candidates = {key: candidate_files(key) for key in keys}
    owners = dpkg_owners([variant for files in candidates.values() for file in files for variant in path_variants(file)])
    problems = []
    for key in keys:
        file, packages = file_owner(candidates[key], owners)
        claimed = claims[key].package
        if file and claimed not in packages and not packages & dependencies(claimed):
            problems.append(f"scripts/packages.txt:{claims[key].line}: {key} is {file} here, which "
                            f"{', '.join(sorted(packages))} installed, not {claimed}")
    return problems


def owner_here(key):
    """Which package brings what a lookup looks for on this machine, for a hint."""
    if not shutil.which("dpkg-query"):
        return None
    candidates = candidate_files(key)
    owners = dpkg_owners([variant for file in candidates for variant in path_variants(file)])
    return ", ".join(sorted(file_owner(candidates, owners)[1])) or None


# --- tests --------------------------------------------------------------------------------

class ReadingCMake(unittest.TestCase):
    CASES = [
        ("components over lines, with a comment and a version",
         "find_package(Qt6 6.4 REQUIRED # the window\n  COMPONENTS Widgets\n  Gui)\n",
         "ui/CMakeLists.txt", [("run", ("package:Qt6",)), ("run", ("package:Qt6/Widgets",)),
                               ("run", ("package:Qt6/Gui",))]),
        ("components after REQUIRED, optional ones, and search keywords between",
         "find_package(Foo REQUIRED Bar CONFIG OPTIONAL_COMPONENTS Baz NO_MODULE)",
         "x/CMakeLists.txt", [("run", ("package:Foo",)), ("run", ("package:Foo/Bar",)),
                              ("run", ("package:Foo/Baz",))]),
        ("modules with keywords and versions, upper case",
         "PKG_CHECK_MODULES(A REQUIRED IMPORTED_TARGET GLOBAL a>=1.2 \"b\")",
         "engine/CMakeLists.txt", [("run", ("module:a",)), ("run", ("module:b",))]),
        ("a program in its short form, with paths",
         "find_program(PY python3 PATHS /usr/bin NO_DEFAULT_PATH)",
         "tests/CMakeLists.txt", [("test", ("program:python3",))]),
        ("a program or library under several names: one of them is enough",
         "find_library(Z NAMES z zlib HINTS /opt REQUIRED)",
         "bench/CMakeLists.txt", [("test", ("library:z", "library:zlib"))]),
        ("a header",
         "find_path(U_DIR uemf.h REQUIRED)",
         "fuzz/CMakeLists.txt", [("fuzz", ("header:uemf.h",))]),
        ("an option's block, its else, and after it",
         "if(TESSELLARY_BUILD_HELP_FILE)\n find_program(C chmcmd)\nelse()\n find_program(D gzip)\nendif()\n"
         "find_program(E gm)",
         "resources/CMakeLists.txt", [("help", ("program:chmcmd",)), ("run", ("program:gzip",)),
                                      ("run", ("program:gm",))]),
        ("other conditions keep the folder's command; commented and bracketed text is no call",
         "if(NOT WIN32 AND (A OR B))\n find_package(GTest)\nendif()\n#[[ find_package(Old) ]]\n"
         "message([[find_package(Text)]])\n# find_program(X x)",
         "tests/imageio/CMakeLists.txt", [("test", ("package:GTest",))]),
    ]

    def test_lookups_are_read_as_cmake_reads_them(self):
        for title, text, path, expected in self.CASES:
            with self.subTest(title):
                lookups, problems = read_lookups(text, path)
                self.assertEqual(problems, [])
                self.assertEqual([(lookup.command, lookup.keys) for lookup in lookups], expected)

    def test_a_name_from_a_variable_cannot_be_claimed(self):
        for text in ("find_package(${name})", "pkg_check_modules(X ${MODULES})", "find_program(X NAMES ${P})"):
            with self.subTest(text):
                lookups, problems = read_lookups(text, "CMakeLists.txt")
                self.assertEqual(lookups, [])
                self.assertEqual(len(problems), 1)
                self.assertIn("must be written out", problems[0])

    def test_where_names_the_file_and_line(self):
        lookups, _ = read_lookups("# one\n\nfind_program(GZIP\n gzip)\n", "packaging/CMakeLists.txt")
        self.assertEqual(lookups[0].where, "packaging/CMakeLists.txt:3")


class HoldingToTheTable(unittest.TestCase):
    TABLE = """# a comment
pkg-config   run        package:PkgConfig
libfoo-dev   run        module:foo   # trailing comment
libgtest-dev test       package:GTest
fp-utils     help       program:chmcmd
python3      test,fuzz  program:python3
"""

    def lookup(self, command, *keys):
        return Lookup("CMakeLists.txt:1", command, keys, "call()")

    def problems(self, *lookups):
        claims, _, problems = read_table(self.TABLE)
        self.assertEqual(problems, [])
        return unclaimed(list(lookups), claims)

    def test_every_claim_looked_up_by_a_fitting_command(self):
        self.assertEqual(self.problems(self.lookup("run", "package:PkgConfig"), self.lookup("test", "module:foo"),
                                       self.lookup("test", "package:GTest"), self.lookup("help", "program:chmcmd"),
                                       self.lookup("fuzz", "program:python3", "program:python")), [])

    def test_what_is_wrong_is_named(self):
        everything = [self.lookup("run", "package:PkgConfig"), self.lookup("run", "module:foo"),
                      self.lookup("test", "package:GTest"), self.lookup("help", "program:chmcmd"),
                      self.lookup("test", "program:python3")]
        cases = [
            ("a lookup nobody claims", everything + [self.lookup("test", "module:fontconfig")], "no package"),
            ("a test package for the programs' build", everything + [self.lookup("run", "package:GTest")],
             "made by `run`"),
            ("the help-file compiler for anything but the help file",
             everything + [self.lookup("run", "program:chmcmd")], "made by `run`"),
            ("a claim nobody looks up", everything[1:], "which no CMake file looks for"),
        ]
        for title, lookups, message in cases:
            with self.subTest(title):
                problems = self.problems(*lookups)
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(message, problems[0])

    def test_a_faulty_table_is_told(self):
        cases = [
            ("who needs it is missing", "libfoo-dev\n", "says nothing"),
            ("an unknown command", "libfoo-dev install module:foo\n", "none of"),
            ("a package twice", "a run\na test\n", "listed twice"),
            ("an unknown kind of lookup", "a run macro:foo\n", "is no lookup"),
            ("a lookup claimed twice", "a run module:foo\nb run module:foo\n", "claimed by a already"),
        ]
        for title, text, message in cases:
            with self.subTest(title):
                problems = read_table(text)[2]
                self.assertEqual(len(problems), 1, problems)
                self.assertIn(message, problems[0])


class ProjectTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lookups, cls.unread = project_lookups(ROOT)
        cls.claims, _, cls.table_problems = read_table(TABLE.read_text())

    def test_every_cmake_file_is_read_and_the_table_is_well_formed(self):
        self.assertGreater(len(self.lookups), 20, "the CMake files were not found")
        self.assertEqual(self.unread + self.table_problems, [])

    def test_every_lookup_is_claimed_by_a_package_its_command_installs(self):
        problems = unclaimed(self.lookups, self.claims, owner_here)
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    @unittest.skipUnless(shutil.which("dpkg-query"), "no dpkg on this machine")
    def test_the_claimed_packages_bring_the_files_found_here(self):
        problems = wrong_owners(self.lookups, self.claims)
        self.assertEqual(problems, [], "\n" + "\n".join(problems))


if __name__ == "__main__":
    unittest.main(verbosity=2)
