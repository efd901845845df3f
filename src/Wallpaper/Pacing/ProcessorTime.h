#pragma once

namespace fernlow::wallpaper {

// Seconds of processor time the whole process has used, every thread counted (the software rasteriser's among
// them), as the frame pace holds it to a budget.
double processorSeconds();

} // namespace fernlow::wallpaper
