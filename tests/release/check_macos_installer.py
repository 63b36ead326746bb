#!/usr/bin/env python3
"""Runs scripts/release/macos-package.sh and macos-sign.sh on Linux, with stand-ins for Apple's
pkgbuild, productbuild, ditto and codesign that record what they are given, and checks the
installer and the signatures they make against the table of formats (cmake/PluginFormats.cmake):

- each bundle the table ships on macOS is packaged, once, with a component description that
  parses, keeps it from being relocated and names the bundle that is really in the package's
  root, under the table's package name;
- each bundle goes to the table's folder, where hosts and the Finder look for it;
- the distribution is well-formed XML whose package references are exactly the packages built,
  with the version given and the oldest macOS the build targets (CMAKE_OSX_DEPLOYMENT_TARGET),
  and a choice for each;
- the product archive is signed exactly when an installer identity is given;
- a missing bundle stops the script;
- every bundle is signed with the hardened runtime and a time stamp, with the entitlements the
  table names, and its signature verified;
- the macOS workflow builds every format's target, checks both slices of every bundle and puts
  every bundle in its zip.

The XML and property-list files in packaging/macos are checked with xmllint and plistlib too.

    check_macos_installer.py REPOSITORY_ROOT
"""
import json
import os
import pathlib
import plistlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import yaml

import plugin_formats

VERSION = "1.2.3"
WORKFLOW = ".github/workflows/macos.yml"

# Each stand-in appends one JSON line to $STUB_LOG: its arguments and, since the script removes
# its work folder when it ends, the inputs it was pointed at as they were then.
STUB = r'''import json, os, pathlib, shutil, sys
name, args = pathlib.Path(sys.argv[0]).name, sys.argv[1:]
record = {"tool": name, "args": args}
def value(option):
    return args[args.index(option) + 1] if option in args else None
def listing(folder):
    folder = pathlib.Path(folder)
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*")) if folder.is_dir() else None
if name == "ditto":
    shutil.copytree(args[-2], args[-1], symlinks=True)
elif name == "pkgbuild":
    record["component_plist"] = pathlib.Path(value("--component-plist")).read_text()
    record["root_listing"] = listing(value("--root"))
    pathlib.Path(args[-1]).write_text("package")
elif name == "codesign":
    record["entitlements"] = value("--entitlements")
elif name == "productbuild":
    record["distribution"] = pathlib.Path(value("--distribution")).read_text()
    record["packages"] = listing(value("--package-path"))
    record["resources"] = listing(value("--resources"))
    pathlib.Path(args[-1]).write_text("product")
with open(os.environ["STUB_LOG"], "a") as log:
    log.write(json.dumps(record) + "\n")
'''


class Findings:
    def __init__(self):
        self.items = []

    def expect(self, condition, message):
        if not condition:
            self.items.append(message)
        return condition


def deployment_target(root):
    match = re.search(r'set\(CMAKE_OSX_DEPLOYMENT_TARGET "([\d.]+)"', (root / "CMakeLists.txt").read_text())
    return match.group(1)


def make_bundles(artefacts, formats, skip=None):
    for entry in formats:
        bundle = artefacts / entry["MACOS_ARTEFACT"]
        if bundle.name == skip:
            continue
        path = bundle / "Contents" / "MacOS" / "Grundvik"
        path.parent.mkdir(parents=True)
        path.write_bytes(b"\xcf\xfa\xed\xfe")
        (bundle / "Contents" / "Info.plist").write_text("<plist/>")


def run_release_script(root, work, formats, script, arguments, installer_identity=None, skip=None):
    stubs = work / "stubs"
    stubs.mkdir()
    for tool in ("pkgbuild", "productbuild", "ditto", "codesign"):
        (stubs / tool).write_text(f"#!{sys.executable}\n" + STUB)
        (stubs / tool).chmod(0o755)
    artefacts = work / "artefacts"
    make_bundles(artefacts, formats, skip)
    log = work / "log.jsonl"
    environment = dict(os.environ, PATH=f"{stubs}:{os.environ['PATH']}", STUB_LOG=str(log))
    environment.pop("MACOS_DEVELOPER_ID_INSTALLER", None)
    if installer_identity:
        environment["MACOS_DEVELOPER_ID_INSTALLER"] = installer_identity
    result = subprocess.run(["bash", str(root / "scripts" / "release" / script), *arguments(artefacts)],
                            env=environment, capture_output=True, text=True)
    calls = [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []
    return result, calls


def run_package_script(root, work, formats, installer_identity=None, skip=None):
    return run_release_script(root, work, formats, "macos-package.sh",
                              lambda artefacts: [str(artefacts), str(work / "out"), VERSION],
                              installer_identity, skip)


def option(args, name):
    return args[args.index(name) + 1] if name in args else None


def check_components(calls, formats, findings):
    locations = {pathlib.PurePath(f["MACOS_ARTEFACT"]).name: f["MACOS_FOLDER"] for f in formats}
    identifiers = {}
    for call in (c for c in calls if c["tool"] == "pkgbuild"):
        args = call["args"]
        description = plistlib.loads(call["component_plist"].encode())
        top_level = [entry for entry in call["root_listing"] if "/" not in entry]
        if not findings.expect(len(description) == 1 and len(top_level) == 1,
                               f"a component package holds one bundle: {top_level}, {description}"):
            continue
        bundle = top_level[0]
        entry = description[0]
        findings.expect(entry.get("RootRelativeBundlePath") == bundle,
                        f"component description names {entry.get('RootRelativeBundlePath')}, the root holds {bundle}")
        findings.expect(entry.get("BundleIsRelocatable") is False, f"{bundle} may be relocated by the installer")
        findings.expect(f"{bundle}/Contents/MacOS/Grundvik" in call["root_listing"], f"{bundle} lost its executable")
        location = locations.get(bundle)
        findings.expect(option(args, "--install-location") == location,
                        f"{bundle} installs to {option(args, '--install-location')}, not {location}")
        findings.expect(option(args, "--version") == VERSION, f"{bundle} packaged as version {option(args, '--version')}")
        identifiers[option(args, "--identifier")] = pathlib.PurePath(args[-1]).name
    expected = {f"com.orvenhal.grundvik.{f['MACOS_PACKAGE']}": f"grundvik-{f['MACOS_PACKAGE']}.pkg" for f in formats}
    findings.expect(identifiers == expected, f"component packages {identifiers}, the table ships {expected}")
    return identifiers


def check_product(root, calls, identifiers, installer_identity, findings):
    products = [c for c in calls if c["tool"] == "productbuild"]
    if not findings.expect(len(products) == 1, f"one productbuild call, got {len(products)}"):
        return
    call = products[0]
    args = call["args"]
    findings.expect(args[-1].endswith(f"/Grundvik-{VERSION}-macos.pkg"), f"product written to {args[-1]}")
    findings.expect((option(args, "--sign") == installer_identity) and (("--timestamp" in args) == bool(installer_identity)),
                    f"signing options {args} with installer identity {installer_identity!r}")

    distribution = ElementTree.fromstring(call["distribution"])
    findings.expect("@" not in call["distribution"], "a placeholder is left in the distribution")
    references = {ref.get("id"): ref for ref in distribution.iter("pkg-ref") if (ref.text or "").strip()}
    findings.expect({i: r.text.strip() for i, r in references.items()} == identifiers,
                    f"distribution refers to {sorted(references)}, the packages built are {identifiers}")
    for ref in references.values():
        findings.expect(ref.get("version") == VERSION, f"{ref.get('id')} referenced as version {ref.get('version')}")
        findings.expect(ref.text.strip() in call["packages"], f"{ref.text.strip()} is not in the package path")
    chosen = {ref.get("id") for choice in distribution.iter("choice") for ref in choice.iter("pkg-ref")}
    findings.expect(chosen == set(references), f"choices install {sorted(chosen)}, not every package")
    outlined = {line.get("choice") for line in distribution.iter("line")}
    findings.expect(outlined == {c.get("id") for c in distribution.iter("choice")}, "a choice is missing from the outline")
    oldest = [v.get("min") for v in distribution.iter("os-version")]
    findings.expect(oldest == [deployment_target(root)], f"installer allows macOS {oldest}, the build targets {deployment_target(root)}")
    architectures = set((distribution.find("options").get("hostArchitectures") or "").split(","))
    findings.expect({"arm64", "x86_64"} <= architectures, f"host architectures {architectures}")
    for licence in distribution.iter("license"):
        findings.expect(licence.get("file") in call["resources"], f"licence {licence.get('file')} is not in the resources")


def check_files(root, findings):
    sources = root / "packaging" / "macos"
    files = sorted(p for p in sources.iterdir() if p.is_file())
    result = subprocess.run(["xmllint", "--noout", "--nonet", *map(str, files)], capture_output=True, text=True)
    findings.expect(result.returncode == 0, f"xmllint: {result.stderr.strip()}")
    entitlements = plistlib.loads((sources / "Standalone.entitlements").read_bytes())
    findings.expect(entitlements.get("com.apple.security.device.audio-input") is True,
                    "the Standalone may not listen to its input under the hardened runtime")


def check_signing(root, formats, findings):
    identity = "Developer ID Application: Orvenhal (TEAMID1234)"
    with tempfile.TemporaryDirectory() as folder:
        result, calls = run_release_script(root, pathlib.Path(folder), formats, "macos-sign.sh",
                                           lambda artefacts: [identity, str(artefacts)])
        if not findings.expect(result.returncode == 0, f"macos-sign.sh failed: {result.stderr}"):
            return
        signed, verified = {}, set()
        for call in calls:
            args = call["args"]
            bundle = str(pathlib.PurePath(args[-1]).relative_to(pathlib.Path(folder) / "artefacts"))
            if "--verify" in args:
                verified.add(bundle)
                continue
            findings.expect(option(args, "--sign") == identity and "--timestamp" in args and option(args, "--options") == "runtime",
                            f"{bundle} signed without the identity, a time stamp or the hardened runtime: {args}")
            signed[bundle] = call["entitlements"]
        expected = {f["MACOS_ARTEFACT"]: str(root / "packaging" / "macos" / f["MACOS_ENTITLEMENTS"]) if f["MACOS_ENTITLEMENTS"] else None
                    for f in formats}
        findings.expect(signed == expected, f"signed {signed}, the table ships {expected}")
        findings.expect(verified == set(expected), f"signatures verified: {sorted(verified)}")
        for entitlements in filter(None, expected.values()):
            findings.expect(pathlib.Path(entitlements).is_file(), f"no entitlements file {entitlements}")


def check_workflow(root, formats, findings):
    """The steps that list the products by hand must list every format the table ships."""
    workflow = yaml.safe_load((root / WORKFLOW).read_text(encoding="utf-8"))
    steps = [step.get("run", "") for job in workflow["jobs"].values() for step in job.get("steps", [])]
    for marker, what, names in (("GRUNDVIK_UNIVERSAL_BINARY=ON", "builds", lambda f: f"Grundvik_{f['FORMAT']}"),
                                ("lipo -archs", "checks both slices of", lambda f: f"$ARTEFACTS/{f['MACOS_ARTEFACT']}/"),
                                ("ditto -c -k", "zips", lambda f: f"$ARTEFACTS/{f['MACOS_ARTEFACT']}")):
        matching = [script for script in steps if marker in script]
        if not findings.expect(len(matching) == 1, f"{WORKFLOW}: one step with {marker}, found {len(matching)}"):
            continue
        for entry in formats:
            findings.expect(names(entry) in matching[0], f"{WORKFLOW} never {what} {entry['FORMAT']} ({names(entry)})")


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    formats = plugin_formats.shipped_on(root, "macOS")
    findings = Findings()
    check_files(root, findings)

    for identity in (None, "Developer ID Installer: Orvenhal (TEAMID1234)"):
        with tempfile.TemporaryDirectory() as folder:
            result, calls = run_package_script(root, pathlib.Path(folder), formats, installer_identity=identity)
            if findings.expect(result.returncode == 0, f"macos-package.sh failed: {result.stderr}"):
                identifiers = check_components(calls, formats, findings)
                check_product(root, calls, identifiers, identity, findings)

    with tempfile.TemporaryDirectory() as folder:
        result, calls = run_package_script(root, pathlib.Path(folder), formats, skip="Grundvik.vst3")
        findings.expect(result.returncode != 0 and "Grundvik.vst3" in result.stderr,
                        f"a missing bundle must stop the script naming it: {result.returncode} {result.stderr}")
        findings.expect(not any(c["tool"] == "productbuild" for c in calls), "an installer was made without the VST3")

    check_signing(root, formats, findings)
    check_workflow(root, formats, findings)

    for item in findings.items:
        print(f"check_macos_installer: {item}")
    if findings.items:
        return 1
    print(f"check_macos_installer: installer, component packages, signatures and workflow as expected for "
          f"{', '.join(f['FORMAT'] for f in formats)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
