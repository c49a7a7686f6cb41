#pragma once

namespace kolvane {

/// The TeX code read before the master file in the build run (tex/kolvane-hook.tex).
extern const char* const kBuildHookTex;

}  // namespace kolvane
