#!/usr/bin/env python3
"""Checks a package definition file as a deployment tool imports one.

    check-pdf.py [--list] FILE [DIST_DIR]

Written from the published description of the file, not from the release
kit: "Package definition files" (Configuration Manager documentation,
https://learn.microsoft.com/mem/configmgr/apps/deploy-use/package-definition-files)
and "About the Package Definition File Format" (Configuration Manager 2007,
https://learn.microsoft.com/previous-versions/system-center/configuration-manager-2007/bb632631(v=technet.10)).

The file is .ini text: [section] lines, key=value lines, ; comments and
blank lines. This reader also holds it to what the kit promises of it:
plain printable ASCII in lines that each end in CR LF. It checks
- [PDF] with its Version, and [Package Definition] with Name, Publisher,
  Language and Programs;
- a section for each program Programs names, with its Name (unique among
  the programs) and CommandLine, and no section that nothing names;
- the lengths the description gives, the values of the keys that take one
  of a few, the forms of the disk space and run time, and the settings a
  deployment tool would override (UserInputRequired=True or
  AdminRightsRequired=False when no user need be logged on, and the like);
- no key the description does not name (a misspelt key is otherwise
  silently ignored), and no section or key given twice;
- with DIST_DIR, that each command line's program and each icon is a file
  there, its name compared without regard to case, as Windows compares.

Prints one line per problem and exits 1 when there is any. Otherwise exits
0, and with --list prints each setting as "section|key=value", sections and
keys as the file spells them, in the file's order.
"""
import os
import re
import sys

# The package's entries: name -> longest value (None: no limit given).
PACKAGE_KEYS = {
    "Name": 50,
    "Version": 32,
    "Icon": None,
    "Publisher": 32,
    "Language": 32,
    "Comment": 127,
    "ContainsNoFiles": None,
    "Programs": None,
    "MIFFileName": 50,
    "MIFName": 50,
    "MIFVersion": 32,
    "MIFPublisher": 32,
}
PACKAGE_REQUIRED = ["Name", "Publisher", "Language", "Programs"]

# A program's entries, likewise. The per-platform version ranges
# ("<platform> MinVersion<N>") are matched apart.
PROGRAM_KEYS = {
    "Name": 50,
    "Icon": None,
    "Comment": 127,
    "CommandLine": 127,
    "StartIn": 127,
    "Run": None,
    "AfterRunning": None,
    "EstimatedDiskSpace": None,
    "EstimatedRunTime": None,
    "SupportedClients": None,
    "AdditionalProgramRequirements": 127,
    "CanRunWhen": None,
    "UserInputRequired": None,
    "AdminRightsRequired": None,
    "UseInstallAccount": None,
    "DriveLetterConnection": None,
    "SpecifyDrive": None,
    "ReconnectDriveAtLogon": None,
    "DependentProgram": None,
    "Assignment": None,
    "Disabled": None,
}
PROGRAM_REQUIRED = ["Name", "CommandLine"]

BOOLEAN = ["True", "False"]
# The entries that take one of a few values, as the description spells them.
CHOICES = {
    "ContainsNoFiles": BOOLEAN,
    "Run": ["Minimized", "Maximized", "Hidden"],
    "AfterRunning": ["SMSRestart", "ProgramRestart", "SMSLogoff"],
    "CanRunWhen": ["UserLoggedOn", "NoUserLoggedOn", "AnyUserStatus"],
    "UserInputRequired": BOOLEAN,
    "AdminRightsRequired": BOOLEAN,
    "UseInstallAccount": BOOLEAN,
    "DriveLetterConnection": BOOLEAN,
    "ReconnectDriveAtLogon": BOOLEAN,
    "Assignment": ["FirstUser", "EveryUser"],
    "Disabled": BOOLEAN,
}

VERSION_RANGE = re.compile(r"^(.+) (Min|Max)Version([0-9]+)$", re.IGNORECASE)


class Section:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.entries = []  # (key, value) in the file's order
        self.by_key = {}  # key in lower case -> value

    def get(self, key):
        return self.by_key.get(key.lower())


def read_sections(data, problems):
    """The sections of the file, in order; problems of its text and form."""
    if not data:
        problems.append("the file is empty")
        return []
    for offset, byte in enumerate(data):
        if byte not in (13, 10) and not 32 <= byte <= 126:
            problems.append("byte %d (0x%02x) is not printable ASCII" % (offset, byte))
            break
    if re.search(rb"(?<!\r)\n", data) or re.search(rb"\r(?!\n)", data):
        problems.append("a line does not end in CR LF")
    elif not data.endswith(b"\r\n"):
        problems.append("the last line does not end in CR LF")
    text = data.decode("ascii", errors="replace").replace("\r\n", "\n").replace("\r", "\n")
    sections = []
    seen = {}
    current = None
    for number, raw in enumerate(text.split("\n"), start=1):
        line = raw.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("["):
            if not line.endswith("]") or "]" in line[1:-1] or not line[1:-1].strip():
                problems.append("line %d: not a section name: %s" % (number, line))
                current = None
                continue
            name = line[1:-1].strip()
            if name.lower() in seen:
                problems.append("line %d: section [%s] again (first on line %d)"
                                % (number, name, seen[name.lower()].line))
            current = Section(name, number)
            seen.setdefault(name.lower(), current)
            sections.append(current)
            continue
        if "=" not in line:
            problems.append("line %d: neither a section, a key=value nor a comment: %s"
                            % (number, line))
            continue
        key, value = line.split("=", 1)
        key = key.strip()
        value = value.strip()
        if not key:
            problems.append("line %d: a value with no key: %s" % (number, line))
        elif current is None:
            problems.append("line %d: %s outside any section" % (number, key))
        elif key.lower() in current.by_key:
            problems.append("line %d: [%s] %s given again" % (number, current.name, key))
        else:
            current.entries.append((key, value))
            current.by_key[key.lower()] = value
    return sections


def check_entries(section, known, required, problems):
    """Known keys, required ones present and not empty, lengths, choices."""
    known_lower = {key.lower(): key for key in known}
    for key, value in section.entries:
        name = known_lower.get(key.lower())
        if name is None:
            if known is PROGRAM_KEYS and VERSION_RANGE.match(key):
                continue
            problems.append("[%s] %s: no such entry" % (section.name, key))
            continue
        limit = known[name]
        if limit is not None and len(value) > limit:
            problems.append("[%s] %s: %d characters, more than %d"
                            % (section.name, key, len(value), limit))
        if name in CHOICES and value not in CHOICES[name]:
            problems.append("[%s] %s=%s: not one of %s"
                            % (section.name, key, value, ", ".join(CHOICES[name])))
    for key in required:
        if not section.get(key):
            problems.append("[%s] %s: missing or empty" % (section.name, key))


def find_file(directory, name):
    """NAME in DIRECTORY, compared without regard to case; None if absent."""
    for entry in os.listdir(directory):
        if entry.lower() == name.lower() and os.path.isfile(os.path.join(directory, entry)):
            return entry
    return None


def command_program(command):
    """The program a command line starts: its first word, or quoted words."""
    command = command.lstrip()
    if command.startswith('"'):
        end = command.find('"', 1)
        return command[1:end] if end > 0 else command[1:]
    return command.split()[0] if command.split() else ""


def check_program(section, dist, problems):
    where = "[%s]" % section.name
    check_entries(section, PROGRAM_KEYS, PROGRAM_REQUIRED, problems)

    disk = section.get("EstimatedDiskSpace")
    if disk is not None and disk != "Unknown" and not re.fullmatch(r"[0-9]+(KB|MB|GB)", disk):
        problems.append("%s EstimatedDiskSpace=%s: not Unknown nor a whole number and its unit"
                        " (KB, MB or GB)" % (where, disk))
    run_time = section.get("EstimatedRunTime")
    if run_time is not None and run_time != "Unknown" and not re.fullmatch(r"0*[1-9][0-9]*", run_time):
        problems.append("%s EstimatedRunTime=%s: not Unknown nor a whole number of minutes"
                        " above zero" % (where, run_time))
    drive = section.get("SpecifyDrive")
    if drive is not None and not re.fullmatch(r"[A-Za-z]:?", drive):
        problems.append("%s SpecifyDrive=%s: not a drive letter" % (where, drive))

    # What a deployment tool sets whatever the file says: with no user
    # logged on there is none to ask and no user's rights to run with.
    when = section.get("CanRunWhen") or "UserLoggedOn"
    if when != "UserLoggedOn":
        for key, taken in (("UserInputRequired", "False"), ("AdminRightsRequired", "True"),
                           ("Assignment", "FirstUser")):
            value = section.get(key)
            if value is not None and value != taken:
                problems.append("%s %s=%s: with CanRunWhen=%s it is taken as %s"
                                % (where, key, value, when, taken))
    elif section.get("UseInstallAccount") == "True":
        problems.append("%s UseInstallAccount=True: with CanRunWhen=UserLoggedOn it is taken as False"
                        % where)

    platforms = [p.strip() for p in (section.get("SupportedClients") or "").split(",")]
    if section.get("SupportedClients") is not None and not all(platforms):
        problems.append("%s SupportedClients: an empty platform name" % where)
    ranges = {}
    for key, value in section.entries:
        match = VERSION_RANGE.match(key)
        if not match:
            continue
        platform, end, number = match.group(1).strip(), match.group(2).lower(), match.group(3)
        if platform.lower() not in [p.lower() for p in platforms]:
            problems.append("%s %s: %s is not in SupportedClients" % (where, key, platform))
        if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", value):
            problems.append("%s %s=%s: not a version number" % (where, key, value))
        ranges.setdefault((platform.lower(), number), set()).add(end)
    for (platform, number), ends in sorted(ranges.items()):
        if ends != {"min", "max"}:
            problems.append("%s %s range %s: a MinVersion without its MaxVersion, or the reverse"
                            % (where, platform, number))

    command = section.get("CommandLine") or ""
    program = command_program(command)
    if program and (re.match(r"[A-Za-z]:", program) or program[0] in "\\/"):
        problems.append("%s CommandLine: %s is not relative to the package's folder"
                        % (where, program))
    elif program and dist is not None and find_file(dist, program) is None:
        problems.append("%s CommandLine: %s is not in %s" % (where, program, dist))
    icon = section.get("Icon")
    if icon and dist is not None and find_file(dist, icon) is None:
        problems.append("%s Icon: %s is not in %s" % (where, icon, dist))


def check(data, dist):
    problems = []
    sections = read_sections(data, problems)
    by_name = {}
    for section in sections:
        by_name.setdefault(section.name.lower(), section)

    pdf = by_name.get("pdf")
    if pdf is None:
        problems.append("no [PDF] section")
    else:
        check_entries(pdf, {"Version": None}, ["Version"], problems)
        version = pdf.get("Version")
        if version and not re.fullmatch(r"[0-9]+(\.[0-9]+)*", version):
            problems.append("[PDF] Version=%s: not a version number" % version)

    package = by_name.get("package definition")
    names = []
    if package is None:
        problems.append("no [Package Definition] section")
    else:
        check_entries(package, PACKAGE_KEYS, PACKAGE_REQUIRED, problems)
        if package.get("Programs"):
            names = [name.strip() for name in package.get("Programs").split(",")]
            if not all(names):
                problems.append("[Package Definition] Programs: an empty program name")
            names = [name for name in names if name]
        icon = package.get("Icon")
        if icon and dist is not None and find_file(dist, icon) is None:
            problems.append("[Package Definition] Icon: %s is not in %s" % (icon, dist))

    programs = []
    for name in names:
        section = by_name.get(name.lower())
        if section is None or section in (pdf, package):
            problems.append("Programs names %s, which has no section" % name)
        elif section in programs:
            problems.append("Programs names %s twice" % name)
        else:
            programs.append(section)
    for section in sections:
        if section not in programs and section not in (pdf, package):
            problems.append("[%s]: a section that Programs does not name" % section.name)

    seen_names = {}
    for section in programs:
        check_program(section, dist, problems)
        name = section.get("Name")
        if name:
            if name.lower() in seen_names:
                problems.append("[%s] Name=%s: the name of [%s] too"
                                % (section.name, name, seen_names[name.lower()]))
            seen_names.setdefault(name.lower(), section.name)
    for section in programs:
        dependent = section.get("DependentProgram")
        if dependent and (dependent.lower() not in seen_names
                          or dependent.lower() == (section.get("Name") or "").lower()):
            problems.append("[%s] DependentProgram=%s: no other program of that name"
                            % (section.name, dependent))
    return problems, sections


def main(arguments):
    listing = arguments[:1] == ["--list"]
    if listing:
        arguments = arguments[1:]
    if len(arguments) not in (1, 2):
        print("usage: check-pdf.py [--list] FILE [DIST_DIR]", file=sys.stderr)
        return 2
    with open(arguments[0], "rb") as stream:
        data = stream.read()
    dist = arguments[1] if len(arguments) == 2 else None
    problems, sections = check(data, dist)
    for problem in problems:
        print("%s: %s" % (arguments[0], problem))
    if problems:
        return 1
    if listing:
        for section in sections:
            for key, value in section.entries:
                print("%s|%s=%s" % (section.name, key, value))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
