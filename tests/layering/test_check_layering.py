"""The layering check on the real tree, and on small trees that break each of its rules."""

import subprocess
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
CHECK = HERE / "check_layering.py"
SRC = HERE.parents[1] / "src"


def run_check(src: Path):
    return subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)


def test_the_source_tree_keeps_its_layers():
    result = run_check(SRC)
    assert result.returncode == 0, result.stdout


@pytest.mark.parametrize(
    "files, offence",
    [
        ({"codec/decoder.h": '#include "app/run.h"\n', "app/run.h": ""},
         "codec/decoder.h includes app/run.h"),
        # The commands stand side by side: one never reaches into another's folder.
        ({"commands/pack/pack_inputs.cpp": '#include "commands/extract/extract.h"\n',
          "commands/extract/extract.h": ""},
         "commands/pack/pack_inputs.cpp includes commands/extract/extract.h"),
        ({"commands/lint/lint.cpp": ""}, "commands/lint/lint.cpp: folder commands/lint has no place"),
        ({"output/png.cpp": '#include "codec/decoder.h"\n', "codec/decoder.h": ""},
         "output/png.cpp includes codec/decoder.h"),
        # emit.cpp needs naming.h and naming.cpp needs emit.h: each file alone is fine.
        ({"output/emit.h": "", "output/emit.cpp": '#include "output/naming.h"\n',
          "output/naming.h": "", "output/naming.cpp": '#include "output/emit.h"\n'},
         "include cycle: output/emit -> output/naming -> output/emit"),
        ({"walkers/walk.cpp": "#ifdef _WIN32\n#endif\n"}, "walkers/walk.cpp: only src/platform"),
        ({"gui/window.cpp": ""}, "gui/window.cpp: folder gui has no place"),
        ({"output/png.cpp": "int f() { thread_local int n = 0; return ++n; }\n"},
         "output/png.cpp: thread_local"),
    ],
)
def test_each_rule_is_enforced(tmp_path, files, offence):
    for name, text in files.items():
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text(text)
    result = run_check(tmp_path)
    assert result.returncode == 1
    assert offence in result.stdout
