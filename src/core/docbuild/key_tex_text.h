#pragma once

namespace kolvane {

/// The TeX code by which the build run and the companion package write each use's key
/// (tex/kolvane-key.tex).
extern const char* const kKeyTex;

}  // namespace kolvane
