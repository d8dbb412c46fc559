"""The installed bash completion, sourced in bash and asked for candidates as bash asks when
<TAB> is pressed (COMP_WORDS, COMP_CWORD), held against what the tool's own help lists."""

import subprocess

import pytest

from install_support import help_commands, help_options, installed

__all__ = ["installed"]  # the fixture

# Sources the script, finds the function it registered for pak2bmp, and prints the candidates
# for the words given, one a line.
ASK = r"""
source "$1"; shift
registered=$(complete -p pak2bmp) || exit 3
function=${registered#*-F }; function=${function%% *}
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
"$function" pak2bmp "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""


@pytest.fixture
def ask(installed, tmp_path):
    def candidates(*words, cwd=tmp_path) -> set[str]:
        done = subprocess.run(["bash", "--norc", "--noprofile", "-c", ASK, "ask",
                               str(installed.completion), "pak2bmp", *words],
                              cwd=cwd, capture_output=True, text=True, timeout=60)
        assert done.returncode == 0 and done.stderr == "", done.stderr
        return {line for line in done.stdout.splitlines() if line}
    return candidates


def test_each_command_is_offered_its_options(installed, ask):
    commands = help_commands(installed)
    assert {"extract", "list", "pack"} <= set(commands)
    for command in commands:
        spellings = {s for option in help_options(installed, command) for s in option}
        assert ask(command, "--") == {s for s in spellings if s.startswith("--")} | {"--help"}
        assert ask(command, "-") == spellings | {"-h", "--help"}


def test_the_first_word_is_a_command_or_a_file(installed, ask, tmp_path):
    (tmp_path / "BGCG.PAK").write_bytes(b"")
    commands = set(help_commands(installed))
    assert ask("") == commands | {"help", "BGCG.PAK"}
    assert ask("p") == {c for c in commands if c.startswith("p")}
    assert ask("--") == {"--help", "--version"}
    assert ask("help", "") == commands


def test_values_are_completed_after_their_option(ask, tmp_path):
    (tmp_path / "disc").mkdir()
    (tmp_path / "disc.cue").write_text("")
    assert ask("extract", "--format", "") == {"png", "bmp"}
    assert ask("extract", "--format", "b") == {"bmp"}
    # bash parts --format=b at the "="
    assert ask("extract", "--format", "=", "b") == {"bmp"}
    assert ask("extract", "--format", "=") == {"png", "bmp"}
    assert ask("extract", "-o", "d") == {"disc"}  # folders only
    assert ask("pack", "--image", "d") == {"disc", "disc.cue"}
    assert ask("list", "d") == {"disc", "disc.cue"}  # the operands are paths
    assert ask("extract", "-j", "") == set()
