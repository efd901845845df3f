#pragma once

#include "Circle/Link/LiveLink.h"

namespace fernlow::circle {

// Where a live link connects and the ticket it shows there: the link's own configuration.
using LinkEndpoint = LiveLink::Config;

} // namespace fernlow::circle
