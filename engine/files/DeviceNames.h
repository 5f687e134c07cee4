// Names that Windows opens as a device rather than as a file: "nul.txt",
// "AUX.log", "C:\logs\com1.sql" and the like. Written to, they lose every
// byte or send it to a port, so they are refused as statements files.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// The device that Windows opens for `name` ("NUL" for "nul.txt"), or empty
// when it names a file. A name in the device namespace ("\\.\COM1") is a
// device asked for on purpose and is not counted here.
std::string DeviceBehindName(std::string_view name);

// "NUL" alone, in any case: the null device given on purpose, as /dev/null
// is on POSIX. The statements are then thrown away.
bool IsPlainNullDevice(std::string_view name);

}  // namespace corvalen
