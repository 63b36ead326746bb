#!/usr/bin/env python3
"""Checks what the GitHub Actions workflows run, beyond what the workflow linter sees.

- Every `run:` step runs in bash (so that it can be checked here at all) and passes shellcheck,
  as GitHub runs it: `bash -e -o pipefail`, with each `${{ ... }}` standing for a word.
- Every repository path a step names (scripts/..., packaging/..., tools/...) exists.
- Every `-DGRUNDVIK_...` option a step passes to CMake is declared by the project's CMake files.
- Actions come only from GitHub itself (`actions/...`) or from this repository; nothing else's
  code runs unpinned on the runners.

    check_workflow_scripts.py REPOSITORY_ROOT
"""
import pathlib
import re
import subprocess
import sys

import yaml

EXPRESSION = re.compile(r"\$\{\{.*?\}\}", re.S)
REPOSITORY_PATH = re.compile(r"(?<![\w./-])((?:scripts|packaging|tools|tests|cmake|\.ci)/[\w./+-]*[\w+-])")
CMAKE_OPTION = re.compile(r"-D(GRUNDVIK_\w+)=")


def declared_cmake_options(root):
    declared = set()
    for path in list(root.rglob("CMakeLists.txt")) + list((root / "cmake").glob("*.cmake")):
        if any(part.startswith((".deps", "build")) for part in path.relative_to(root).parts):
            continue
        text = path.read_text(encoding="utf-8")
        declared.update(re.findall(r"option\(\s*(GRUNDVIK_\w+)", text))
        declared.update(re.findall(r"set\(\s*(GRUNDVIK_\w+)\s[^)]*\bCACHE\b", text))
    return declared


def default_shell(workflow, job):
    for scope in (job, workflow):
        shell = (scope.get("defaults") or {}).get("run", {}).get("shell")
        if shell:
            return shell
    runs_on = str(job.get("runs-on", ""))
    # Windows runs PowerShell unless told otherwise; a label from an expression could be anything.
    return None if "windows" in runs_on or "${{" in runs_on else "bash"


def shellcheck(root, script):
    text = "#!/usr/bin/env bash\nset -eo pipefail\n" + EXPRESSION.sub("GHA_EXPRESSION", script)
    result = subprocess.run(["shellcheck", "--shell=bash", "--format=gcc", "--external-sources",
                             f"--source-path={root}", "-"],
                            input=text, capture_output=True, text=True)
    findings = []
    for line in result.stdout.splitlines():
        match = re.match(r"-:(\d+):(\d+): (.*)", line)
        if match:
            findings.append(f"line {int(match.group(1)) - 2}: {match.group(3)}")
    if result.returncode != 0 and not findings:
        findings.append(result.stderr.strip() or f"shellcheck exited {result.returncode}")
    return findings


def check_workflow(root, path, options):
    findings = []
    workflow = yaml.safe_load(path.read_text(encoding="utf-8"))
    steps_checked = 0
    for job_id, job in (workflow.get("jobs") or {}).items():
        if "uses" in job:
            if not job["uses"].startswith("./.github/workflows/"):
                findings.append(f"{job_id}: reusable workflow from elsewhere: {job['uses']}")
            continue
        shell = default_shell(workflow, job)
        for index, step in enumerate(job.get("steps") or []):
            where = f"{job_id}, step {index + 1} ({step.get('name') or step.get('uses') or 'run'})"
            if "uses" in step:
                if not re.match(r"^actions/[\w-]+@v\d+$", step["uses"]):
                    findings.append(f"{where}: action from outside GitHub's own: {step['uses']}")
                continue
            script = step.get("run")
            if script is None:
                continue
            steps_checked += 1
            if step.get("shell", shell) != "bash":
                findings.append(f"{where}: runs in {step.get('shell', shell) or 'PowerShell'}, not bash")
                continue
            findings += [f"{where}: {finding}" for finding in shellcheck(root, script)]
            for named in REPOSITORY_PATH.findall(EXPRESSION.sub("", script)):
                if not (root / named).exists():
                    findings.append(f"{where}: names {named}, which is not in the repository")
            for option in CMAKE_OPTION.findall(script):
                if option not in options:
                    findings.append(f"{where}: passes -D{option}, which no CMake file declares")
    return steps_checked, findings


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    workflows = sorted((root / ".github" / "workflows").glob("*.yml"))
    if not workflows:
        print("check_workflow_scripts: no workflows found", file=sys.stderr)
        return 1
    options = declared_cmake_options(root)
    failed = False
    total = 0
    for path in workflows:
        steps, findings = check_workflow(root, path, options)
        total += steps
        for finding in findings:
            print(f"{path.relative_to(root)}: {finding}")
        failed |= bool(findings)
    print(f"check_workflow_scripts: {total} run steps in {len(workflows)} workflows checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
