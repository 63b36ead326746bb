#!/bin/sh
# Runs a test program as on a machine without libcurl: in a mount namespace of its own, every
# libcurl file the dynamic loader knows of is covered by an empty file, once, and so is every
# one in the multiarch library folders, which the machine's loader cache leaves out for other
# architectures (an arm64 test program run under emulation loads /usr/lib/aarch64-linux-gnu's).
# Creating the namespace needs root; elsewhere the test is reported as skipped (exit 77).
#
#   without_libcurl.sh PROGRAM [ARGUMENTS...]
set -eu

if ! unshare --mount true 2>/dev/null; then
    echo "without_libcurl: cannot make a mount namespace here (needs root); skipped"
    exit 77
fi

exec unshare --mount sh -c '
    for library in $({ /sbin/ldconfig -p | awk "/libcurl/ { print \$NF }"
                       ls /lib/*/libcurl*.so* /usr/lib/*/libcurl*.so* 2>/dev/null; } |
                     xargs -r readlink -e | sort -u); do
        mount --bind /dev/null "$library"
    done
    exec "$@"' without_libcurl "$@"
