#!/usr/bin/env bash
# Shared by the tests that start a JACK server of their own. JACK keeps the registry of its
# servers in /dev/shm, one for the whole machine and room for eight servers; a server that is
# killed without its own clean-up (a test stopped hard, a machine switched off) keeps its entry
# for good, and once eight entries are stale no server starts anywhere ("Too many servers
# already active"). Each test therefore runs in a mount namespace of its own with an empty
# /dev/shm: neither earlier runs nor a user's own servers are in its way, and it leaves nothing
# behind in the machine's.
#
#   enter_private_shm "$0" "$@"   runs the script again, once, inside such a namespace (as root,
#                                 or in a user namespace where only those are allowed); where
#                                 neither is possible it returns and the script shares the
#                                 machine's /dev/shm
#
# Source it; it reports through `fail`, which the sourcing script defines.

enter_private_shm() {
    local script=$1
    shift
    [ -n "${GRUNDVIK_PRIVATE_SHM:-}" ] && return 0
    command -v unshare >/dev/null || return 0
    local mount_shm='mount -t tmpfs -o mode=1777,size=256m grundvik-shm /dev/shm'
    local how
    for how in "unshare --mount --propagation private" \
        "unshare --user --map-root-user --mount --propagation private"; do
        if $how sh -c "$mount_shm" 2>/dev/null; then
            export GRUNDVIK_PRIVATE_SHM=1
            # shellcheck disable=SC2086 # $how is a command and its options
            exec $how sh -c "$mount_shm && exec \"\$0\" \"\$@\"" "$script" "$@"
        fi
    done
    echo "note: no private /dev/shm here; the JACK server shares the machine's registry" >&2
}
