#!/usr/bin/env bash
# arara's rule for kolvane: a YAML document of arara's form whose identifier is its file name,
# whose command starts `kolvane build` on the document, and whose every flag is an option that
# `kolvane build` takes. Usage: rule_test.sh KOLVANE RULE.yaml
set -uo pipefail
kolvane=$1 rule=$2
help=$("$kolvane" build --help) || { echo "kolvane build --help failed"; exit 1; }
HELP=$help python3 - "$rule" <<'PYTHON'
import os, re, sys
import yaml

path = sys.argv[1]
text = open(path, encoding="utf-8").read()
faults = []
if not text.startswith("!config\n"):
    faults.append("the rule does not begin with arara's !config tag")
rule = yaml.safe_load(text.split("\n", 1)[1])
name = os.path.splitext(os.path.basename(path))[0]
if rule.get("identifier") != name:
    faults.append(f"identifier {rule.get('identifier')!r} is not the file's name {name!r}")
for key in ("name", "authors", "commands", "arguments"):
    if not rule.get(key):
        faults.append(f"no {key}")
command = " ".join(c["command"] for c in rule.get("commands", []))
if not re.search(r"getCommand\('kolvane', 'build',", command):
    faults.append("the command does not start kolvane build")
if "reference.getName()" not in command:
    faults.append("the command does not name the document")
known = set(re.findall(r"--[a-z][a-z-]*", os.environ["HELP"]))
for argument in rule.get("arguments", []):
    identifier = argument.get("identifier", "")
    if not re.search(r"\b" + re.escape(identifier) + r"\b", command):
        faults.append(f"argument {identifier} is not passed to the command")
    for option in re.findall(r"--[a-z][a-z-]*", argument.get("flag", "")):
        if option not in known:
            faults.append(f"argument {identifier}: kolvane build takes no {option}")
for fault in faults:
    print("FAIL:", fault)
print(f"{len(rule.get('arguments', []))} arguments, {len(faults)} faults")
sys.exit(1 if faults else 0)
PYTHON
