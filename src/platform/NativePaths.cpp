#include "platform/NativePaths.h"

std::string NativePaths::childPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    assignChildPath(path, folder, name);
    return path;
}

void NativePaths::assignChildPath(std::string& path, std::string_view folder, std::string_view name) {
    path.assign(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
}

std::string NativePaths::parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool NativePaths::isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}
