#!/usr/bin/env bash
# One whole scripted headless session under valgrind's memcheck: loading screen, menu, a few turns
# of a game, a screenshot, quit. Fails on any memory error, on a definite leak, when a command
# goes unanswered or the session does not reach its quit, when any command answers ok:false (the
# session only names what is there), and when the screenshot is not written.
#   tools/memcheck.sh [path/to/zorbel]   (default build/default/zorbel)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
game=$(realpath "${1:-build/default/zorbel}")
[ -x "$game" ] || { echo "memcheck: no game at $game (build it first)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "memcheck: valgrind is missing (Debian: valgrind)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zorbel-memcheck-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/data"

cat >"$work/session.txt" <<'EOF'
# loading screen, then the menu
state
wait 4000
alert 1
wait 500
state
tap Play
wait 1000
tap Add
wait 1000
tap Level1
wait 3000
state
# the full-screen advert (--ads on) of the play screen closes with its button at the top right
touch began 296 24
touch ended 296 24
wait 500
# a few turns: marks, answers, and turns left to run out
tap beginGame
wait 2000
tapspace 1
wait 300
tapspace 2
wait 300
tapspace 7
wait 1500
state
tapspace 3
wait 6000
tapspace 8
wait 300
tapspace 12
wait 6000
state
touch began 160 240
touch moved 170 250
touch ended 170 250
wait 1000
screenshot shot.png
wait 10000
state
quit
EOF

# Counted before the run: every command answers with one JSON line.
commands=$(grep -c -v -E '^[[:space:]]*(#|$)' "$work/session.txt")
log="$work/valgrind.log"
status=0
# valgrind's own exit code for errors differs from any the game uses, so the two are told apart.
(cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
    --show-leak-kinds=definite --num-callers=40 --gen-suppressions=all \
    --suppressions="$root/tools/valgrind.supp" --log-file="$log" \
    "$game" --headless --script session.txt --data "$work/data" --epoch 1700000000 --ads on \
    >"$work/answers.txt" 2>"$work/stderr.txt") || status=$?

summary=$(grep -E 'ERROR SUMMARY|definitely lost:' "$log" || true)
failed=0
fail() { echo "memcheck: FAILED: $*"; failed=1; }
if [ "$status" -eq 99 ]; then
  fail "memory errors or definite leaks:"
  grep -v -E '^==[0-9]+== *$' "$log" | sed -n '/Memcheck, a memory error detector/,$p' | head -200 || true
elif [ "$status" -ne 0 ]; then
  fail "the game ended with status $status"
  tail -20 "$work/stderr.txt" || true
  tail -40 "$log" || true
fi
if ! grep -q 'ERROR SUMMARY' "$log"; then
  fail "valgrind gave no error summary, so it did not watch the run to its end"
fi
# The last answer is quit's; a program that ran no command answers none.
answers=$(grep -c -E '^\{' "$work/answers.txt" || true)
if [ "$answers" -ne "$commands" ]; then
  fail "$answers answer(s) to the session's $commands commands"
  grep -E '^\{' "$work/answers.txt" | tail -3 | cut -c1-300 || true
elif [ "$(grep -E '^\{' "$work/answers.txt" | tail -1)" != '{"ok":true}' ]; then
  fail "the session did not end at its quit; last answers:"
  grep -E '^\{' "$work/answers.txt" | tail -3 | cut -c1-300 || true
fi
refused=$(grep -c '"ok":false' "$work/answers.txt" || true)
if [ "$refused" -gt 0 ]; then
  fail "$refused command(s) answered ok:false:"
  grep -n '"ok":false' "$work/answers.txt" | sed 's/^/  answer /' | cut -c1-200
fi
if ! [ -s "$work/shot.png" ] || [ "$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
  fail "the screenshot shot.png was not written as a PNG"
fi
echo "memcheck: $(echo "$summary" | sed 's/^==[0-9]*== *//' | tr '\n' ';') $answers of $commands commands answered, $refused ok:false"
exit "$failed"
