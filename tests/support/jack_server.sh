#!/usr/bin/env bash
# Shared by the tests that run the Standalone on a JACK server of their own: starting jackd
# where nothing else can meet it, knowing when it answers, and stopping it. Source it after
# xvfb.sh (for stop_process), and best inside private_shm.sh's namespace; every function
# reports failures through `fail`, which the sourcing script defines.
#
#   start_jack_server PREFIX LOG   starts a server named PREFIX-<pid>-<random> and waits (up to
#                                  10 s) until a client can join it; sets JACK_SERVER (its
#                                  name) and JACK_SERVER_PID
#   jack_server_answers NAME       succeeds while a client can join the server NAME
#   stop_jack_server               stops the server start_jack_server started, if it runs
#
# The server: the dummy driver needs no sound card, 48 kHz in periods of 1024 samples with two
# capture and two playback ports, without realtime it needs no privileges, and a long client
# timeout keeps a busy machine (or a sanitizer build) from having a client thrown out. Its name
# keeps it apart from any server a user runs. Clients need JACK_NO_AUDIO_RESERVATION, which
# this exports.

JACK_SERVER=""
JACK_SERVER_PID=""

jack_server_answers() {
    JACK_DEFAULT_SERVER=$1 /usr/bin/python3 -c "
import jack, sys
try:
    jack.Client('grundvik-sonda', servername=sys.argv[1], no_start_server=True).close()
except jack.JackError:
    sys.exit(1)" "$1" 2>/dev/null
}

start_jack_server() {
    local prefix=$1 log=$2
    JACK_SERVER="$prefix-$$-$RANDOM"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --name "$JACK_SERVER" --no-realtime --timeout 5000 -d dummy -r 48000 -p 1024 -C 2 -P 2 >"$log" 2>&1 &
    JACK_SERVER_PID=$!
    for _ in $(seq 1 100); do
        jack_server_answers "$JACK_SERVER" && return 0
        kill -0 "$JACK_SERVER_PID" 2>/dev/null || fail "jackd exited: $(tail -5 "$log")"
        sleep 0.1
    done
    jack_server_answers "$JACK_SERVER" || fail "the JACK server did not come up: $(tail -5 "$log")"
}

stop_jack_server() {
    stop_process "$JACK_SERVER_PID"
    JACK_SERVER_PID=""
}
