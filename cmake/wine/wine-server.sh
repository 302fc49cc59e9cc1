#!/bin/sh
# Prepares and runs the wine environment in which the Windows test binaries run.
#
#   wine-server.sh start PREFIX   create PREFIX if missing, start a persistent wineserver
#                                 unless one runs for PREFIX already
#   wine-server.sh stop PREFIX    stop that wineserver and every wine process of PREFIX
#   wine-server.sh ensure PREFIX  like start, but a server started here exits after
#                                 BRAXEN_WINE_LINGER idle seconds (default 300)
#
# BRAXEN_WINEPREFIX, when set, replaces PREFIX. wine-run.sh sources this file for the same
# environment and calls ensure before each program, so CTest works without an explicit start;
# CI still runs start before and stop after the tests so that no server outlives the job.
#
# Creating and starting run under an exclusive flock on PREFIX.lock, so parallel test launches
# do each exactly once. Every process started while the lock is held gets fd 9 closed, or it
# would keep the lock for its lifetime. A stuck wineboot or lock fails after two minutes
# instead of hanging the test run.

wine_dir=/usr/lib/wine

# Every wine process starts with address-space randomisation off. With it on, about one start
# in 2 500 finds the fixed address of Windows' shared user data already taken by a randomly
# placed Linux mapping and exits 1 at once, printing nothing (its error is a debug channel
# that WINEDEBUG=-all silences), which fails an arbitrary test. setarch is in util-linux; where
# the personality call is refused, wine runs as before.
if setarch -R true 2>/dev/null; then
    wine_launch="setarch -R $wine_dir/wine64"
else
    wine_launch=$wine_dir/wine64
fi

# Sets and exports the environment of every wine process: $1 is the prefix.
wine_environment() {
    WINEPREFIX=${BRAXEN_WINEPREFIX:-$1}
    case $WINEPREFIX in
    /*) ;;
    *) WINEPREFIX=$(pwd)/$WINEPREFIX ;;
    esac
    # No debug channels; no crash debugger (it makes a crash slow and noisy, and can report a
    # crashed test as passed); no desktop integration.
    WINEDEBUG=-all
    WINEDLLOVERRIDES="winedbg.exe,winemenubuilder.exe=d"
    export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
    if [ -n "${BRAXEN_WINEPATH:-}" ]; then
        # Colon-separated Unix directories become Windows paths on drive Z: (the root).
        WINEPATH=$(printf '%s' "Z:$BRAXEN_WINEPATH" | sed 's|:|;Z:|g; s|/|\\|g')
        export WINEPATH
    fi
    wine_ready=$WINEPREFIX/.braxen-ready
    wine_lock=$WINEPREFIX.lock
}

wine_server_running() {
    "$wine_dir/wineserver" -k0 2>/dev/null
}

# Starts the server unless one runs ($1 is wineserver's persistence option), then creates the
# prefix or, with a new server, primes it: that starts wine's helper processes (services.exe,
# winedevice.exe, ...) here, with all streams on /dev/null, instead of inside the first test,
# whose pipes they would inherit.
wine_start_locked() {
    mkdir -p "$WINEPREFIX"
    exec 9>"$wine_lock"
    flock -w 120 9 || {
        echo "wine-server.sh: $wine_lock stays locked" >&2
        exit 1
    }
    started=
    if ! wine_server_running; then
        "$wine_dir/wineserver" "$1" </dev/null >/dev/null 2>&1 9>&-
        started=1
    fi
    if ! [ -f "$wine_ready" ]; then
        timeout 120 $wine_launch wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1 9>&- || {
            echo "wine-server.sh: wineboot failed, see $WINEPREFIX.log" >&2
            exit 1
        }
        : >"$wine_ready"
    elif [ -n "$started" ]; then
        timeout 120 $wine_launch wineboot </dev/null >/dev/null 2>&1 9>&-
    fi
    exec 9>&-
}

wine_ensure() {
    if ! [ -f "$wine_ready" ] || ! wine_server_running; then
        wine_start_locked "-p${BRAXEN_WINE_LINGER:-300}"
    fi
}

if [ -z "${BRAXEN_WINE_SOURCED:-}" ]; then
    set -eu
    [ $# -eq 2 ] || {
        echo "usage: $0 start|stop|ensure PREFIX" >&2
        exit 2
    }
    wine_environment "$2"
    case $1 in
    start) wine_start_locked -p ;;
    ensure) wine_ensure ;;
    stop)
        if wine_server_running; then
            "$wine_dir/wineserver" -k
            "$wine_dir/wineserver" -w
        fi
        ;;
    *)
        echo "usage: $0 start|stop|ensure PREFIX" >&2
        exit 2
        ;;
    esac
fi
