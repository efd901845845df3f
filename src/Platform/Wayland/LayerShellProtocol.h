#pragma once

// The generated layer-shell header names a parameter "namespace", which C++ reserves: it is read under another
// name. Everything it includes is included before, so nothing else is read under the renaming.
#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

#define namespace layerNamespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
