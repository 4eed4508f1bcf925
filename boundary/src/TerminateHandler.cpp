// std::terminate is only reached by a bug (an exception leaving a noexcept
// function). The handler libstdc++ installs by default prints the exception's
// demangled type first, which links the whole demangler and printf into the DLL
// (about 65 KB of its 300); this one, found by the linker before the library's
// own, ends the process the same way without them.
#include <cstdlib>

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
