#!/usr/bin/env bash
# What the README promises against the tree: every environment variable of its table is in the man
# page, and the commands of its shell blocks name scripts, examples and options that exist.
#
#   docs_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
readme="$source_dir/README.md"
man_page="$source_dir/docs/arvella.1"
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The rows of the environment table: "| `NAME` | effect |".
variables=$(grep -oE '^\| `[A-Z_][A-Z0-9_]*` \|' "$readme" | tr -d '|` ')
[ -n "$variables" ] || fail "no environment table in README.md"
for variable in $variables; do
  grep -qx "\.B $variable" "$man_page" || fail "$variable is in README.md but not in docs/arvella.1"
done

# The commands of the README's sh blocks, comments left out.
commands=$(awk '/^```sh$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$readme" | sed 's/ *#.*$//')
while read -r program rest; do
  [ -n "$program" ] || continue
  case "$program" in
    scripts/*)
      [ -x "$source_dir/$program" ] || fail "README.md runs $program, which is not an executable script"
      ;;
  esac
  for word in $rest; do
    case "$word" in
      examples/*)
        [ -f "$source_dir/$word" ] || fail "README.md names $word, which does not exist"
        ;;
      --*)
        # The script's usage names the options it takes.
        if [ "${program#scripts/}" != "$program" ] && ! grep -q -- "$word" "$source_dir/$program"; then
          fail "README.md gives $program $word, which $program does not take"
        fi
        ;;
    esac
  done
done <<<"$commands"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "docs: every check passed"
