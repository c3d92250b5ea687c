#!/usr/bin/env python3
"""The GitHub Action: action.yml and every workflow of README.md pass the pinned
validator (tools/action-validator), the README's steps give the action only inputs it
declares, and the action's own scripts, run here by bash as the runner would run them,
resolve the version and run the linter found first on PATH.

Usage: action_test.py SOURCE_DIR LINTER_BINARY. Exits with 77 when the validator or the
YAML reader is not installed.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import textwrap

from integration import SKIP, TANGLED_GO_FUNCTION, Failure, run_checks

TANGLED_GO = "package app\n\n" + TANGLED_GO_FUNCTION


def readme_workflows(readme_text):
    """The README's YAML blocks that begin with a `# .github/workflows/NAME.yml` line,
    as (name, text) pairs."""
    blocks = re.findall(r"^```yaml\n(.*?)^```", readme_text, re.S | re.M)
    found = []
    for block in blocks:
        first = block.split("\n", 1)[0]
        match = re.fullmatch(r"# \.github/workflows/([\w.-]+\.ya?ml)", first.strip())
        if match:
            found.append((match.group(1), block))
    return found


def validate(validator, path):
    result = subprocess.run([validator, path], text=True, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise Failure(f"{path} is not valid:\n{result.stdout}")


def test_validation(yaml, source_dir, validator, top):
    validate(validator, os.path.join(source_dir, "action.yml"))
    with open(os.path.join(source_dir, "action.yml")) as file:
        inputs = set(yaml.safe_load(file)["inputs"])
    with open(os.path.join(source_dir, "README.md")) as file:
        workflows = readme_workflows(file.read())
    if not workflows:
        raise Failure("README.md shows no workflow (a ```yaml block beginning with "
                      "`# .github/workflows/NAME.yml`)")
    used = False
    for name, text in workflows:
        path = os.path.join(top, name)
        with open(path, "w") as file:
            file.write(text)
        validate(validator, path)
        for job in yaml.safe_load(text)["jobs"].values():
            for step in job.get("steps", []):
                if not re.fullmatch(r"[\w.-]+/marlox-lint@v[\d.]+", step.get("uses", "")):
                    continue
                used = True
                unknown = set(step.get("with", {})) - inputs
                if unknown:
                    raise Failure(f"README workflow {name} gives the action inputs it does "
                                  f"not declare: {sorted(unknown)}")
    if not used:
        raise Failure("no README workflow uses the action (`uses: OWNER/marlox-lint@vX.Y.Z`)")


class ActionSteps:
    """Runs the `run:` scripts of action.yml's steps with bash as a runner does (`shell:
    bash` is `bash --noprofile --norc -eo pipefail`), with the environment a runner gives
    a composite action's steps."""

    def __init__(self, yaml, source_dir, linter, top):
        with open(os.path.join(source_dir, "action.yml")) as file:
            self.steps = {step.get("id"): step for step in yaml.safe_load(file)["runs"]["steps"]}
        self.source_dir = source_dir
        self.top = top
        self.path = os.path.dirname(os.path.abspath(linter)) + os.pathsep + os.environ["PATH"]

    def run(self, step_id, cwd, action_path=None, **env):
        output = os.path.join(self.top, "github-output")
        open(output, "w").close()
        environment = {
            "PATH": self.path,
            "GITHUB_ACTION_PATH": action_path or self.source_dir,
            "GITHUB_OUTPUT": output,
            "GITHUB_PATH": os.path.join(self.top, "github-path"),
            "GITHUB_WORKSPACE": cwd,
            "RUNNER_TOOL_CACHE": os.path.join(self.top, "tool-cache"),
        }
        environment.update(env)
        step = self.steps[step_id]
        if step.get("shell") != "bash":
            raise Failure(f"step `{step_id}` should run in bash")
        result = subprocess.run(["bash", "--noprofile", "--norc", "-eo", "pipefail", "-c", step["run"]], cwd=cwd, env=environment,
                                text=True, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        with open(output) as file:
            outputs = dict(line.split("=", 1) for line in file.read().splitlines())
        return result, outputs


def check(condition, message, result):
    if not condition:
        raise Failure(f"{message}\nstatus {result.returncode}\nstdout:\n{result.stdout}\n"
                      f"stderr:\n{result.stderr}")


def test_version_step(steps):
    with open(os.path.join(steps.source_dir, "CMakeLists.txt")) as file:
        version = re.search(r"project\(marlox-lint VERSION ([\d.]+)", file.read()).group(1)
    for requested in ("", version, "v" + version):
        result, outputs = steps.run("tool", steps.top, REQUESTED_VERSION=requested)
        check(result.returncode == 0 and outputs.get("version") == version,
              f"version `{requested}` should resolve to {version}: {outputs}", result)
        check(outputs["dir"].startswith(os.path.join(steps.top, "tool-cache", "marlox-lint", version)),
              f"the tool directory should be in the runner's tool cache: {outputs}", result)
    result, _ = steps.run("tool", steps.top, REQUESTED_VERSION="0.0.1")
    check(result.returncode != 0 and "0.0.1" in result.stdout,
          "another version than the action's own should fail the step, naming it", result)


def fake_action(steps, version, linter_text):
    """An action directory whose scripts/release.sh packages `linter_text` as the
    binary, as the real one packages the release build: dist/marlox-lint_V_ARCH.deb
    installing /usr/bin/marlox-lint."""
    action = os.path.join(steps.top, f"action-{version}")
    os.makedirs(os.path.join(action, "scripts"))
    with open(os.path.join(action, "CMakeLists.txt"), "w") as file:
        file.write(f"project(marlox-lint VERSION {version} LANGUAGES C CXX)\n")
    with open(os.path.join(action, "linter"), "w") as file:
        file.write(linter_text)
    release = os.path.join(action, "scripts", "release.sh")
    with open(release, "w") as file:
        file.write(textwrap.dedent(f"""\
            #!/bin/sh
            set -e
            cd "$(dirname "$0")/.."
            arch=$(dpkg --print-architecture)
            mkdir -p package/DEBIAN package/usr/bin dist
            install -m 755 linter package/usr/bin/marlox-lint
            printf 'Package: marlox-lint\\nVersion: {version}\\nArchitecture: %s\\nMaintainer: t <t@t.invalid>\\nDescription: t\\n' "$arch" >package/DEBIAN/control
            dpkg-deb --root-owner-group --build package "dist/marlox-lint_{version}_$arch.deb" >/dev/null
            """))
    os.chmod(release, 0o755)
    return action


def test_install_steps(steps):
    """On a cache miss the package is built and unpacked into the tool directory, whose
    binary then goes on PATH once it says the expected version."""
    for version, says, good in (("0.5.0", "0.5.0", True), ("0.6.0", "0.5.9", False)):
        linter = f"#!/bin/sh\necho 'marlox-lint {says}'\n"
        action = fake_action(steps, version, linter)
        result, tool = steps.run("tool", steps.top, action_path=action, REQUESTED_VERSION="")
        check(result.returncode == 0, "the version step should pass", result)
        env = {"TOOL_DIR": tool["dir"], "VERSION": tool["version"]}
        result, _ = steps.run("build", steps.top, action_path=action, **env)
        check(result.returncode == 0 and
              os.access(os.path.join(tool["dir"], "usr", "bin", "marlox-lint"), os.X_OK),
              f"the package should be unpacked into {tool['dir']}", result)
        open(os.path.join(steps.top, "github-path"), "w").close()
        result, _ = steps.run("path", steps.top, action_path=action, **env)
        with open(os.path.join(steps.top, "github-path")) as file:
            on_path = file.read().splitlines()
        if good:
            check(result.returncode == 0 and on_path == [os.path.join(tool["dir"], "usr", "bin")],
                  f"the tool directory should go on PATH: {on_path}", result)
        else:
            check(result.returncode != 0 and not on_path and "0.5.9" in result.stdout,
                  "a binary of another version should fail the step", result)


def test_lint_step(steps):
    workspace = os.path.join(steps.top, "workspace")
    os.makedirs(os.path.join(workspace, "app"))
    os.makedirs(os.path.join(workspace, "dir with blank"))
    with open(os.path.join(workspace, "app", "rows.go"), "w") as file:
        file.write(TANGLED_GO)
    with open(os.path.join(workspace, "dir with blank", "ok.go"), "w") as file:
        file.write("package ok\n\nfunc ok() int { return 1 }\n")

    def lint(**inputs):
        env = {"PATHS": ".", "FORMAT": "github", "SARIF_FILE": "marlox-lint.sarif", "ARGS": ""}
        env.update(inputs)
        return steps.run("lint", workspace, **env)

    result, _ = lint()
    check(result.returncode == 1 and "::error file=app/rows.go,line=3" in result.stdout,
          "a breach should fail the step with an annotation on its line", result)

    result, _ = lint(ARGS="--over 30")
    check(result.returncode == 0, "`args` should reach the linter", result)

    result, _ = lint(PATHS='"dir with blank"\n')
    check(result.returncode == 0, "a quoted path with a blank should stay one path", result)

    result, outputs = lint(FORMAT="sarif", SARIF_FILE="report.sarif")
    check(result.returncode == 1 and outputs.get("sarif-file") == "report.sarif",
          f"a sarif run should name its log and take the linter's status: {outputs}", result)
    with open(os.path.join(workspace, "report.sarif")) as file:
        results = json.load(file)["runs"][0]["results"]
    check(len(results) == 1 and results[0]["ruleId"] == "cognitive-complexity/go",
          f"the SARIF log should hold the breach: {results}", result)

    # Inputs are data: nothing in them is expanded or run.
    for hostile in ("$(touch pwned)", "`touch pwned`", "; touch pwned", "x' 'touch pwned"):
        for name in ("ARGS", "PATHS", "FORMAT", "SARIF_FILE"):
            lint(**{name: hostile, "FORMAT": "sarif"} if name == "SARIF_FILE" else {name: hostile})
            if os.path.exists(os.path.join(workspace, "pwned")):
                raise Failure(f"input {name}=`{hostile}` ran a command")
    result, _ = lint(PATHS="$HOME/*")
    check("$HOME/*: No such file" in result.stderr, "a path should reach the linter unexpanded",
          result)
    cache_dir = os.path.join(steps.top, "results")
    result, _ = lint(CACHE="true", CACHE_DIR=cache_dir)
    check(result.returncode == 1 and "::error file=app/rows.go,line=3" in result.stdout
          and os.path.isfile(os.path.join(cache_dir, "results-2.sqlite")),
          "`cache: true` should keep the results in the cache directory", result)
    result, _ = lint(CACHE="yes", CACHE_DIR=cache_dir)
    check(result.returncode != 0 and "neither `true` nor `false`" in result.stdout,
          "a `cache` other than true or false should fail the step", result)

    result, _ = lint(ARGS="--over '20")
    check(result.returncode != 0 and "unmatched quote" in result.stdout,
          "an unmatched quote should fail the step with a message", result)


def main():
    source_dir, linter = sys.argv[1], sys.argv[2]
    validator = os.path.join(source_dir, "tools", "action-validator", "node_modules", ".bin",
                             "action-validator")
    if not os.access(validator, os.X_OK):
        print("SKIP: the pinned action validator is not installed (scripts/setup.sh runs npm ci "
              "in tools/action-validator)")
        return SKIP
    try:
        import yaml
    except ImportError:
        print("SKIP: Python's yaml module is not installed (scripts/setup.sh installs python3-yaml)")
        return SKIP
    if shutil.which("bash") is None:
        print("SKIP: bash is not installed")
        return SKIP
    return run_checks([
        ("validation", lambda top: test_validation(yaml, source_dir, validator, top)),
        ("version step", lambda top: test_version_step(ActionSteps(yaml, source_dir, linter, top))),
        ("install steps", lambda top: test_install_steps(ActionSteps(yaml, source_dir, linter, top))),
        ("lint step", lambda top: test_lint_step(ActionSteps(yaml, source_dir, linter, top))),
    ], "marlox-action")


if __name__ == "__main__":
    sys.exit(main())
