/*
 * Joins a fixed program name and an optional notice into one title string.
 */
#include "platform/hosts/posix/program_title.h"

namespace glow {

std::string programTitle(std::string_view notice) {
    std::string title = "Velmaronque Glowmarquint 2.0";
    if (!notice.empty()) title.append(" - ").append(notice);
    return title;
}

}  // namespace glow
