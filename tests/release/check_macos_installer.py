#!/usr/bin/env python3
"""Runs scripts/release/macos-package.sh on Linux, with stand-ins for Apple's pkgbuild,
productbuild and ditto that record what they are given, and checks the installer it describes:

- each bundle is packaged with a component description that parses, keeps it from being
  relocated and names the bundle that is really in the package's root;
- each bundle goes to the folder where hosts and the Finder look for it;
- the distribution is well-formed XML whose package references are exactly the packages built,
  with the version given and the oldest macOS the build targets (CMAKE_OSX_DEPLOYMENT_TARGET);
- the product archive is signed exactly when an installer identity is given;
- a missing bundle stops the script.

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

VERSION = "1.2.3"
INSTALL_LOCATIONS = {
    ".component": "/Library/Audio/Plug-Ins/Components",
    ".vst3": "/Library/Audio/Plug-Ins/VST3",
    ".app": "/Applications",
}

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


def make_bundles(artefacts, skip=None):
    for folder, bundle, executable in (("AU", "Grundvik.component", "Contents/MacOS/Grundvik"),
                                       ("VST3", "Grundvik.vst3", "Contents/MacOS/Grundvik"),
                                       ("Standalone", "Grundvik.app", "Contents/MacOS/Grundvik")):
        if bundle == skip:
            continue
        path = artefacts / folder / bundle / executable
        path.parent.mkdir(parents=True)
        path.write_bytes(b"\xcf\xfa\xed\xfe")
        (artefacts / folder / bundle / "Contents" / "Info.plist").write_text("<plist/>")


def run_package_script(root, work, installer_identity=None, skip=None):
    stubs = work / "stubs"
    stubs.mkdir()
    for tool in ("pkgbuild", "productbuild", "ditto"):
        (stubs / tool).write_text(f"#!{sys.executable}\n" + STUB)
        (stubs / tool).chmod(0o755)
    artefacts = work / "artefacts"
    make_bundles(artefacts, skip)
    log = work / "log.jsonl"
    environment = dict(os.environ, PATH=f"{stubs}:{os.environ['PATH']}", STUB_LOG=str(log))
    environment.pop("MACOS_DEVELOPER_ID_INSTALLER", None)
    if installer_identity:
        environment["MACOS_DEVELOPER_ID_INSTALLER"] = installer_identity
    result = subprocess.run(["bash", str(root / "scripts/release/macos-package.sh"), str(artefacts),
                             str(work / "out"), VERSION], env=environment, capture_output=True, text=True)
    calls = [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []
    return result, calls


def option(args, name):
    return args[args.index(name) + 1] if name in args else None


def check_components(calls, findings):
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
        location = INSTALL_LOCATIONS.get(pathlib.PurePath(bundle).suffix)
        findings.expect(option(args, "--install-location") == location,
                        f"{bundle} installs to {option(args, '--install-location')}, not {location}")
        findings.expect(option(args, "--version") == VERSION, f"{bundle} packaged as version {option(args, '--version')}")
        identifiers[option(args, "--identifier")] = pathlib.PurePath(args[-1]).name
    findings.expect(len(identifiers) == 3, f"three component packages with their own identifiers: {identifiers}")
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


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    findings = Findings()
    check_files(root, findings)

    for identity in (None, "Developer ID Installer: Orvenhal (TEAMID1234)"):
        with tempfile.TemporaryDirectory() as folder:
            result, calls = run_package_script(root, pathlib.Path(folder), installer_identity=identity)
            if findings.expect(result.returncode == 0, f"macos-package.sh failed: {result.stderr}"):
                identifiers = check_components(calls, findings)
                check_product(root, calls, identifiers, identity, findings)

    with tempfile.TemporaryDirectory() as folder:
        result, calls = run_package_script(root, pathlib.Path(folder), skip="Grundvik.vst3")
        findings.expect(result.returncode != 0 and "Grundvik.vst3" in result.stderr,
                        f"a missing bundle must stop the script naming it: {result.returncode} {result.stderr}")
        findings.expect(not any(c["tool"] == "productbuild" for c in calls), "an installer was made without the VST3")

    for item in findings.items:
        print(f"check_macos_installer: {item}")
    if findings.items:
        return 1
    print("check_macos_installer: installer description, component packages and signing options as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
