# Sourced by the scripts: the number of parallel jobs for building and testing, $JOBS when it is
# set, else the cores this process may run on (nproc counts those that taskset allows).
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case "$JOBS" in
'' | *[!0-9]* | 0) echo "$(basename "$0"): JOBS must be a whole number above 0, not '$JOBS'" >&2; exit 2 ;;
esac
export JOBS
