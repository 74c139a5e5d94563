/*
 * Each of the two wrappers finds the real function behind it once, compares the caller's loaded
 * object with the library's, adds to one shared atomic count when they differ, then forwards the
 * call unchanged.
 */
#include "startup/LibplistLookups.h"

#include <plist/plist.h>

#include <atomic>

#include <dlfcn.h>

namespace {

std::atomic<qint64> programLookups{0};

template <typename Function> Function libraryFunction(const char* name) {
    // RTLD_NEXT searches the objects loaded after this one; a default search could find the
    // wrapper itself and recurse without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A call whose return address lies in another object than the library function itself came from the program.
void countIfFromTheProgram(void* libraryCode, void* returnAddress) {
    Dl_info library{};
    Dl_info caller{};
    // If dladdr fails for one of the addresses, the call goes uncounted but is still forwarded.
    if (dladdr(libraryCode, &library) != 0 && dladdr(returnAddress, &caller) != 0 &&
        caller.dli_fbase != library.dli_fbase)
        ++programLookups;
}

} // namespace

extern "C" plist_t plist_array_get_item(plist_t node, uint32_t n) {
    using Function = plist_t (*)(plist_t, uint32_t);
    static const Function library = libraryFunction<Function>("plist_array_get_item");
    countIfFromTheProgram(reinterpret_cast<void*>(library), __builtin_return_address(0));
    return library(node, n);
}

extern "C" plist_t plist_dict_get_item(plist_t node, const char* key) {
    using Function = plist_t (*)(plist_t, const char*);
    static const Function library = libraryFunction<Function>("plist_dict_get_item");
    countIfFromTheProgram(reinterpret_cast<void*>(library), __builtin_return_address(0));
    return library(node, key);
}

namespace LibplistLookups {

qint64 count() {
    return programLookups.load();
}

} // namespace LibplistLookups
