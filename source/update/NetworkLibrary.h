#pragma once

/** Whether this machine can make HTTPS requests through the framework.

    On Linux the framework opens libcurl only when the first request is made, so that the
    plug-in loads on machines without it; but a request made there would fail inside the
    framework. Asking first lets the update check simply not happen on such a machine.
*/
namespace NetworkLibrary
{
/** True if requests can be made: always, except on Linux without a usable libcurl. */
bool isAvailable();
} // namespace NetworkLibrary
