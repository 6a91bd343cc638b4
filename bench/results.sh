# Sourced by the benchmark scripts: what a run prints also goes into bench/results.md, in the
# section of that benchmark (its name and arguments), which a later run of the same replaces. The
# README keeps only the headline figures; this file keeps the last full printout of each, with when,
# on which commit and under which load it was made.
#
#   results_begin NAME   after the arguments are read: from here on standard output is also kept
#   results_end          at the end of a run that worked: writes the section
# A run that fails writes nothing.

results_begin() {
    results_name=$1
    results_kept=$(mktemp)
    results_pipe=$(mktemp -u)
    mkfifo "$results_pipe"
    tee "$results_kept" <"$results_pipe" &
    results_tee=$!
    exec 8>&1 >"$results_pipe"
    rm -f "$results_pipe"
    results_load=$(cut -d' ' -f1-3 /proc/loadavg)
}

results_end() {
    exec >&8 8>&-
    wait "$results_tee"
    results_file="$root/bench/results.md"
    if commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null); then
        git -C "$root" diff --quiet HEAD -- . ':!bench/results.md' ||
            commit="$commit with changes not committed"
    else
        commit="(not a git checkout)"
    fi
    section=$(mktemp)
    {
        printf '## %s\n\n' "$results_name"
        printf '%s, commit %s, %s processors, load average before %s.\n\n' \
            "$(date -u '+%Y-%m-%d %H:%M UTC')" "$commit" "$(nproc)" "$results_load"
        printf '```\n'
        cat "$results_kept"
        printf '```\n\n'
    } >"$section"
    # The other sections as they are, this one new at the end.
    [ -f "$results_file" ] || printf '# Benchmark results\n\nThe last run of each benchmark, written by the benchmark itself (bench/results.sh).\n\n' >"$results_file"
    awk -v name="## $results_name" -v section="$section" '
        /^## / { skipping = ($0 == name) }
        !skipping { print }
    ' "$results_file" >"$results_file.part"
    cat "$section" >>"$results_file.part"
    mv "$results_file.part" "$results_file"
    rm -f "$section" "$results_kept"
}
