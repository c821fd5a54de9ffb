/*
 * Splits a DOS path into its parts, then checks them and works out "." and "..". checkDosPath
 * starts from the split of parseDosPath, asks the caller's startDepth about the drive and depth,
 * and only then judges the names. A path that breaks a rule raises a RunError carrying the
 * caller's operation.
 */
#include "platform/dos_path.hpp"

#include <algorithm>

namespace bramwick {

namespace {

bool isSeparator(char byte) {
    return byte == '\\' || byte == '/';
}

bool isAsciiLetter(char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// The cast keeps bytes from 0x80 up from comparing as negative, and so as control bytes, where
// char is signed. A drive's colon is already split off, so a colon found here is misplaced.
bool isForbidden(char byte) {
    constexpr std::string_view forbidden = "\"+,;<=>[]|:";
    return static_cast<unsigned char>(byte) < 0x20 ||
           forbidden.find(byte) != std::string_view::npos;
}

bool hasWildcard(std::string_view part) {
    return part.find_first_of("*?") != std::string_view::npos;
}

bool isBadPart(std::string_view part) {
    if (std::any_of(part.begin(), part.end(), isForbidden)) {
        return true;
    }
    // A leading dot is allowed only in "." and ".."; ".cfg" is refused, as is "A.B.C" below for
    // its second dot.
    if (part.starts_with('.')) {
        return part != "." && part != "..";
    }
    return std::count(part.begin(), part.end(), '.') > 1;
}

[[noreturn]] void raise(ErrorNumber number, Operation operation) {
    throw RunError(number, operation);
}

}  // namespace

DosPath parseDosPath(std::string_view path) {
    DosPath parsed;
    // "C:\A\B.TXT" gives drive C, absolute, folder A and name B.TXT; "C:B.TXT" stays relative.
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') {
        parsed.drive = path[0];
        path.remove_prefix(2);
    }
    if (!path.empty() && isSeparator(path.front())) {
        parsed.absolute = true;
        path.remove_prefix(1);
    }
    std::string_view::size_type start = 0;
    for (std::string_view::size_type i = 0; i < path.size(); ++i) {
        if (isSeparator(path[i])) {
            if (i > start) {
                parsed.folders.emplace_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    parsed.name = path.substr(start);
    return parsed;
}

DosPath checkDosPath(std::string_view path, Operation operation, const StartDepth& startDepth) {
    if (path.empty()) {
        raise(ErrorNumber::BadFileNameOrNumber, operation);
    }
    DosPath parsed = parseDosPath(path);
    // Runs before the name checks, so a drive error wins over a bad name.
    const std::size_t depth = startDepth(parsed);

    if (hasWildcard(parsed.name) || isBadPart(parsed.name) ||
        std::any_of(parsed.folders.begin(), parsed.folders.end(),
                    [](const std::string& folder) { return isBadPart(folder); })) {
        raise(ErrorNumber::BadFileName, operation);
    }

    // Depth below the root of the completed path, so that a ".." above it is
    // caught even where the path's own parts do not show it.
    std::size_t level = parsed.absolute ? 0 : depth;
    DosPath checked{parsed.drive, parsed.absolute, {}, {}};
    auto step = [&](const std::string& part) {
        if (part == ".") {
            return;
        }
        if (part == "..") {
            if (level == 0) {
                raise(ErrorNumber::BadFileName, operation);
            }
            --level;
            // A ".." cancels the folder before it, or is kept if there is none: from depth 2,
            // "..\..\A" keeps both and ends at level 1, while a third ".." in a row would raise.
            if (!checked.folders.empty() && checked.folders.back() != "..") {
                checked.folders.pop_back();
            } else {
                checked.folders.push_back(part);
            }
            return;
        }
        ++level;
        checked.folders.push_back(part);
    };
    for (const std::string& folder : parsed.folders) {
        step(folder);
    }
    if (parsed.name == "." || parsed.name == "..") {
        step(parsed.name);
    } else {
        checked.name = parsed.name;
    }
    return checked;
}

}  // namespace bramwick
