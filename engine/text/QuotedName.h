// File names as messages show them: quoted the way the shell reads them, so
// that no byte of a name can move the cursor, ring, or begin a new line.
#pragma once

#include <string>
#include <string_view>

namespace corvalen {

// The name in single quotes; a quote inside it as '\'' and every control
// byte (and every byte that is not well-formed UTF-8, and the C1
// controls) as $'\n' or $'\033', as GNU tools quote names. Pasted into a
// POSIX shell, the result gives the name back byte for byte.
std::string QuotedName(std::string_view name);

}  // namespace corvalen
