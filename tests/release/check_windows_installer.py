#!/usr/bin/env python3
"""Checks the Inno Setup script against the Windows workflow that compiles it, as far as Linux
allows (there is no Inno Setup compiler here):

- every value the script requires (#ifndef ... #error) or reads ({#Name}) is passed by the
  workflow's ISCC call (/DName=...) or defined in the script, and the workflow passes nothing
  the script never reads (a misspelt name would silently fall back);
- each artefact the script takes from the build is one the workflow's build step knows
  ($ARTEFACTS/...), and each file it takes from the repository exists;
- it installs exactly the formats the table of formats (cmake/PluginFormats.cmake) ships on
  Windows, each to the table's folder (the VST3 to Common Files\\VST3, where hosts look);
- the workflow checks every one of them for the C++ runtime's DLLs and puts it in its zip;
- components named by files and icons are declared;
- a script with non-ASCII text starts with a UTF-8 byte order mark, without which the compiler
  reads it as ANSI and the installer shows mangled accents.

    check_windows_installer.py REPOSITORY_ROOT
"""
import pathlib
import re
import sys

import yaml

import plugin_formats

ISS = "packaging/windows/Grundvik.iss"
WORKFLOW = ".github/workflows/windows.yml"


def sections(text):
    current, result = None, {}
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped or stripped.startswith((";", "#")):
            continue
        header = re.fullmatch(r"\[(\w+)\]", stripped)
        if header:
            current = header.group(1)
            result.setdefault(current, [])
        elif current:
            result[current].append(stripped)
    return result


def parameters(entry):
    """Name: "x"; Source: "y"; Flags: a b  ->  {"Name": "x", "Source": "y", "Flags": "a b"}"""
    fields = {}
    for part in re.findall(r'(\w+):\s*("(?:[^"]|"")*"|[^;]*)', entry):
        key, value = part
        fields[key] = value.strip().strip('"')
    return fields


def iscc_call(root):
    workflow = yaml.safe_load((root / WORKFLOW).read_text(encoding="utf-8"))
    for job in workflow["jobs"].values():
        for step in job.get("steps", []):
            if pathlib.PurePath(ISS).name in step.get("run", ""):
                return step["run"], "\n".join(s.get("run", "") for s in job["steps"])
    return None, None


def workflow_steps(root):
    workflow = yaml.safe_load((root / WORKFLOW).read_text(encoding="utf-8"))
    return [step.get("run", "") for job in workflow["jobs"].values() for step in job.get("steps", [])]


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    raw = (root / ISS).read_bytes()
    text = raw.decode("utf-8-sig")
    findings = []

    def expect(condition, message):
        if not condition:
            findings.append(message)

    expect(raw.startswith(b"\xef\xbb\xbf") or text.isascii(), "non-ASCII text without a UTF-8 byte order mark")

    required = set(re.findall(r"#ifndef (\w+)\s*\n\s*#error", text))
    defined = set(re.findall(r"#define (\w+)", text))
    used = set(re.findall(r"\{#(\w+)\}", text))
    call, job_script = iscc_call(root)
    if call is None:
        print(f"check_windows_installer: {WORKFLOW} never compiles {ISS}")
        return 1
    passed = set(re.findall(r"/D(\w+)=", call))
    expect(required <= passed, f"required but not passed by the workflow: {sorted(required - passed)}")
    expect(used <= passed | defined, f"read but neither passed nor defined: {sorted(used - passed - defined)}")
    expect(passed <= used | required, f"passed by the workflow but never read: {sorted(passed - used - required)}")

    parts = sections(text)
    components = {parameters(e).get("Name") for e in parts.get("Components", [])}
    script_folder = (root / ISS).parent
    installed = {}
    for section in ("Files", "Icons"):
        for entry in parts.get(section, []):
            fields = parameters(entry)
            for component in fields.get("Components", "").split():
                expect(component in components, f"[{section}] names undeclared component {component}")
            source = fields.get("Source")
            if source is None:
                continue
            artefact = re.match(r"\{#ArtefactsDir\}\\(.+?)(\\\*)?$", source)
            if artefact:
                path = artefact.group(1).replace("\\", "/")
                expect(f"$ARTEFACTS/{path}" in job_script, f"takes {path} from the build, which the workflow never names")
                installed.setdefault(path, []).append(fields.get("DestDir", ""))
            elif not source.startswith("{"):
                expect((script_folder / source.replace("\\", "/")).exists(), f"source {source} does not exist")

    licence = re.search(r"^LicenseFile=(.+)$", text, re.M)
    expect(licence is not None and (script_folder / licence.group(1).strip().replace("\\", "/")).exists(),
           "the licence file is missing")
    formats = plugin_formats.shipped_on(root, "Windows")
    expected = {f["WINDOWS_ARTEFACT"]: [f["WINDOWS_FOLDER"]] for f in formats}
    expect(installed == expected, f"installs {installed} from the build, the table of formats ships {expected}")

    # The workflow's steps that list the products by hand.
    for marker, what in (("dumpbin", "checks for the C++ runtime's DLLs"), ("7z a", "zips")):
        step = next((script for script in workflow_steps(root) if marker in script), None)
        if step is None:
            findings.append(f"{WORKFLOW}: no step runs {marker}")
            continue
        for entry in formats:
            expect(f"$ARTEFACTS/{entry['WINDOWS_ARTEFACT']}" in step, f"{WORKFLOW} never {what} {entry['FORMAT']}")

    for finding in findings:
        print(f"check_windows_installer: {finding}")
    if findings:
        return 1
    print(f"check_windows_installer: {ISS} agrees with {WORKFLOW} ({sorted(passed)} passed)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
