#!/usr/bin/env python3
"""The GitHub Action: action.yml and every workflow of the documents (README.md and docs/)
pass the pinned validator (tools/action-validator), their steps give the action only inputs
it declares, and the action's own scripts, run here by bash as the runner would run them,
resolve the version, install the npm package that the lock file pins (from a loopback
server of tarballs that npm/pack.js builds around a stand-in binary) and run the linter
found first on PATH.

Usage: action_test.py SOURCE_DIR LINTER_BINARY. Exits with 77 when the validator, the
YAML reader or npm is not installed.
"""
import http.server
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tarfile
import threading
import urllib.parse

from integration import SKIP, TANGLED_GO_FUNCTION, Failure, documented_yaml, run_checks

TANGLED_GO = "package app\n\n" + TANGLED_GO_FUNCTION


def documented_workflows(source_dir):
    """The documents' YAML blocks that begin with a `# .github/workflows/NAME.yml` line, as
    (page, name, text). A block with a top-level `jobs:` is a workflow and must have that
    line, so that none escapes the validator."""
    found = []
    for page, block in documented_yaml(source_dir):
        first = block.split("\n", 1)[0]
        match = re.fullmatch(r"# \.github/workflows/([\w.-]+\.ya?ml)", first.strip())
        if match:
            found.append((page, match.group(1), block))
        elif re.search(r"^jobs:", block, re.M):
            raise Failure(f"{page} shows a workflow whose first line is not "
                          f"`# .github/workflows/NAME.yml`:\n{block}")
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
    workflows = documented_workflows(source_dir)
    if not workflows:
        raise Failure("README.md and docs/ show no workflow (a ```yaml block beginning with "
                      "`# .github/workflows/NAME.yml`)")
    names = [name for _, name, _ in workflows]
    if len(set(names)) != len(names):
        raise Failure(f"two documented workflows have one file name: {sorted(names)}")
    used = False
    for page, name, text in workflows:
        path = os.path.join(top, name)
        with open(path, "w") as file:
            file.write(text)
        try:
            validate(validator, path)
        except Failure as failure:
            raise Failure(f"{page}: {failure}") from None
        for job in yaml.safe_load(text)["jobs"].values():
            for step in job.get("steps", []):
                if not re.fullmatch(r"[\w.-]+/marlox-lint@v[\d.]+", step.get("uses", "")):
                    continue
                used = True
                unknown = set(step.get("with", {})) - inputs
                if unknown:
                    raise Failure(f"{page}: workflow {name} gives the action inputs it "
                                  f"does not declare: {sorted(unknown)}")
    if not used:
        raise Failure("no documented workflow uses the action "
                      "(`uses: OWNER/marlox-lint@vX.Y.Z`)")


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


class LoopbackRegistry:
    """The tarballs of a directory of `npm pack` output, served on a loopback port where
    the public registry serves them: all that `npm ci` fetches, its lock file naming each
    tarball."""

    def __init__(self, tarball_dir):
        self.files = {}
        for name in os.listdir(tarball_dir):
            with open(os.path.join(tarball_dir, name), "rb") as file:
                data = file.read()
            with tarfile.open(fileobj=io.BytesIO(data)) as tar:
                manifest = json.load(tar.extractfile("package/package.json"))
            base = manifest["name"].split("/")[-1]
            self.files[f"/{manifest['name']}/-/{base}-{manifest['version']}.tgz"] = data
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), self._handler())
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def _handler(self):
        files = self.files

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = files.get(urllib.parse.unquote(self.path))
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        return Handler

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def fake_action(steps, version, linter_text, name=None):
    """An action directory of VERSION (named after NAME, else VERSION) whose npm packages,
    built by the real npm/pack.js into ACTION/dist with `linter_text` as both platforms'
    binaries, are pinned in its npm/action/linux-CPU/package-lock.json as a release pins
    them."""
    action = os.path.join(steps.top, f"action-{name or version}")
    os.makedirs(action)
    with open(os.path.join(action, "CMakeLists.txt"), "w") as file:
        file.write(f"project(marlox-lint VERSION {version} LANGUAGES C CXX)\n")
    shutil.copytree(os.path.join(steps.source_dir, "npm"), os.path.join(action, "npm"),
                    ignore=shutil.ignore_patterns("node_modules"))
    binaries = os.path.join(action, "binaries")
    os.makedirs(binaries)
    for binary in ("marlox-lint", "marlox-lint-lsp"):
        with open(os.path.join(binaries, binary), "w") as file:
            file.write(linter_text)
    notice = os.path.join(action, "copyright")
    open(notice, "w").close()
    subprocess.run(["node", os.path.join(action, "npm", "pack.js"), version,
                    os.path.join(action, "dist"), notice, f"x64={binaries}",
                    f"arm64={binaries}"], check=True, stdout=subprocess.DEVNULL)
    return action


def install(steps, action, registry, cold=True):
    """Runs the version, install and PATH steps of ACTION against REGISTRY, on a runner
    whose tool cache and npm cache are empty when COLD; returns the failing step's result
    (or the last one's), the tool outputs and what went on PATH."""
    if cold:
        for cache in ("tool-cache", "npm-cache"):
            shutil.rmtree(os.path.join(steps.top, cache), ignore_errors=True)
    npm_env = {"npm_config_registry": registry.url, "HOME": steps.top,
               "npm_config_cache": os.path.join(steps.top, "npm-cache"),
               "npm_config_fetch_retries": "0"}
    open(os.path.join(steps.top, "github-path"), "w").close()
    result, tool = steps.run("tool", steps.top, action_path=action, REQUESTED_VERSION="")
    if result.returncode == 0:
        env = {"TOOL_DIR": tool["dir"], "VERSION": tool["version"],
               "PLATFORM": tool["platform"], **npm_env}
        for step in ("install", "path"):
            result, _ = steps.run(step, steps.top, action_path=action, **env)
            if result.returncode != 0:
                break
    with open(os.path.join(steps.top, "github-path")) as file:
        return result, tool, file.read().splitlines()


def test_install_steps(steps):
    """The npm package of the action's version for this machine's platform is installed
    into the tool directory from the registry, checked against the lock file; its binaries
    go on PATH once the linter says the expected version."""
    cpu = {"x86_64": "x64", "aarch64": "arm64"}[os.uname().machine]
    good = fake_action(steps, "0.7.0", "#!/bin/sh\necho 'marlox-lint 0.7.0'\n", "good")
    with LoopbackRegistry(os.path.join(good, "dist")) as registry:
        result, tool, on_path = install(steps, good, registry)
    bin_dir = os.path.join(tool["dir"], "node_modules", "@marlox-lint", f"cli-linux-{cpu}", "bin")
    check(result.returncode == 0 and on_path == [bin_dir],
          f"the platform package's binaries should go on PATH: {on_path}", result)
    # A runner that keeps its tool cache (a self-hosted one) installs it once.
    result, _, on_path = install(steps, good, registry, cold=False)
    check(result.returncode == 0 and on_path == [bin_dir],
          f"an installed package should be used again without its registry: {on_path}", result)

    # Its lock file pinning the right tarball, a binary of another version fails the step.
    other = fake_action(steps, "0.7.0", "#!/bin/sh\necho 'marlox-lint 0.6.9'\n", "other")
    with LoopbackRegistry(os.path.join(other, "dist")) as registry:
        result, _, on_path = install(steps, other, registry)
    check(result.returncode != 0 and not on_path and "0.6.9" in result.stdout,
          "a binary of another version should fail the step", result)

    # A tarball other than the one the lock file pins is refused before anything runs.
    with LoopbackRegistry(os.path.join(other, "dist")) as registry:
        result, _, on_path = install(steps, good, registry)
    check(result.returncode != 0 and not on_path and "EINTEGRITY" in result.stderr,
          "a tarball that differs from the lock's should fail the install", result)

    # A lock file of another version than the action's fails the first step.
    lock = os.path.join(good, "npm", "action", f"linux-{cpu}", "package-lock.json")
    with open(lock) as file:
        text = file.read()
    with open(lock, "w") as file:
        file.write(text.replace('"version": "0.7.0"', '"version": "0.6.9"'))
    with LoopbackRegistry(os.path.join(good, "dist")) as registry:
        result, _, on_path = install(steps, good, registry)
    check(result.returncode != 0 and "0.6.9" in result.stdout and not on_path,
          "a lock of another version should fail the version step", result)


def test_lint_step(steps):
    workspace = os.path.join(steps.top, "workspace")
    os.makedirs(os.path.join(workspace, "app"))
    os.makedirs(os.path.join(workspace, "dir with blank"))
    with open(os.path.join(workspace, "app", "rows.go"), "w") as file:
        file.write(TANGLED_GO)
    with open(os.path.join(workspace, "dir with blank", "ok.go"), "w") as file:
        file.write("package ok\n\nfunc ok() int { return 1 }\n")

    def lint(**inputs):
        env = {"PATHS": ".", "FORMAT": "github", "SARIF_FILE": "marlox-lint.sarif", "ARGS": "",
               "OUTPUTS": ""}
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

    result, _ = lint(OUTPUTS="json:reports/r.json\n\n  \nsarif:reports/r sarif.sarif\n")
    check(result.returncode == 1 and "::error file=app/rows.go,line=3" in result.stdout,
          "further outputs should leave the annotations as they are", result)
    with open(os.path.join(workspace, "reports", "r.json")) as file:
        breaches = json.load(file)["breaches"]
    with open(os.path.join(workspace, "reports", "r sarif.sarif")) as file:
        results = json.load(file)["runs"][0]["results"]
    check(breaches == 1 and len(results) == 1,
          "each line of `outputs` should write its report from the same run", result)

    summary = os.path.join(steps.top, "step-summary.md")
    open(summary, "w").close()
    result, _ = lint(GITHUB_STEP_SUMMARY=summary)
    with open(summary) as file:
        text = file.read()
    check(result.returncode == 1 and "::error file=app/rows.go,line=3" in result.stdout
          and text.startswith("## Cognitive complexity") and "[app/rows.go:3]" in text,
          f"the job summary should tell the breach:\n{text}", result)
    open(summary, "w").close()
    result, _ = lint(GITHUB_STEP_SUMMARY=summary, SUMMARY="false")
    check(result.returncode == 1 and os.path.getsize(summary) == 0,
          "`summary: false` should leave the job summary alone", result)
    result, _ = lint(GITHUB_STEP_SUMMARY=summary, FORMAT="markdown")
    with open(summary) as file:
        text = file.read()
    check(result.returncode == 1 and result.stdout == "" and "[app/rows.go:3]" in text,
          "`format: markdown` should post the summary and nothing else", result)

    # Inputs are data: nothing in them is expanded or run.
    for hostile in ("$(touch pwned)", "`touch pwned`", "; touch pwned", "x' 'touch pwned"):
        for name in ("ARGS", "PATHS", "FORMAT", "SARIF_FILE", "OUTPUTS", "SUMMARY"):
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
    if shutil.which("npm") is None:
        print("SKIP: npm, which the action installs the linter with, is not installed "
              "(scripts/setup.sh installs it)")
        return SKIP
    return run_checks([
        ("validation", lambda top: test_validation(yaml, source_dir, validator, top)),
        ("version step", lambda top: test_version_step(ActionSteps(yaml, source_dir, linter, top))),
        ("install steps", lambda top: test_install_steps(ActionSteps(yaml, source_dir, linter, top))),
        ("lint step", lambda top: test_lint_step(ActionSteps(yaml, source_dir, linter, top))),
    ], "marlox-action")


if __name__ == "__main__":
    sys.exit(main())
