#!/bin/sh
# Runs clang-tidy with the project's .clang-tidy on the C++ sources changed
# since a base commit, so a change can be checked in minutes rather than by the
# run over the whole tree.
#
#   scripts/tidy.sh [BASE] [BUILD]
#
# BASE is the commit to compare with (default: main); what counts as changed is
# every .cpp file added or modified since BASE, committed or not, plus the
# .cpp files beside changed headers. BUILD is the build folder whose
# compile_commands.json names each file's flags (default: build). Exits with
# clang-tidy's status: 0 when no check fires.
set -eu

base=${1:-main}
build=${2:-build}
root=$(git rev-parse --show-toplevel)
cd "$root"

if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy.sh: $build/compile_commands.json is missing; configure the build first" >&2
    exit 2
fi
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
    echo "tidy.sh: no commit $base" >&2
    exit 2
fi

# Changed files since the merge base, with the working tree's edits and the
# new files git does not ignore.
changed=$( (git diff --name-only --diff-filter=AM "$(git merge-base "$base" HEAD)" -- '*.cpp' '*.h';
            git ls-files --others --exclude-standard -- '*.cpp' '*.h') | sort -u)

files=""
for file in $changed; do
    case $file in
        *.h) source=${file%.h}.cpp ;;
        *) source=$file ;;
    esac
    # Only sources the build compiles have their flags in the database.
    if [ -f "$source" ] && grep -q "\"file\": \".*/$source\"" "$build/compile_commands.json"; then
        files="$files $source"
    fi
done
files=$(printf '%s\n' $files | sort -u)

if [ -z "$files" ]; then
    echo "tidy.sh: no compiled source changed since $base"
    exit 0
fi
echo "tidy.sh: $(printf '%s\n' $files | wc -l) files since $base"
# shellcheck disable=SC2086
exec clang-tidy -p "$build" --quiet --warnings-as-errors='*' $files
