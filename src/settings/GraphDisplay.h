#pragma once

namespace vantora {

class ConfigStore;

// "DisplaySettings", program-wide: every graph a source builds is shown to
// the graph editor.
bool ReadGraphsShown(const ConfigStore& store);

}  // namespace vantora
