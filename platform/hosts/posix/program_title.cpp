#include "platform/hosts/posix/program_title.h"

#include "platform/program_identity.h"

namespace glow {

std::string programTitle(std::string_view notice) {
    std::string title(identity::kNameAndVersion);
    if (!notice.empty()) title.append(" - ").append(notice);
    return title;
}

}  // namespace glow
