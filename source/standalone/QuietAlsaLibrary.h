#pragma once

/** Keeps ALSA's library from printing its diagnostics to the terminal for as long as the
    program runs, such as "ALSA lib seq_hw.c:466:(snd_seq_hw_open) open /dev/snd/seq failed" on
    every start of a machine without sound devices. The framework silences them only while its
    ALSA device type exists, and its MIDI device watcher opens ALSA's sequencer before that,
    when the device manager is made. Made first, as a base of the Standalone's device manager,
    so nothing of ALSA runs before it. Without ALSA it does nothing. */
struct QuietAlsaLibrary
{
    /** Replaces ALSA's error handler by one that says nothing. */
    QuietAlsaLibrary() noexcept;
};
