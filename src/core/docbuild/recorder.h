#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

/// The files a TeX run read, from its -recorder file: absolute, normalised, each once, in the
/// order first read. Relative names are taken against the run's PWD line. On Windows a name may
/// be written with "\" (MiKTeX) or "/" (TeX Live), with a drive letter or without.
std::vector<std::string> RecordedInputs(std::string_view fls);

/// The files of RecordedInputs first read after the file `marker` (absolute, normalised, as
/// RecordedInputs names it); none where the run never read it.
std::vector<std::string> InputsAfter(std::string_view fls, std::string_view marker);

/// The files the run wrote, in the same form.
std::vector<std::string> RecordedOutputs(std::string_view fls);

}  // namespace kolvane
