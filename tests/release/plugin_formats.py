"""The table of formats (cmake/PluginFormats.cmake) as the release checks read it: what CMake
prints when it runs the table as a script."""
import json
import subprocess


def shipped_on(root, platform):
    """The formats shipped on a platform (Linux, macOS, Windows), in the table's order, each a
    dict of the table's keys (FORMAT, KIND, MACOS_ARTEFACT, WINDOWS_FOLDER, ...)."""
    result = subprocess.run(["cmake", f"-DPLATFORM={platform}", "-P", str(root / "cmake" / "PluginFormats.cmake")],
                            capture_output=True, text=True, check=True)
    formats = json.loads(result.stdout)
    if not formats:
        raise SystemExit(f"the table of formats ships nothing on {platform}")
    return formats
