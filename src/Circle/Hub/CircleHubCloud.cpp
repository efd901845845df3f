#include "Circle/Hub/CircleHub.h"

#include "Circle/Hub/CircleError.h"
#include "Circle/Hub/CloudBackend.h"

namespace fernlow::circle {

void CircleHub::connectCloud(const std::string&, const std::string&, bool,
                             std::function<void(platform::Result<void>)> done) {
    done(platform::Result<void>(CircleError::noICloudInThisBuild().error()));
}

} // namespace fernlow::circle
