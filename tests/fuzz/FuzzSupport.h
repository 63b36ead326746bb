#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <unistd.h>

/** What the fuzz targets share: the framework started once per process, a reader that turns
    the fuzzer's bytes into values, and a check that stops the run with a message. */
namespace fuzz
{
/** Starts the framework (message manager included) once, for the life of the process, and
    points HOME at a private folder so that nothing reads or writes the user's files. */
inline void initialiseFrameworkOnce()
{
    static const auto started = []
    {
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("grundvik-fuzz-home-" + juce::String (static_cast<int> (getpid())));
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        juce::initialiseJuce_GUI();
        juce::MessageManager::getInstance();
        return true;
    }();

    (void) started;
}

/** Stops the run with a message when an invariant fails; libFuzzer keeps the input. */
inline void check (bool condition, const char* what, const juce::String& detail = {})
{
    if (condition)
        return;

    std::fprintf (stderr, "invariant broken: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

/** Takes values from the front of the fuzzer's bytes; once they run out every value is zero. */
class ByteReader final
{
public:
    ByteReader (const std::uint8_t* data, std::size_t size) noexcept : bytes (data), remaining (size) {}

    /** A value of a trivially copyable type, from the next sizeof (T) bytes. */
    template <typename T>
    T take() noexcept
    {
        static_assert (std::is_trivially_copyable_v<T>);
        T value {};
        const auto n = std::min (sizeof (T), remaining);
        std::memcpy (&value, bytes, n);
        bytes += n;
        remaining -= n;
        return value;
    }

    /** An integer in [0, count). */
    int pick (int count) noexcept { return count > 0 ? static_cast<int> (take<std::uint16_t>() % static_cast<unsigned> (count)) : 0; }

    /** The bytes not taken yet. */
    const std::uint8_t* data() const noexcept { return bytes; }
    std::size_t size() const noexcept { return remaining; }
    bool empty() const noexcept { return remaining == 0; }

private:
    const std::uint8_t* bytes;
    std::size_t remaining;
};
} // namespace fuzz
