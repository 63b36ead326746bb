#!/usr/bin/env python3
"""The release helper scripts that otherwise run only on GitHub's runners, run here on small
fixtures: the pinned downloads (JUCE from a local git repository, pluginval through a stand-in
curl), the tag check and the gathering of the release files with their checksums.

    release_scripts_test.py REPOSITORY_ROOT
"""
import hashlib
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

ROOT = pathlib.Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else pathlib.Path.cwd()
RELEASE = ROOT / "scripts" / "release"


def run(arguments, **kwargs):
    return subprocess.run(["bash", *map(str, arguments)], capture_output=True, text=True, **kwargs)


def git(*arguments, cwd):
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", *arguments], cwd=cwd,
                   check=True, capture_output=True)


class ScratchRoot(unittest.TestCase):
    """A copy of the release scripts in a folder of their own, with pins.sh replaced."""

    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.scratch)
        self.root = self.scratch / "checkout"
        shutil.copytree(RELEASE, self.root / "scripts" / "release")

    def write_pins(self, **pins):
        lines = [f"{name}={value}" for name, value in pins.items()]
        (self.root / "scripts" / "release" / "pins.sh").write_text("\n".join(lines) + "\n")


class FetchJuceUpstream(ScratchRoot):
    def setUp(self):
        super().setUp()
        self.upstream = self.scratch / "juce"
        self.upstream.mkdir()
        git("init", "-q", cwd=self.upstream)
        (self.upstream / "CMakeLists.txt").write_text("project(JUCE)\n")
        git("add", ".", cwd=self.upstream)
        git("commit", "-q", "-m", "first", cwd=self.upstream)
        self.first = self.head()
        (self.upstream / "CMakeLists.txt").write_text("project(JUCE VERSION 8.0.6)\n")
        git("commit", "-q", "-am", "release", cwd=self.upstream)
        git("tag", "-a", "-m", "8.0.6", "8.0.6", cwd=self.upstream)
        self.tagged = self.head()
        self.destination = self.scratch / "tree"

    def head(self):
        return subprocess.run(["git", "rev-parse", "HEAD"], cwd=self.upstream, capture_output=True,
                              text=True, check=True).stdout.strip()

    def fetch(self, commit, repository=None):
        self.write_pins(JUCE_REPOSITORY=repository or self.upstream.as_uri(), JUCE_VERSION="8.0.6",
                        JUCE_COMMIT=commit)
        return run([self.root / "scripts/release/fetch-juce-upstream.sh", self.destination])

    def test_refuses_to_fetch_without_a_pinned_commit(self):
        for pin in ("", "8.0.6", self.tagged[:12]):
            with self.subTest(pin=pin):
                result = self.fetch(pin)
                self.assertEqual(result.returncode, 1)
                self.assertIn("scripts/release/pins.sh", result.stderr)
                self.assertFalse(self.destination.exists())

    def test_refuses_a_tag_that_names_another_commit_and_leaves_no_tree(self):
        result = self.fetch(self.first)
        self.assertEqual(result.returncode, 1)
        self.assertIn(f"names {self.tagged}, not the pinned {self.first}", result.stderr)
        self.assertFalse(self.destination.exists())

    def test_checks_out_the_pinned_commit_once(self):
        result = self.fetch(self.tagged)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), str(self.destination))
        self.assertIn("VERSION 8.0.6", (self.destination / "CMakeLists.txt").read_text())
        # Already there: no second fetch, even with the repository gone.
        again = self.fetch(self.tagged, repository=(self.scratch / "gone").as_uri())
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout.strip(), str(self.destination))


class FetchPluginval(ScratchRoot):
    def setUp(self):
        super().setUp()
        self.archive = self.scratch / "pluginval_Windows.zip"
        with zipfile.ZipFile(self.archive, "w") as archive:
            archive.writestr("pluginval.exe", b"MZ")
        self.digest = hashlib.sha256(self.archive.read_bytes()).hexdigest()
        # A stand-in curl that serves the fixture for the one address the script may ask for.
        stubs = self.scratch / "stubs"
        stubs.mkdir()
        (stubs / "curl").write_text(
            "#!/bin/sh\n"
            'for a; do case "$a" in https://*) url=$a ;; esac; prev=$out; out=$a; done\n'
            'case "$url" in https://github.com/Tracktion/pluginval/releases/download/v9.9.9/pluginval_Windows.zip) ;;\n'
            '  *) echo "unexpected address $url" >&2; exit 22 ;; esac\n'
            'while [ $# -gt 0 ]; do [ "$1" = -o ] && target=$2; shift; done\n'
            f'cp "{self.archive}" "$target"\n')
        (stubs / "curl").chmod(0o755)
        self.environment = dict(os.environ, PATH=f"{stubs}:{os.environ['PATH']}")
        self.destination = self.scratch / "tools"

    def fetch(self, windows_pin):
        self.write_pins(PLUGINVAL_VERSION="v9.9.9", PLUGINVAL_SHA256_MACOS="", PLUGINVAL_SHA256_WINDOWS=windows_pin)
        return run([self.root / "scripts/release/fetch-pluginval.sh", "windows", self.destination], env=self.environment)

    def test_runs_nothing_without_a_matching_pin(self):
        for pin, message in (("", "no pinned SHA-256"),
                             ("0" * 64, f"has SHA-256 {self.digest}, not the pinned")):
            with self.subTest(pin=pin):
                result = self.fetch(pin)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse((self.destination / "pluginval.exe").exists())

    def test_unpacks_the_archive_with_the_pinned_digest(self):
        result = self.fetch(self.digest)
        self.assertEqual(result.returncode, 0, result.stderr)
        program = pathlib.Path(result.stdout.strip())
        self.assertEqual(program, self.destination / "pluginval.exe")
        self.assertTrue(os.access(program, os.X_OK))
        self.assertFalse((self.destination / "pluginval_Windows.zip").exists())


class CheckTagVersion(unittest.TestCase):
    def test_tags_against_the_project_version(self):
        version = subprocess.run(["sed", "-n", r"/^project(Grundvik/,/)/s/^ *VERSION \([0-9.]*\)$/\1/p",
                                  str(ROOT / "CMakeLists.txt")], capture_output=True, text=True).stdout.strip()
        major, minor, patch = version.split(".")
        cases = [
            (f"v{version}", 0, "release"),
            (f"v{version}-rc.1", 0, "prerelease"),
            (f"v{major}.{minor}.{int(patch) + 1}", 1, ""),
            (version, 1, ""),
            (f"v{version}-", 1, ""),
            (f"v{major}{minor}{patch}", 1, ""),
        ]
        for tag, status, kind in cases:
            with self.subTest(tag=tag):
                result = run([RELEASE / "check-tag-version.sh", tag])
                self.assertEqual((result.returncode, result.stdout.strip()), (status, kind), result.stderr)


class GatherRelease(unittest.TestCase):
    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.scratch)
        self.artefacts = self.scratch / "artefacts"

    def artefact(self, name, files):
        folder = self.artefacts / name
        folder.mkdir(parents=True)
        for file, content in files.items():
            (folder / file).write_text(content)

    def test_one_checksum_list_over_every_platform(self):
        self.artefact("grundvik-linux-x86_64", {"grundvik_1.0.0_amd64.deb": "a", "SHA256SUMS": "old"})
        self.artefact("grundvik-macos", {"Grundvik-1.0.0-macos.pkg": "b", "SHA256SUMS": "old"})
        release = self.scratch / "release"
        result = run([RELEASE / "gather-release.sh", self.artefacts, release])
        self.assertEqual(result.returncode, 0, result.stderr)
        sums = dict(reversed(line.split("  ")) for line in (release / "SHA256SUMS").read_text().splitlines())
        self.assertEqual(sums, {
            "Grundvik-1.0.0-macos.pkg": hashlib.sha256(b"b").hexdigest(),
            "grundvik_1.0.0_amd64.deb": hashlib.sha256(b"a").hexdigest(),
        })
        self.assertEqual(sorted(p.name for p in release.iterdir()),
                         ["Grundvik-1.0.0-macos.pkg", "SHA256SUMS", "grundvik_1.0.0_amd64.deb"])

    def test_refuses_clashing_names_and_an_empty_release(self):
        self.artefact("grundvik-linux-x86_64", {"README": "a"})
        self.artefact("grundvik-linux-arm64", {"README": "b"})
        clash = run([RELEASE / "gather-release.sh", self.artefacts, self.scratch / "clash"])
        self.assertEqual(clash.returncode, 1)
        self.assertIn("two artefacts hold README", clash.stderr)

        (self.scratch / "empty").mkdir()
        empty = run([RELEASE / "gather-release.sh", self.scratch / "empty", self.scratch / "none"])
        self.assertEqual(empty.returncode, 1)
        self.assertIn("nothing to release", empty.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
