#!/usr/bin/env python3
"""controls_documented.py README MANUAL METAINFO: the manual page's KEYS section names, in bold,
every key of the README's key table and every control of its game-controller sentence, and the
AppStream metainfo lists each kind of control the game answers to. Says what is missing."""
import re
import sys
import xml.etree.ElementTree as ET

# The ways to play that the README describes; the metainfo must claim each.
CONTROL_KINDS = ["pointing", "touch", "keyboard", "gamepad"]
# What the README's game-controller sentence names.
CONTROLLER = ["d-pad", "left stick", "A", "B"]


def readme_keys(text):
    """The keys of the table headed "| key | does |", one per name in its first column."""
    lines = text.splitlines()
    try:
        start = next(i for i, l in enumerate(lines) if re.match(r"^\|\s*key\s*\|\s*does\s*\|", l))
    except StopIteration:
        return None
    keys = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        first = line.split("|")[1]
        for name in first.split(","):
            name = name.replace("`", "").replace("*", "").strip()
            if name:
                keys.append(name)
    return keys


def readme_controller(text):
    """The README's sentence on the game controller, with its line breaks undone."""
    m = re.search(r"A game controller works as the keys:(.*?)\.\s", text, re.S)
    return " ".join(m.group(1).split()) if m else None


def roff_args(rest):
    """A macro line's arguments, with roff's double quotes."""
    args, cur, quoted, had = [], "", False, False
    for ch in rest:
        if ch == '"':
            quoted = not quoted
            had = True
        elif ch == " " and not quoted:
            if cur or had:
                args.append(cur)
            cur, had = "", False
        else:
            cur += ch
    if cur or had:
        args.append(cur)
    return args


def plain(s):
    s = s.replace("\\-", "-").replace("\\(em", "-").replace("\\e", "\\")
    return re.sub(r"\\f[BIRP]", "", s).strip()


def manual_keys_section(text):
    m = re.search(r"^\.SH\s+\"?KEYS\"?\s*$(.*?)(?=^\.SH\s|\Z)", text, re.S | re.M)
    return m.group(1) if m else None


def bold_terms(section):
    """Everything the section sets in bold: .B, the bold halves of .BR/.BI/.RB/.IB, \\fB...\\fR."""
    terms = set()
    for line in section.splitlines():
        for inline in re.findall(r"\\fB(.*?)\\f[RIP]", line):
            terms.add(plain(inline))
        m = re.match(r"^\.(B|BR|BI|RB|IB)\s+(.*)$", line)
        if not m:
            continue
        macro, args = m.group(1), roff_args(m.group(2))
        if macro == "B":
            terms.add(plain(" ".join(args)))
            continue
        first_bold = macro in ("BR", "BI")
        for i, a in enumerate(args):
            if (i % 2 == 0) == first_bold:
                terms.add(plain(a))
    return terms


def main(readme_path, manual_path, metainfo_path):
    problems = []
    readme = open(readme_path, encoding="utf-8").read()
    manual = open(manual_path, encoding="utf-8").read()

    keys = readme_keys(readme)
    if not keys:
        problems.append(f"{readme_path}: no key table (a table headed '| key | does |')")
        keys = []
    controller = readme_controller(readme)
    if controller is None:
        problems.append(f"{readme_path}: no sentence 'A game controller works as the keys: ...'")
    else:
        for c in CONTROLLER:
            if not re.search(r"(^|[^\w-])" + re.escape(c) + r"([^\w-]|$)", controller):
                problems.append(f"{readme_path}: the game-controller sentence does not name {c!r}")

    section = manual_keys_section(manual)
    if section is None:
        problems.append(f"{manual_path}: no KEYS section (.SH KEYS)")
    else:
        bold = bold_terms(section)
        for k in keys:
            if k not in bold:
                problems.append(f"{manual_path}: the KEYS section does not name the README's key {k!r} in bold")
        for c in CONTROLLER:
            if c not in bold:
                problems.append(f"{manual_path}: the KEYS section does not name the controller's {c!r} in bold")

    try:
        root = ET.parse(metainfo_path).getroot()
    except ET.ParseError as e:
        problems.append(f"{metainfo_path}: not XML: {e}")
    else:
        listed = {c.text.strip() for tag in ("recommends", "supports")
                  for parent in root.findall(tag) for c in parent.findall("control") if c.text}
        for kind in CONTROL_KINDS:
            if kind not in listed:
                problems.append(f"{metainfo_path}: no <control>{kind}</control> in <recommends> or <supports>")

    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"the manual page names {len(keys)} keys and {len(CONTROLLER)} controller controls; "
          f"the metainfo lists {', '.join(CONTROL_KINDS)}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print("usage: controls_documented.py README MANUAL METAINFO", file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
